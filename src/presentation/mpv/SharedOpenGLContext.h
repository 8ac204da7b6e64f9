#pragma once
// The process's shared OpenGL context. Every context Qt makes for what draws
// through OpenGL (the video picture, the web engine's views, a window that
// composes them) shares with it, which the web engine needs to hand its
// frames to Qt. It is made just before the first such widget, not with the
// application object: a start that shows none loads no OpenGL driver. Main
// thread only.

namespace korvanel::SharedOpenGLContext {

// Makes the shared context and has Qt share every later context with it,
// once per process; does nothing without a QGuiApplication or where a
// shared context exists already (one made with the application object).
void settle();
// Whether the shared context exists.
bool isSettled();

} // namespace korvanel::SharedOpenGLContext
