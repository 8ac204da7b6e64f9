#pragma once
// The real platform layers of screen mining, wired into one bundle for the
// model by main(): the selection sources (the accessibility bus, then the X11
// PRIMARY selection), the accessibility check, screen capture over xcb,
// Tesseract recognition and the context capture tools. The windows join here
// when they are built.

#include "core/PlatformServices.h"

namespace korvanel {

class MiningPlatform {
public:
    MiningPlatform() = delete;

    // Main thread, after the QGuiApplication exists.
    static PlatformServices services();
};

} // namespace korvanel
