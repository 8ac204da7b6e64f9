/*
 * Fills one bundle for screen mining: the text sources, capture, recognition and capture tools are
 * objects made at once and held by shared pointers, while the panel, the region selector and the
 * overlay are factories that make their object when called.
 */
#include "mining/MiningPlatform.h"

#include "base/Clock.h"
#include "mining/AccessibilityTextSource.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "mining/MiningPanel.h"
#include "mining/PrimarySelectionTextSource.h"
#include "mining/TesseractTextRecognition.h"
#include "mining/X11OCRTextOverlay.h"
#include "mining/X11ScreenCapture.h"
#include "mining/X11ScreenRegionSelector.h"

namespace korvanel {

PlatformServices MiningPlatform::services()
{
    PlatformServices services;
    services.textSources = {std::make_shared<AccessibilityTextSource>(), std::make_shared<PrimarySelectionTextSource>()};
    services.isAccessibilityTrusted = [] { return AccessibilityTextSource::isBusAvailable(); };
    services.screenCapture = std::make_shared<X11ScreenCapture>(Clock::system());
    services.textRecognition = std::make_shared<TesseractTextRecognition>();
    services.captureTools = std::make_shared<DesktopMiningCaptureTools>();
    services.makeMiningPanel = &DesktopMiningPanelController::make;
    // The lambda copies the shared pointer at this moment, so screenCapture has to be assigned
    // first; each selector then uses the same capture object.
    services.makeRegionSelector = [c = services.screenCapture] { return std::make_unique<X11ScreenRegionSelector>(c); };
    services.makeOCROverlay = [] { return std::make_unique<X11OCRTextOverlay>(); };
    return services;
}

} // namespace korvanel
