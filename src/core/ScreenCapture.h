#pragma once
// The platform's screen capture, as the model uses it: an image of one screen,
// optionally cut to a region, with or without this application's own windows.
// The X11 implementation lives in the mining library; tests script one.

#include "core/ScreenCaptureRegion.h"

#include <QCoro/QCoroTask>
#include <QImage>

#include <optional>

namespace korvanel {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The image of the region's screen cut to the region, or, without a
    // region, of the whole screen under the mouse. The image's pixels are
    // device pixels; its devicePixelRatio() is the screen's. Main thread
    // only; may suspend while the display server works.
    // Throws KorvanelError: permission("Запись экрана") where the screen
    // cannot be read (a Wayland session, no display), screenCapture(...)
    // when a grab fails, noTextSource() when there is no screen at all.
    virtual QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) = 0;
};

} // namespace korvanel
