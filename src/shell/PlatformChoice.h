#pragma once
// The display platform the application asks Qt for. It runs on X11: under a
// Wayland session it asks for xcb (XWayland), since global hot keys, screen
// capture and other applications' selections do not exist for Wayland
// clients, unless the user chose a platform (QT_QPA_PLATFORM or -platform)
// or no X display (DISPLAY) exists, where Qt's default platform starts and
// screen mining reports that it cannot read the screen.

#include <QByteArray>
#include <QList>

namespace korvanel {

class PlatformChoice {
public:
    PlatformChoice() = delete;

    // Whether to ask for xcb, given the process's environment values and
    // command-line arguments.
    static bool selectsXcb(const QByteArray& waylandDisplay, const QByteArray& sessionType, const QByteArray& qpaPlatform,
                           const QList<QByteArray>& arguments, const QByteArray& xDisplay);

    // Reads this process's environment and `argv`; sets QT_QPA_PLATFORM to
    // "xcb" when it should. Call before the QApplication is created.
    static void apply(int argc, char** argv);
};

} // namespace korvanel
