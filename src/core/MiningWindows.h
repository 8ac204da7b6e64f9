#pragma once
// The three windows of screen mining as the model drives them: the region
// selector over a frozen screenshot, the floating mining panel, and the
// click-through overlay that frames recognised words on the screen. The
// model makes each on first need through PlatformServices and keeps it for
// its life; the window library implements them, tests script them.

#include "core/ScreenCaptureRegion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace korvanel {

// A recognised word framed on the screen.
struct OCROverlayToken {
    // The text, "-", and the rounded x and y of the rectangle's origin
    // (halves away from zero); one list never holds two tokens with one id.
    QString id;
    QString text;
    QRectF rect; // global device-independent pixels, like the region's

    friend bool operator==(const OCROverlayToken&, const OCROverlayToken&) = default;
};

class ScreenRegionSelector {
public:
    virtual ~ScreenRegionSelector() = default;
    // The region the user drags; nothing when the user cancels (Esc, a drag
    // too small). May throw (a screenshot that cannot be taken).
    virtual QCoro::Task<std::optional<ScreenCaptureRegion>> select() = 0;
};

class MiningPanelController {
public:
    virtual ~MiningPanelController() = default;
    // Shows the panel (without taking the focus from the application the
    // user reads).
    virtual void show() = 0;
};

class OCRTextOverlayController {
public:
    virtual ~OCRTextOverlayController() = default;
    using SelectHandler = std::function<void(const OCROverlayToken&)>;
    // Frames the tokens; `onSelect` gets the token the user clicks.
    virtual void show(QList<OCROverlayToken> tokens, SelectHandler onSelect) = 0;
    virtual void hide() = 0;
};

} // namespace korvanel
