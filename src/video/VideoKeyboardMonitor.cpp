/*
 * Filters the events of the whole application down to the key presses of one window and lets a
 * replaceable handler decide whether each goes on.
 */
#include "video/VideoKeyboardMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace korvanel {

VideoKeyboardMonitor::VideoKeyboardMonitor(QWidget* view, Handler handler)
    : QObject(view)
    , m_view(view)
    , m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

VideoKeyboardMonitor::~VideoKeyboardMonitor()
{
    // The application object may already be gone at shutdown.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool VideoKeyboardMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_view || !m_handler)
        return false;
    // Only the window's own delivery: it comes first and once per press.
    const QWidget* window = m_view->window();
    // A window has no handle before its native window is created, so nothing matches until then.
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || watched != handle)
        return false;
    return m_handler(*static_cast<QKeyEvent*>(event));
}

} // namespace korvanel
