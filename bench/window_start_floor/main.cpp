// The floor of bench_window_start: a program of its own, linked with Qt
// Widgets alone, that shows a bare QMainWindow holding one label and reports
// on its standard output ("first-paint") once the window is exposed and its
// first frame painted, flushed and received by the X server, then quits.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        if (m_reported)
            return;
        if (!m_window->windowHandle() || !m_window->windowHandle()->isExposed()) {
            QTimer::singleShot(0, this, [this] { report(); });
            return;
        }
        m_reported = true;
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
        std::fputs("first-paint\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QWidget* m_window;
    bool m_painted = false;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Korvanel")));
    window.resize(1100, 720);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
