#include "ui/NativeWindowKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <QDebug>

namespace korvanel {

namespace {
const char* const keptProperty = "korvanelNativeWindowKept";
}

void NativeWindowKeeper::attach(QWidget* window)
{
    if (!window || window->property(keptProperty).toBool())
        return;
    window->setProperty(keptProperty, true);
    new NativeWindowKeeper(window);
}

NativeWindowKeeper::NativeWindowKeeper(QWidget* window) : QObject(window), m_window(window)
{
    // The application's filter: the focus reason reaches only the widget that
    // gets the focus, and the native window's events go to its QWindow, which
    // Qt may make again too.
    qApp->installEventFilter(this);
}

bool NativeWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window) {
            m_focused = static_cast<QWidget*>(watched);
            m_focusReason = static_cast<QFocusEvent*>(event)->reason();
        }
        break;
    case QEvent::WindowDeactivate:
        // Qt takes the activation away just before it destroys the native
        // window: whether it did so for that is known only then.
        if (watched == m_window && !m_justDeactivated) {
            m_justDeactivated = true;
            QMetaObject::invokeMethod(
                this, [this] { m_justDeactivated = false; }, Qt::QueuedConnection);
        }
        break;
    case QEvent::PlatformSurface:
        if (watched != m_window->windowHandle())
            break;
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            noteBeforeDestruction();
        else if (m_remaking)
            placeAgain();
        break;
    case QEvent::WinIdChange:
        // The new native window is complete: the window is active again for
        // the application at once (its keyboard focus widget with it), and for
        // the window system once it is mapped.
        if (watched == m_window && m_remaking && m_wasActive && m_window->internalWinId()) {
            m_wasActive = false;
            m_activationRequested = true;
            QApplication::setActiveWindow(m_window);
        }
        break;
    case QEvent::Expose:
        if (m_remaking && watched == m_window->windowHandle() && m_window->windowHandle()->isExposed()) {
            m_remaking = false;
            if (std::exchange(m_activationRequested, false))
                m_window->windowHandle()->requestActivate();
        }
        break;
    case QEvent::WindowActivate:
        // Sent before Qt hands the focus to the window's focus widget with the
        // activation as reason: the widget that had it gets it back with its own.
        // Until the window system has activated the new native window too, the
        // application may see the window deactivated and activated again.
        if (watched == m_window && m_focusToRestore) {
            QWidget* widget = m_focusToRestore;
            if (m_window->windowHandle() && m_window->windowHandle()->isActive())
                m_focusToRestore = nullptr;
            if (widget->window() == m_window && widget->isVisible() && widget->isEnabled())
                widget->setFocus(m_reasonToRestore);
        }
        break;
    default: break;
    }
    return false;
}

void NativeWindowKeeper::noteBeforeDestruction()
{
    // Only a window that stays: not one that is closed, hidden or ends.
    if (!m_window->isVisible() || QCoreApplication::closingDown())
        return;
    m_remaking = true;
    m_framePosition = m_window->windowHandle()->framePosition();
    m_wasActive = QApplication::activeWindow() == m_window || m_justDeactivated;
    m_activationRequested = false;
    // Qt may have let go of the window's focus widget with the activation.
    QWidget* focus = m_window->focusWidget();
    if (!focus && m_focused && m_focused->window() == m_window)
        focus = m_focused;
    m_focusToRestore = m_wasActive ? focus : nullptr;
    m_reasonToRestore = focus && focus == m_focused ? m_focusReason : Qt::OtherFocusReason;
}

void NativeWindowKeeper::placeAgain()
{
    // The new native window at the old one's place, which the window manager
    // is asked to keep instead of placing it anew.
    QWindow* handle = m_window->windowHandle();
    if (!(handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        handle->setFramePosition(m_framePosition);
}

} // namespace korvanel
