#pragma once
// What the process must settle so that the web views (the word video
// example's scene player, the saved screenshot) can run: the shared OpenGL
// context the web engine draws through (presentation/mpv/SharedOpenGLContext.h),
// made before the first web view rather than with the application object,
// and, only when the process runs as root, the web engine's sandbox switched
// off (Chromium refuses to start its sandbox as root). The web engine is
// opened on first use (base/engines/WebViews.h), after the application
// object; without the shared context it crashes when its first profile is
// made.

namespace korvanel {
struct WebViews;
}

namespace korvanel::WordVideoProcess {

// Call first in main(): the sandbox part, before any thread starts.
void prepare();
// Only the sandbox part: enough before the first web view of a process that
// did not call prepare() (the engine reads it when it starts).
void disableSandboxWhenRoot();
// The web views' table (base/engines/WebViews.h), opened on the first call
// after the shared context is made; nullptr when the
// library does not open. Main thread only.
const WebViews* webViews();

} // namespace korvanel::WordVideoProcess
