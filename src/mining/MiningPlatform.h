#pragma once
// The real platform layers of screen mining, wired into one bundle for the
// model by main(): the selection sources (the accessibility bus, then the X11
// PRIMARY selection) and the accessibility check; capture, recognition, the
// capture tools and the windows join here as they are built.

#include "core/PlatformServices.h"

namespace korvanel {

class MiningPlatform {
public:
    MiningPlatform() = delete;

    // Main thread, after the QGuiApplication exists.
    static PlatformServices services();
};

} // namespace korvanel
