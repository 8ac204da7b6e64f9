/*
 * Pure functions for page numbers and page geometry, with no state and no order of calls. Indexes
 * are clamped before they are aligned to a spread, and sizes and points are in the units of the
 * drawn page until cropRect turns them into image pixels.
 */
#include "manga/MangaPageLogic.h"

#include <algorithm>

namespace korvanel::mangaPages {

qint64 clamped(qint64 index, qint64 count)
{
    if (count <= 0)
        return 0;
    return std::clamp<qint64>(index, 0, count - 1);
}

// Setting or clearing the lowest bit finds the spread's first page. With the cover alone, 3 and 4
// both give 3; without it, 4 and 5 both give 4.
qint64 alignedToSpread(qint64 index, bool coverAlone)
{
    if (coverAlone)
        return index <= 0 ? 0 : ((index - 1) | 1);
    return index & ~qint64(1);
}

QList<qint64> displayedPages(qint64 pageIndex, qint64 count, MangaReadingMode mode, bool coverAlone, bool rightToLeft)
{
    if (count <= 0)
        return {};
    qint64 current = clamped(pageIndex, count);
    if (mode != MangaReadingMode::spread)
        return {current};
    if (coverAlone) {
        if (current == 0)
            return {0};
        current = (current - 1) | 1;
    } else {
        current &= ~qint64(1);
    }
    // The last page may have no partner and is then shown by itself.
    if (current + 1 < count)
        return rightToLeft ? QList<qint64>{current + 1, current} : QList<qint64>{current, current + 1};
    return {current};
}

// With the cover alone, forward from 0 steps by 1 to page 1, and back from 1 gives -1, clamped to
// 0. Aligning again after the clamp matters at the end: six pages without a lone cover, forward
// from 4, give 6, clamped to 5 and aligned to 4, so the spread stays.
qint64 moveTarget(bool forward, qint64 start, qint64 count, MangaReadingMode mode, bool coverAlone)
{
    qint64 from = clamped(start, count);
    qint64 step = forward ? 1 : -1;
    if (mode == MangaReadingMode::spread) {
        from = alignedToSpread(from, coverAlone);
        step = forward ? ((from == 0 && coverAlone) ? 1 : 2) : -2;
    }
    qint64 target = clamped(from + step, count);
    if (mode == MangaReadingMode::spread)
        target = alignedToSpread(target, coverAlone);
    return target;
}

// A page of 1000 × 1500 in a room of 500 × 600 gets scale 0.4 and becomes 400 × 600; fitted to the
// width it gets 0.5 and becomes 500 × 750. Sides of at least 1 avoid a division by zero.
QSizeF displayedSize(QSize pixels, QSizeF available, bool fitWidth, double zoom)
{
    const double w = std::max(1, pixels.width());
    const double h = std::max(1, pixels.height());
    if (available.height() == 0) {
        const double width = available.width() * zoom;
        return {width, h * available.width() / w * zoom};
    }
    double scale = available.width() / w;
    if (!fitWidth)
        scale = std::min(available.height() / h, scale);
    scale *= zoom;
    return {w * scale, h * scale};
}

QSizeF pagedRoom(QSizeF canvas, int pageCount)
{
    const int k = std::max(1, pageCount);
    return {std::max((canvas.width() - 16) / k, 1.0), std::max(canvas.height() - 16, 1.0)};
}

QRectF wordBoxRect(const QRectF& normalized, QSizeF page)
{
    const double x = normalized.left() * page.width();
    // The box's origin is at the bottom, the widget's at the top: a bottom edge at 0.1 and height
    // 0.2 on a page 1000 high give y = 700.
    const double y = (1 - (normalized.top() + normalized.height())) * page.height();
    const double width = normalized.width() * page.width();
    const double height = normalized.height() * page.height();
    return {x, y, std::max(width, 8.0), std::max(height, 8.0)};
}

int turnZone(QPointF point, QSizeF page)
{
    // A fifth of the width, at most 96: 60 on a page 300 wide, 96 on one 1000 wide.
    const double zone = std::min(0.2 * page.width(), 96.0);
    if (point.x() <= zone)
        return -1;
    if (point.x() >= page.width() - zone)
        return 1;
    return 0;
}

QRectF selectionRect(QPointF start, QPointF current, QSizeF page)
{
    const QRectF spanned(QPointF(std::min(start.x(), current.x()), std::min(start.y(), current.y())),
                         QSizeF(std::abs(current.x() - start.x()), std::abs(current.y() - start.y())));
    return spanned.intersected(QRectF(QPointF(0, 0), page));
}

QRect cropRect(const QRectF& selection, QSizeF page, QSize image)
{
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    const double sx = image.width() / page.width();
    const double sy = image.height() / page.height();
    const QRectF pixels(selection.left() * sx, selection.top() * sy, selection.width() * sx, selection.height() * sy);
    // Rounding outward can pass the image's edge by a pixel, hence the intersection.
    return pixels.toAlignedRect().intersected(QRect(QPoint(0, 0), image));
}

} // namespace korvanel::mangaPages
