/*
 * Reduces an image of whatever size to one 64-bit number by drawing it into a small fixed
 * thumbnail and hashing the thumbnail's bytes.
 */
#include "core/ScreenImageSignature.h"

#include <QImage>
#include <QPainter>

#include <array>

namespace korvanel {

quint64 ScreenImageSignature::hash(const uchar* bytes, qsizetype size)
{
    quint64 value = offset;
    for (qsizetype i = 0; i < size; ++i) {
        value ^= bytes[i];
        value *= prime;
    }
    return value;
}

quint64 ScreenImageSignature::make(const QImage& image)
{
    if (image.isNull())
        return 0;
    constexpr int bytesPerRow = thumbnailWidth * 4;
    // Zeroed because transparent pixels blend with what is already there, and leftover bytes would
    // change the hash.
    std::array<uchar, static_cast<size_t>(bytesPerRow) * thumbnailHeight> buffer{};
    {
        // Draws straight into the buffer without owning it; the inner scope ends the painter
        // before the bytes are hashed.
        QImage thumbnail(buffer.data(), thumbnailWidth, thumbnailHeight, bytesPerRow, QImage::Format_RGBA8888_Premultiplied);
        QPainter painter(&thumbnail);
        if (!painter.isActive())
            return 0;
        // Low interpolation quality: a nearest-pixel draw of the whole image.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0, 0, thumbnailWidth, thumbnailHeight), image, QRectF(0, 0, image.width(), image.height()));
    }
    return hash(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

} // namespace korvanel
