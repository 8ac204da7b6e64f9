/*
 * Answers whether the screen can be grabbed, through a replaceable function held in a static or
 * else by a trial grab of 4 by 4 pixels.
 */
#include "core/ScreenCaptureAccess.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace korvanel {

namespace {

std::function<bool()>& preflightSource()
{
    static std::function<bool()> source;
    return source;
}

} // namespace

bool ScreenCaptureAccess::preflight()
{
    if (const auto& source = preflightSource())
        return source();
    // Screens exist only under a QGuiApplication, so a plain QCoreApplication, or none at all,
    // ends here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // A few pixels of the root window (window id 0) at the screen's corner.
    const QPixmap grab = screen->grabWindow(0, 0, 0, 4, 4);
    return !grab.isNull() && grab.width() > 0 && grab.height() > 0;
}

void ScreenCaptureAccess::setPreflightSource(std::function<bool()> source)
{
    preflightSource() = std::move(source);
}

} // namespace korvanel
