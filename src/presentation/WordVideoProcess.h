#pragma once
// What the process must settle so that the web views (the word video
// example's scene player, the saved screenshot) can run: shared OpenGL
// contexts (the web engine draws through them beside QOpenGLWidget), and,
// only when the process runs as root, the web engine's sandbox switched off
// (Chromium refuses to start its sandbox as root). The web engine is opened
// on first use (base/engines/WebViews.h), after the application object: a
// process that did not ask for shared contexts before gets its shared
// context then, as Qt WebEngine makes it itself when it is opened late
// (without one it crashes when its first profile is made).

namespace korvanel {
struct WebViews;
}

namespace korvanel::WordVideoProcess {

// Call first in main(), before the QApplication exists.
void prepare();
// Only the sandbox part: enough before the first web view of a process that
// did not call prepare() (the engine reads it when it starts).
void disableSandboxWhenRoot();
// The web views' table (base/engines/WebViews.h), opened on the first call
// after the shared context is made where none exists; nullptr when the
// library does not open. Main thread only.
const WebViews* webViews();

} // namespace korvanel::WordVideoProcess
