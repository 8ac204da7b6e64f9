#pragma once
// The platform layers the model reaches, handed to it at construction in
// one bundle: the text sources, the accessibility check, screen capture,
// text recognition, the context capture tools, and the makers of the three
// screen-mining windows. main() wires the real ones (src/mining), tests
// script them. A member left empty is a platform without that facility: no
// source gives text, captures and recognition fail, windows are not shown
// and the region selector counts as cancelled.

#include "core/MiningCaptureTools.h"
#include "core/MiningWindows.h"
#include "core/ScreenCapture.h"
#include "core/TextRecognition.h"
#include "core/TextSource.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace korvanel {

class KorvanelModel;

struct PlatformServices {
    // The sources of the mining command, asked in this order: the
    // selection sources (the accessibility bus, then the X11 PRIMARY
    // selection); a screen-reading source is left to the command's region road.
    QList<std::shared_ptr<TextSource>> textSources;
    // Whether the accessibility bus answers ("trusted"); empty: false.
    std::function<bool()> isAccessibilityTrusted;
    // This application's display name, which a source puts into the title of
    // a selection made in one of its own windows; empty: the application's
    // display name.
    std::function<QString()> ownApplicationName;

    std::shared_ptr<ScreenCapture> screenCapture;
    std::shared_ptr<TextRecognition> textRecognition;
    std::shared_ptr<MiningCaptureTools> captureTools;

    std::function<std::unique_ptr<ScreenRegionSelector>()> makeRegionSelector;
    std::function<std::unique_ptr<MiningPanelController>(KorvanelModel&)> makeMiningPanel;
    std::function<std::unique_ptr<OCRTextOverlayController>()> makeOCROverlay;
};

} // namespace korvanel
