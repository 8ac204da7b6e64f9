#pragma once
// The manga reader's page arithmetic, free of widgets: the spread
// alignment, the pages a paged layout shows, the step of a page move, the
// size a page is drawn at, the rectangle of a word box, the page-turn zones
// and the crop of a dragged bubble. Page indexes count from 0; in spread mode
// the current page is the first, lower-numbered page of its spread.

#include "library/LocalMediaItem.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace korvanel::mangaPages {

// `index` brought into 0 … count − 1 (0 when there are no pages).
qint64 clamped(qint64 index, qint64 count);

// Cover alone: 0 stays, others go to the largest odd number not above;
// otherwise the largest even number not above.
qint64 alignedToSpread(qint64 index, bool coverAlone);

// The pages shown from left to right by the paged layout.
QList<qint64> displayedPages(qint64 pageIndex, qint64 count, MangaReadingMode mode, bool coverAlone, bool rightToLeft);

// Where a move of one page or spread from `start` lands (clamped and, in
// spread mode, aligned); the caller hands it to setPage.
qint64 moveTarget(bool forward, qint64 start, qint64 count, MangaReadingMode mode, bool coverAlone);

// The size a page of `pixels` is drawn at in a room of `available` (height
// 0: by the width alone) fitted to the width or into the room, then zoomed.
QSizeF displayedSize(QSize pixels, QSizeF available, bool fitWidth, double zoom);

// The room each page view of a paged layout gets in a canvas of `canvas`
// showing `pageCount` (1 or 2) pages.
QSizeF pagedRoom(QSizeF canvas, int pageCount);

// A word box on a page drawn at `page`, from its normalised box (origin at
// the bottom-left corner): at least 8 × 8, growing right and down.
QRectF wordBoxRect(const QRectF& normalized, QSizeF page);

// Which page-turn zone a tap at `point` on a page drawn at `page` falls
// into: -1 back, +1 forward, 0 none.
int turnZone(QPointF point, QSizeF page);

// The dragged rectangle spanned by two points, clipped to the page.
QRectF selectionRect(QPointF start, QPointF current, QSizeF page);

// The selection (in points of a page drawn at `page`) in the image's own
// pixels, rounded outward, and kept inside the image.
QRect cropRect(const QRectF& selection, QSizeF page, QSize image);

} // namespace korvanel::mangaPages
