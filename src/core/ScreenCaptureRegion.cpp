#include "core/ScreenCaptureRegion.h"

#include <QScreen>

#include <cmath>

namespace korvanel {

quint32 ScreenCaptureRegion::displayIDOf(const QScreen* screen)
{
    if (!screen)
        return 0;
    quint32 value = 0x811c9dc5U;
    for (const char byte : screen->name().toUtf8()) {
        value ^= static_cast<uchar>(byte);
        value *= 0x01000193U;
    }
    // 0 stands for "no screen".
    return value == 0 ? 1 : value;
}

QRect ScreenCaptureRegion::cropRect(const QRectF& screenFrame, QSize imageSize, const QRectF& rect)
{
    if (screenFrame.width() <= 0 || screenFrame.height() <= 0 || imageSize.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return {};
    const double sx = imageSize.width() / screenFrame.width();
    const double sy = imageSize.height() / screenFrame.height();
    // Both rectangles are top-left based, so the distance from the screen's
    // top edge maps straight to image rows.
    const double left = (rect.left() - screenFrame.left()) * sx;
    const double top = (rect.top() - screenFrame.top()) * sy;
    const double right = left + rect.width() * sx;
    const double bottom = top + rect.height() * sy;
    // Outwards to whole pixels, then clipped to the image.
    const QRect outward(QPoint(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))),
                        QPoint(static_cast<int>(std::ceil(right)) - 1, static_cast<int>(std::ceil(bottom)) - 1));
    return outward.intersected(QRect(QPoint(0, 0), imageSize));
}

QRectF ScreenCaptureRegion::screenRectOfNormalizedBox(const QRectF& box) const
{
    // The box's y runs up from the image's bottom edge.
    return {rect.x() + box.x() * rect.width(), rect.y() + (1.0 - box.y() - box.height()) * rect.height(),
            box.width() * rect.width(), box.height() * rect.height()};
}

} // namespace korvanel
