#pragma once
// The window of the word overlay: frameless, click-through, never focused,
// kept above the other windows, over one whole screen, and transparent but
// for the frames of the recognised words. Where a compositing manager draws
// the screen each frame is a translucent fill under its outline; without one
// the window shows only the outlines and is shaped to them (XShape), since
// its transparent pixels would otherwise cover the screen.

#include "core/MiningWindows.h"

#include <QList>
#include <QRasterWindow>
#include <QRect>
#include <QRectF>

class QPainter;

namespace korvanel {

class OCRTextOverlayView final : public QRasterWindow {
public:
    OCRTextOverlayView();

    // The frames to show and the frame of the screen the window covers
    // (global device-independent pixels); the window moves there.
    void setContent(QList<OCROverlayToken> tokens, const QRectF& screenFrame, bool outlinesOnly);
    const QList<OCROverlayToken>& tokens() const { return m_tokens; }
    QRectF screenFrame() const { return m_screenFrame; }
    bool outlinesOnly() const { return m_outlinesOnly; }
    // Shapes the window to the outlines (outlines only) or clears its shape;
    // the window must exist. Nothing off an X server.
    void applyShape();

    // Draws the frames of the tokens that meet `dirty` (view coordinates:
    // global ones less `origin`), each one whole.
    static void paintFrames(QPainter& painter, const QList<OCROverlayToken>& tokens, QPointF origin, const QRectF& dirty,
                            bool outlinesOnly);
    // The pixels that the outlines cover, as rectangles in the view's device
    // pixels (`ratio` device pixels to one view pixel), cut to `bounds`.
    static QList<QRect> outlineRectangles(const QList<OCROverlayToken>& tokens, QPointF origin, qreal ratio, const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<OCROverlayToken> m_tokens;
    QRectF m_screenFrame;
    bool m_outlinesOnly = false;
};

} // namespace korvanel
