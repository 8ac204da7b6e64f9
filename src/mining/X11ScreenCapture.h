#pragma once
// Screen capture on an X server: one request for the pixels of the root
// window inside the region, in device pixels. Windows of this application
// that lie over the region are taken off the screen for the instant of the
// grab (made transparent where a compositing manager draws the screen, else
// unmapped) so that the picture shows what lies below them. An unmapped
// window comes back where it was: its frame's place and its size, its state
// and desktop are read from the X server before, and put back before it is
// mapped again, also when the grab fails. Where the server's own picture
// of the screen is what a grab reads, a caller that shows the screen on
// the server anyway (the region selector) can have it copied there instead,
// and no pixel travels to this process; elsewhere (a compositing manager)
// the same grab can be written by the server straight into memory the
// caller shares with it, with no pixel on the socket.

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

    // The whole of `screen`, this application's windows excluded as
    // captureImage() excludes them, copied by the X server into `pixmap`
    // at (0, 0): a pixmap of the screen's X screen of `depth`, at least the
    // screen's size in device pixels. Only where the server's own picture
    // is what captureImage() reads: no compositing manager draws the
    // screen, the session is not a Wayland one, and the root window has
    // `depth` (one captureImage() reads); false, with nothing copied,
    // elsewhere. Main thread only; may suspend.
    QCoro::Task<bool> captureIntoPixmap(QScreen* screen, quint32 pixmap, int depth);
    // The whole of `screen` as captureImage() reads it, this application's
    // windows excluded as there, written by the X server (MIT-SHM) into the
    // shared-memory segment `segment` this client has attached, from its
    // start: rows of the screen's width in device pixels, 4 bytes a pixel in
    // the server's order. Only where the segment's `bytes` hold the screen,
    // the root window has `depth` (one captureImage() reads) and the session
    // is not a Wayland one; false elsewhere or where the server refuses (the
    // segment then holds nothing to show). Main thread only; may suspend.
    QCoro::Task<bool> captureIntoSegment(QScreen* screen, quint32 segment, qsizetype bytes, int depth);

    // The screen a capture reads: the region's screen, else the one under the
    // mouse, else the first one; null without any screen.
    static QScreen* screenFor(const std::optional<ScreenCaptureRegion>& region);
    // The size of a whole screen's capture, in device pixels.
    static QSize nativeSizeOf(const QScreen* screen);
    // The visible windows of this application that cover part of `area`
    // (global device-independent pixels).
    static QList<QWindow*> ownWindowsOver(const QRectF& area);

private:
    Clock& m_clock;
};

} // namespace korvanel
