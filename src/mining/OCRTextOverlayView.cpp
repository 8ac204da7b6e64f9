#include "mining/OCRTextOverlayView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <memory>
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
            while (above < open.size() && open[above].right <= run.left)
                close(open[above++], y);
            if (above < open.size() && open[above].left == run.left && open[above].right == run.right)
                run.top = open[above++].top;
        }
        for (; above < open.size(); ++above)
            close(open[above], y);
        open.swap(current);
    }
    for (const Run& run : open)
        close(run, mask.height());
}

// A token's rectangle in device pixels, its edges on whole pixels.
QRect deviceRect(const QTransform& toDevice, const QRectF& rect)
{
    const QRectF mapped = toDevice.mapRect(rect);
    const int left = qRound(mapped.left());
    const int top = qRound(mapped.top());
    return QRect(left, top, qRound(mapped.right()) - left, qRound(mapped.bottom()) - top);
}

// One frame painted once in device pixels and cut into nine parts. A frame
// on the screen is then its four corners, its four edges (a cross-section of
// the sprite repeated) and its inside filled: a few blits in place of
// rasterising a path, with the same pixels where the rectangle's edges lie on
// whole pixels.
class FrameSprite {
public:
    FrameSprite(qreal scale, bool outlinesOnly) : m_scale(scale), m_outlinesOnly(outlinesOnly)
    {
        m_pad = int(std::ceil(lineWidth / 2 * scale));
        m_corner = m_pad + int(std::ceil(cornerRadius * scale)) + 1;
        const int side = 2 * m_corner + 1;
        m_image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter painter(&m_image);
        setUp(painter, scale, outlinesOnly);
        painter.drawRoundedRect(QRectF(m_pad, m_pad, side - 2 * m_pad, side - 2 * m_pad), cornerRadius * scale,
                                cornerRadius * scale);
        painter.end();
        m_inside = m_image.pixel(m_corner, m_corner);

        // The edges' cross-sections, repeated along a strip.
        m_top = QImage(stripLength, m_corner, QImage::Format_ARGB32_Premultiplied);
        m_bottom = QImage(stripLength, m_corner, QImage::Format_ARGB32_Premultiplied);
        m_left = QImage(m_corner, stripLength, QImage::Format_ARGB32_Premultiplied);
        m_right = QImage(m_corner, stripLength, QImage::Format_ARGB32_Premultiplied);
        for (int row = 0; row < m_corner; ++row) {
            auto* top = reinterpret_cast<QRgb*>(m_top.scanLine(row));
            auto* bottom = reinterpret_cast<QRgb*>(m_bottom.scanLine(row));
            std::fill(top, top + stripLength, m_image.pixel(m_corner, row));
            std::fill(bottom, bottom + stripLength, m_image.pixel(m_corner, side - m_corner + row));
        }
        for (int row = 0; row < stripLength; ++row) {
            auto* left = reinterpret_cast<QRgb*>(m_left.scanLine(row));
            auto* right = reinterpret_cast<QRgb*>(m_right.scanLine(row));
            for (int column = 0; column < m_corner; ++column) {
                left[column] = m_image.pixel(column, m_corner);
                right[column] = m_image.pixel(side - m_corner + column, m_corner);
            }
        }

        // The outline's pixels, for the window's shape.
        QImage mask(side, side, QImage::Format_Grayscale8);
        for (int y = 0; y < side; ++y) {
            uchar* line = mask.scanLine(y);
            for (int x = 0; x < side; ++x)
                line[x] = qAlpha(m_image.pixel(x, y)) ? 255 : 0;
        }
        for (int part = 0; part < 4; ++part) {
            const QPoint at((part % 2) ? side - m_corner : 0, (part / 2) ? side - m_corner : 0);
            appendMaskRectangles(mask.copy(QRect(at, QSize(m_corner, m_corner))), QPoint(0, 0), m_cornerOutlines[part]);
        }
        m_topRows = setRuns(mask, QPoint(m_corner, 0), QPoint(0, 1));
        m_bottomRows = setRuns(mask, QPoint(m_corner, side - m_corner), QPoint(0, 1));
        m_leftColumns = setRuns(mask, QPoint(0, m_corner), QPoint(1, 0));
        m_rightColumns = setRuns(mask, QPoint(side - m_corner, m_corner), QPoint(1, 0));
    }

    bool isFor(qreal scale, bool outlinesOnly) const { return m_scale == scale && m_outlinesOnly == outlinesOnly; }

    // The part of the screen the frame of `rect` (device pixels) covers.
    QRect outer(const QRect& rect) const { return rect.adjusted(-m_pad, -m_pad, m_pad, m_pad); }
    // Whether the frame is large enough for the parts to meet.
    bool fits(const QRect& rect) const
    {
        const QRect box = outer(rect);
        return box.width() > 2 * m_corner && box.height() > 2 * m_corner;
    }

    // On a painter that maps to device pixels one to one.
    void draw(QPainter& painter, const QRect& rect) const
    {
        const QRect box = outer(rect);
        const int c = m_corner;
        const int side = m_image.width();
        const int right = box.x() + box.width() - c;
        const int bottom = box.y() + box.height() - c;
        painter.drawImage(QPoint(box.x(), box.y()), m_image, QRect(0, 0, c, c));
        painter.drawImage(QPoint(right, box.y()), m_image, QRect(side - c, 0, c, c));
        painter.drawImage(QPoint(box.x(), bottom), m_image, QRect(0, side - c, c, c));
        painter.drawImage(QPoint(right, bottom), m_image, QRect(side - c, side - c, c, c));
        for (int x = box.x() + c; x < right; x += stripLength) {
            const int length = std::min(stripLength, right - x);
            painter.drawImage(QPoint(x, box.y()), m_top, QRect(0, 0, length, c));
            painter.drawImage(QPoint(x, bottom), m_bottom, QRect(0, 0, length, c));
        }
        for (int y = box.y() + c; y < bottom; y += stripLength) {
            const int length = std::min(stripLength, bottom - y);
            painter.drawImage(QPoint(box.x(), y), m_left, QRect(0, 0, c, length));
            painter.drawImage(QPoint(right, y), m_right, QRect(0, 0, c, length));
        }
        if (qAlpha(m_inside))
            painter.fillRect(QRect(box.x() + c, box.y() + c, box.width() - 2 * c, box.height() - 2 * c),
                             QColor::fromRgba(qUnpremultiply(m_inside)));
    }

    void appendOutline(const QRect& rect, QList<QRect>& out) const
    {
        const QRect box = outer(rect);
        const int c = m_corner;
        const int right = box.x() + box.width() - c;
        const int bottom = box.y() + box.height() - c;
        const QPoint corners[4] = {box.topLeft(), QPoint(right, box.y()), QPoint(box.x(), bottom), QPoint(right, bottom)};
        for (int part = 0; part < 4; ++part) {
            for (const QRect& piece : m_cornerOutlines[part])
                out.append(piece.translated(corners[part]));
        }
        const int across = right - box.x() - c;
        const int down = bottom - box.y() - c;
        for (const Run& run : m_topRows)
            out.append(QRect(box.x() + c, box.y() + run.from, across, run.length));
        for (const Run& run : m_bottomRows)
            out.append(QRect(box.x() + c, bottom + run.from, across, run.length));
        for (const Run& run : m_leftColumns)
            out.append(QRect(box.x() + run.from, box.y() + c, run.length, down));
        for (const Run& run : m_rightColumns)
            out.append(QRect(right + run.from, box.y() + c, run.length, down));
    }

    static void setUp(QPainter& painter, qreal scale, bool outlinesOnly)
    {
        // Without a compositing manager the outlines are the window's shape:
        // pixels are either drawn or not there.
        painter.setRenderHint(QPainter::Antialiasing, !outlinesOnly);
        painter.setPen(QPen(withAlpha(systemGreen, strokeAlpha), lineWidth * scale));
        painter.setBrush(outlinesOnly ? QBrush(Qt::NoBrush) : QBrush(withAlpha(systemGreen, fillAlpha)));
    }

private:
    static constexpr int stripLength = 256;
    struct Run {
        int from;
        int length;
    };

    // The runs of set pixels across an edge: `corner` pixels from `start`
    // in the direction `step`.
    QList<Run> setRuns(const QImage& mask, QPoint start, QPoint step) const
    {
        QList<Run> runs;
        for (int i = 0; i < m_corner; ++i) {
            const QPoint at = start + step * i;
            if (!mask.constScanLine(at.y())[at.x()])
                continue;
            if (!runs.isEmpty() && runs.last().from + runs.last().length == i)
                ++runs.last().length;
            else
                runs.append({i, 1});
        }
        return runs;
    }

    qreal m_scale;
    bool m_outlinesOnly;
    int m_pad = 0;
    int m_corner = 0;
    QImage m_image;
    QImage m_top, m_bottom, m_left, m_right;
    QRgb m_inside = 0;
    QList<QRect> m_cornerOutlines[4];
    QList<Run> m_topRows, m_bottomRows, m_leftColumns, m_rightColumns;
};

// The sprite of the last scale and kind asked for (main thread).
const FrameSprite& spriteFor(qreal scale, bool outlinesOnly)
{
    static std::unique_ptr<FrameSprite> sprite;
    if (!sprite || !sprite->isFor(scale, outlinesOnly))
        sprite = std::make_unique<FrameSprite>(scale, outlinesOnly);
    return *sprite;
}

} // namespace

OCRTextOverlayView::OCRTextOverlayView()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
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
    if (!connection || !handle())
        return;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    const auto window = static_cast<xcb_window_t>(winId());
    if (!m_outlinesOnly) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
        xcb_flush(connection);
        return;
    }
    const qreal ratio = devicePixelRatio();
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
    const QTransform toDevice = QTransform::fromTranslate(-origin.x(), -origin.y()) * painter.deviceTransform();
    // The world's transform that makes the painter draw in device pixels.
    const QTransform deviceScale = painter.worldTransform().inverted() * painter.deviceTransform();
    const qreal scale = toDevice.m11();
    const bool blits = toDevice.type() <= QTransform::TxScale && scale > 0 && toDevice.m22() == scale;
    const FrameSprite* sprite = blits ? &spriteFor(scale, outlinesOnly) : nullptr;
    const QTransform world = painter.worldTransform();
    for (const OCROverlayToken& token : tokens) {
        const QRectF rect = token.rect.translated(-origin);
        if (!rect.intersects(dirty))
            continue;
        const QRect device = sprite ? deviceRect(toDevice, token.rect) : QRect();
        if (sprite && sprite->fits(device)) {
            painter.setWorldTransform(deviceScale.inverted());
            sprite->draw(painter, device);
            continue;
        }
        // Small frames, and painters that turn or shear, draw the path.
        painter.setWorldTransform(world);
        FrameSprite::setUp(painter, 1, outlinesOnly);
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    }
    painter.restore();
}

QList<QRect> OCRTextOverlayView::outlineRectangles(const QList<OCROverlayToken>& tokens, QPointF origin, qreal ratio,
                                                   const QRect& bounds)
{
    QList<QRect> rectangles;
    const QTransform toDevice = QTransform::fromTranslate(-origin.x(), -origin.y()) * QTransform::fromScale(ratio, ratio);
    const FrameSprite& sprite = spriteFor(ratio, true);
    for (const OCROverlayToken& token : tokens) {
        const QRect device = deviceRect(toDevice, token.rect);
        if (sprite.fits(device)) {
            if (!sprite.outer(device).intersects(bounds))
                continue;
            const qsizetype first = rectangles.size();
            sprite.appendOutline(device, rectangles);
            for (qsizetype i = first; i < rectangles.size(); ++i)
                rectangles[i] &= bounds;
            rectangles.removeIf([](const QRect& piece) { return piece.isEmpty(); });
            continue;
        }
        // A small frame: its outline painted as the window paints it.
        const QRectF rect = token.rect.translated(-origin);
        const int margin = int(lineWidth * ratio) + 2;
        const QRect area =
            QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect().adjusted(-margin, -margin, margin, margin)
            & bounds;
        if (area.isEmpty())
            continue;
        QImage mask(area.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter painter(&mask);
        painter.translate(-area.topLeft());
        painter.scale(ratio, ratio);
        FrameSprite::setUp(painter, 1, true);
        painter.setPen(QPen(Qt::white, lineWidth));
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
        painter.end();
        appendMaskRectangles(mask, area.topLeft(), rectangles);
    }
    return rectangles;
}

void OCRTextOverlayView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintFrames(painter, m_tokens, m_screenFrame.topLeft(), event->rect(), m_outlinesOnly);
}

} // namespace korvanel
