#pragma once
// Keeps at most two page recognitions running. The screen recogniser runs
// every recognition it starts to its end, so flipping pages quickly with
// mining on would pile up engine runs: a request waits here until one of
// the two places is free, and one whose token fired meanwhile (its page
// view is gone) never starts. Main thread only.

#include "base/Cancellation.h"
#include "core/TextRecognition.h"

#include <QImage>
#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace korvanel {

class MangaRecognitionQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int runningLimit = 2;

    explicit MangaRecognitionQueue(QObject* parent = nullptr);
    ~MangaRecognitionQueue() override;

    // Recognises `image` with `recognition` once a place is free. Throws
    // CancelledError when `token` fired before the start or during the run
    // (the run itself goes on to its end), and the recogniser's failures.
    QCoro::Task<std::optional<ScreenOCRResult>> recognize(std::shared_ptr<TextRecognition> recognition, QImage image,
                                                          CancelToken token);

    int runningCount() const { return m_running; }
    int waitingCount() const { return m_waiting; }
    // How many recognitions were started, for the tests.
    int startedCount() const { return m_started; }

Q_SIGNALS:
    void placeFreed();

private:
    int m_running = 0;
    int m_waiting = 0;
    int m_started = 0;
    bool m_closing = false;
};

} // namespace korvanel
