#pragma once
// Screen capture on an X server: one request for the pixels of the root
// window inside the region, in device pixels. Windows of this application
// that lie over the region are taken off the screen for the instant of the
// grab (made transparent where a compositing manager draws the screen, else
// unmapped) so that the picture shows what lies below them. An unmapped
// window comes back where it was: its frame's place and its size, its state
// and desktop are read from the X server before, and put back before it is
// mapped again, also when the grab fails.

#include "core/ScreenCapture.h"

#include <chrono>

class QScreen;
class QWindow;

namespace korvanel {

class Clock;

class X11ScreenCapture : public ScreenCapture {
public:
    // How long the windows below get to repaint once ours are out of the way.
    static constexpr std::chrono::milliseconds repaintWait{60};
    // How often, and how many times at most, the capture looks whether the
    // window manager has let go of an unmapped window before mapping it again.
    static constexpr std::chrono::milliseconds withdrawPoll{5};
    static constexpr int withdrawRounds = 200;

    explicit X11ScreenCapture(Clock& clock);

    QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) override;

    // The screen a capture reads: the region's screen, else the one under the
    // mouse, else the first one; null without any screen.
    static QScreen* screenFor(const std::optional<ScreenCaptureRegion>& region);
    // The visible windows of this application that cover part of `area`
    // (global device-independent pixels).
    static QList<QWindow*> ownWindowsOver(const QRectF& area);

private:
    Clock& m_clock;
};

} // namespace korvanel
