#pragma once
// Turns SIGTERM and SIGINT (the desktop ending the session, Ctrl+C in a
// terminal) into a signal on the main thread, so the application quits
// through its ordinary path and its quit handlers run. The handler itself
// only writes one byte into a pipe; everything else happens in the event loop.

#include <QObject>

class QSocketNotifier;

namespace korvanel {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // On the main thread, once per received signal.
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace korvanel
