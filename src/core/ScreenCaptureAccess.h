#pragma once
// Whether this process may capture the screen. On X11 there is no permission
// to ask for: capture works when a small grab of the root window returns a
// non-empty image, and never without a display (a process without a
// QGuiApplication, the offscreen platform).

#include <functional>

namespace korvanel {

class ScreenCaptureAccess {
public:
    ScreenCaptureAccess() = delete;

    // The check; it never prompts and changes nothing. Main thread only.
    static bool preflight();

    // Replaces the check (tests); an empty function restores the real one.
    static void setPreflightSource(std::function<bool()> source);
};

} // namespace korvanel
