#pragma once
// The picture the recogniser reads: grey, the text made dark on white
// (light text, such as outlined subtitles over video, is inverted by the
// threshold), small text upscaled two or three times, and a white border.
// A picture of vertical text is turned a quarter to the left, so that its
// columns become lines (the rightmost on top).
// Boxes found on it map back onto the captured image with toImage(). Any
// thread.

#include <QImage>
#include <QRectF>

namespace korvanel {

struct OCRImagePreparation {
    // Where text is larger than this (in pixels of the capture, line height
    // for horizontal text, column width for vertical text) it is read as is.
    static constexpr int smallTextHeight = 32;
    static constexpr int border = 16;
    // The prepared picture stays below this many pixels.
    static constexpr qint64 maximumPixels = 16'000'000;

    QImage image; // Format_Grayscale8, text dark on white; null for a blank capture
    double scale = 1.0;
    QSize sourceSize;
    bool turned = false; // turned a quarter to the left
    // The typical height of the text lines (or width of the columns) found.
    int textExtent = 0;

    // Prepares `source`, read as horizontal lines or vertical columns.
    static OCRImagePreparation prepare(const QImage& source, bool vertical);

    // A box on the prepared picture (pixels, top-left origin) as a box of the
    // source image, normalised, y up.
    QRectF toNormalized(const QRect& prepared) const;
};

} // namespace korvanel
