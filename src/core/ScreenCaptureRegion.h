#pragma once
// A region of one screen to capture: the screen's number and a rectangle in
// global device-independent pixels, Qt's way (origin at the top-left corner
// of the virtual desktop, y growing downwards). Made by the region selector,
// kept as the model's mining region, read by the capture and the word
// overlay. The coordinate rules that meet here live beside it, so that every
// caller converts the same way.

#include <QRect>
#include <QRectF>
#include <QSize>

class QScreen;

namespace korvanel {

struct ScreenCaptureRegion {
    quint32 displayID = 0; // displayIDOf() of the screen the region lies on
    QRectF rect;

    friend bool operator==(const ScreenCaptureRegion&, const ScreenCaptureRegion&) = default;

    // A screen's number: a 32-bit FNV-1a hash of its name (the output's name
    // on X11, such as "HDMI-1"), so it stays the same while screens come and go.
    // 0 for no screen.
    static quint32 displayIDOf(const QScreen* screen);

    // The pixels of an image of a whole screen that show `rect`. `screenFrame`
    // is the screen's geometry (global device-independent pixels), `imageSize`
    // the image's size in pixels, so the scale covers the device pixel ratio.
    // The rectangle is rounded outwards to whole pixels and clipped to the
    // image; an empty result means "use the whole image".
    static QRect cropRect(const QRectF& screenFrame, QSize imageSize, const QRectF& rect);

    // A box of the recogniser (0 to 1 on both axes of the captured image,
    // origin at its bottom-left corner, y up) as a rectangle in global
    // device-independent pixels (top-left origin) inside `rect`.
    QRectF screenRectOfNormalizedBox(const QRectF& box) const;
};

} // namespace korvanel
