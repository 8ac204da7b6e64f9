/*
 * Drives one reusable window between two states, presented and not. present() fills and shows the
 * window and queues enterFullScreen(); dismiss() and the window's fullScreenLeft and closed
 * signals lead back to setPresented(false). That method emits only on a real change, so several of
 * these paths may run for one ending.
 */
#include "video/VideoFullscreenWindowController.h"

#include "video/FullscreenVideoWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace korvanel {

VideoFullscreenWindowController::VideoFullscreenWindowController(QObject* parent) : QObject(parent) {}

VideoFullscreenWindowController::~VideoFullscreenWindowController()
{
    delete m_window.data();
}

FullscreenVideoWindow* VideoFullscreenWindowController::window() const
{
    return m_window;
}

void VideoFullscreenWindowController::present(QWidget* content, QWidget* owner)
{
    QScreen* screen = nullptr;
    if (const QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen) {
        // present() takes the content over on every path, so it is deleted when there is nowhere
        // to show it.
        delete content;
        return;
    }
    // The guarded pointer turns null if the window is destroyed elsewhere; a new one is then made
    // and connected.
    if (!m_window) {
        m_window = new FullscreenVideoWindow(owner);
        connect(m_window, &FullscreenVideoWindow::fullScreenLeft, this, &VideoFullscreenWindowController::hideWindow);
        connect(m_window, &FullscreenVideoWindow::closed, this, [this] { setPresented(false); });
    }
    m_window->setContent(content);
    m_window->setScreen(screen);
    m_window->setGeometry(screen->geometry());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    setPresented(true);
    QTimer::singleShot(0, this, &VideoFullscreenWindowController::enterFullScreen);
}

void VideoFullscreenWindowController::enterFullScreen()
{
    // The presentation may have ended in the meantime.
    if (!m_isPresented || !m_window || !m_window->isVisible() || m_window->isFullScreen())
        return;
    m_window->showFullScreen();
}

void VideoFullscreenWindowController::dismiss()
{
    if (!m_window) {
        setPresented(false);
        return;
    }
    if (m_window->isFullScreen()) {
        // The window reports leaving full screen, which hides it.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
        // If the state has already changed but no signal has ended the presentation, hide here; a
        // later signal then finds nothing left to change.
        if (!m_window->isFullScreen() && m_isPresented)
            hideWindow();
        return;
    }
    hideWindow();
}

void VideoFullscreenWindowController::hideWindow()
{
    if (m_window)
        m_window->hide();
    setPresented(false);
}

void VideoFullscreenWindowController::setPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT isPresentedChanged(presented);
}

} // namespace korvanel
