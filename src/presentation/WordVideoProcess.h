#pragma once
// What the process must settle so that the web views (the word video
// example's scene player, the saved screenshot) can run. The web engine
// draws through a shared OpenGL context; made with the application object it
// would load the OpenGL driver at every start, so it is made only before the
// first web view (as Qt WebEngine makes it itself when a program opens it
// after its application object). And, only when the process runs as root,
// the web engine's sandbox is switched off (Chromium refuses to start its
// sandbox as root).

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
// after the shared context is made; nullptr when the library does not open.
// Main thread only.
const WebViews* webViews();

} // namespace korvanel::WordVideoProcess
