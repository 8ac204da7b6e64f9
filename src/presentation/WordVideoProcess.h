#pragma once
// What the process must settle before the QApplication exists so that the
// word video example's web view can run: shared OpenGL contexts (the web
// engine draws through them beside QOpenGLWidget), and, only when the
// process runs as root, the web engine's sandbox switched off (Chromium
// refuses to start its sandbox as root). Call first in main().

namespace korvanel::WordVideoProcess {

void prepare();
// Only the sandbox part: enough before the first web view of a process that
// did not call prepare() (the engine reads it when it starts).
void disableSandboxWhenRoot();

} // namespace korvanel::WordVideoProcess
