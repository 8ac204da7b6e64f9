#pragma once
// A cheap signature of a captured image: the screen monitor compares it with
// the previous capture's and skips recognition when they are equal. The
// image is drawn into a 64 × 36 RGBA thumbnail (alpha premultiplied, stored
// last, 256 bytes per row) and its 9,216 bytes are hashed with 64-bit FNV-1a
// from the offset 0xcbf29ce484222303. Any thread.

#include <QtGlobal>

class QImage;

namespace korvanel {

class ScreenImageSignature {
public:
    ScreenImageSignature() = delete;

    // The signature of `image`; 0 when the thumbnail cannot be made (a null
    // image), so two such images compare as unchanged.
    static quint64 make(const QImage& image);
    // The hash alone, over any bytes (exposed for its tests).
    static quint64 hash(const uchar* bytes, qsizetype size);

    static constexpr int thumbnailWidth = 64;
    static constexpr int thumbnailHeight = 36;
    static constexpr quint64 offset = 0xcbf29ce484222303ULL;
    static constexpr quint64 prime = 0x100000001b3ULL;
};

} // namespace korvanel
