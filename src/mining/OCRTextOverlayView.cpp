/*
 * Draws a rounded frame for each recognised word in a window over one screen, and can cut the
 * window down to those frames. setContent() stores the tokens, the screen frame and the mode,
 * which paintEvent() and applyShape() both read. It does not reshape the window, so applyShape()
 * has to be called after it, once the native window exists. outlineRectangles() must draw with the
 * same line width, radius and lack of antialiasing as paintFrames(), or the shape would cut into
 * the painted outlines.
 */
#include "mining/OCRTextOverlayView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <vector>

namespace korvanel {

namespace {

const QColor systemGreen(52, 199, 89);
constexpr qreal fillAlpha = 0.11;
constexpr qreal strokeAlpha = 0.95;
constexpr qreal cornerRadius = 4;
constexpr qreal lineWidth = 2;

xcb_connection_t* applicationConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// The runs of set pixels of one token's mask, merged down the rows into
// rectangles (mask coordinates).
void appendMaskRectangles(const QImage& mask, const QPoint& offset, QList<QRect>& out)
{
    struct Run {
        int left;
        int right; // one past the last pixel
        int top;
    };
    std::vector<Run> open;
    std::vector<Run> current;
    // The bottom is exclusive: a run opened in row 3 and closed at row 5 becomes a rectangle two
    // pixels high.
    auto close = [&out, &offset](const Run& run, int bottom) {
        out.append(QRect(run.left, run.top, run.right - run.left, bottom - run.top).translated(offset));
    };
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        current.clear();
        for (int x = 0; x < mask.width();) {
            if (!line[x]) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < mask.width() && line[x])
                ++x;
            current.push_back({left, x, y});
        }
        // A run that continues one of the row above keeps its top.
        std::size_t above = 0;
        for (Run& run : current) {
            // Both lists run from left to right, so one walk pairs them. A run of the row above
            // that ends before this one starts cannot continue and is closed.
            while (above < open.size() && open[above].right <= run.left)
                close(open[above++], y);
            // Only runs with equal ends merge. If rows 0 and 1 hold the run 2 to 5 and row 2 holds
            // 2 to 8, the result is one rectangle 3 by 2 and a new one, 6 wide, starting at row 2.
            if (above < open.size() && open[above].left == run.left && open[above].right == run.right)
                run.top = open[above++].top;
        }
        for (; above < open.size(); ++above)
            close(open[above], y);
        // This row's runs become the open ones; the old list is cleared at the next row and its
        // storage reused.
        open.swap(current);
    }
    // Runs that reach the last row have no row below to close them.
    for (const Run& run : open)
        close(run, mask.height());
}

} // namespace

OCRTextOverlayView::OCRTextOverlayView()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    // The alpha channel has to be asked for before the native window is created; without it the
    // cleared background could not show what lies beneath.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
}

void OCRTextOverlayView::setContent(QList<OCROverlayToken> tokens, const QRectF& screenFrame, bool outlinesOnly)
{
    m_tokens = std::move(tokens);
    m_screenFrame = screenFrame;
    m_outlinesOnly = outlinesOnly;
    setGeometry(screenFrame.toRect());
    update();
}

void OCRTextOverlayView::applyShape()
{
    xcb_connection_t* connection = applicationConnection();
    // The handle is tested before winId() is called, since winId() would itself create a native
    // window.
    if (!connection || !handle())
        return;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    const auto window = static_cast<xcb_window_t>(winId());
    if (!m_outlinesOnly) {
        // Setting no mask gives the window its full rectangle back, which matters when it was
        // shaped to outlines before.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
        // xcb only queues requests; the flush sends them without waiting for later traffic on the
        // connection.
        xcb_flush(connection);
        return;
    }
    const qreal ratio = devicePixelRatio();
    // The shape is given in device pixels: at ratio 2 a screen frame of 1920 by 1080 gives bounds
    // of 3840 by 2160.
    const QRect bounds(QPoint(0, 0), (QSizeF(m_screenFrame.size()) * ratio).toSize());
    const QList<QRect> outlines = outlineRectangles(m_tokens, m_screenFrame.topLeft(), ratio, bounds);
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(std::size_t(outlines.size()));
    for (const QRect& rect : outlines)
        rectangles.push_back({static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                              static_cast<uint16_t>(rect.height())});
    // No rectangle at all is an empty shape: nothing of the window shows.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(connection);
}

void OCRTextOverlayView::paintFrames(QPainter& painter, const QList<OCROverlayToken>& tokens, QPointF origin, const QRectF& dirty,
                                     bool outlinesOnly)
{
    painter.save();
    // Without a compositing manager the outlines are the window's shape:
    // pixels are either drawn or not there.
    painter.setRenderHint(QPainter::Antialiasing, !outlinesOnly);
    painter.setPen(QPen(withAlpha(systemGreen, strokeAlpha), lineWidth));
    painter.setBrush(outlinesOnly ? QBrush(Qt::NoBrush) : QBrush(withAlpha(systemGreen, fillAlpha)));
    for (const OCROverlayToken& token : tokens) {
        const QRectF rect = token.rect.translated(-origin);
        if (rect.intersects(dirty))
            painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    }
    painter.restore();
}

QList<QRect> OCRTextOverlayView::outlineRectangles(const QList<OCROverlayToken>& tokens, QPointF origin, qreal ratio,
                                                   const QRect& bounds)
{
    QList<QRect> rectangles;
    for (const OCROverlayToken& token : tokens) {
        const QRectF rect = token.rect.translated(-origin);
        const QRectF device(rect.topLeft() * ratio, rect.size() * ratio);
        // Half the pen lies outside the rectangle, and the rest is room for rounding: at ratio 1.5
        // the pen is 3 device pixels wide and the margin 5.
        const int margin = int(lineWidth * ratio) + 2;
        const QRect area = device.toAlignedRect().adjusted(-margin, -margin, margin, margin) & bounds;
        // A word wholly outside the screen leaves nothing to draw on.
        if (area.isEmpty())
            continue;
        QImage mask(area.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter painter(&mask);
        // The shift is in device pixels, so it comes before the scaling; the other way round it
        // would be multiplied by the ratio.
        painter.translate(-area.topLeft());
        painter.scale(ratio, ratio);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
        // Painting has to be finished before the mask's rows are read.
        painter.end();
        appendMaskRectangles(mask, area.topLeft(), rectangles);
    }
    return rectangles;
}

void OCRTextOverlayView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode replaces the old pixels with transparent ones; blending transparent over them
    // would leave the previous frames standing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintFrames(painter, m_tokens, m_screenFrame.topLeft(), event->rect(), m_outlinesOnly);
}

} // namespace korvanel
