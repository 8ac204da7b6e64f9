#pragma once
// The synchronous image work of the capture tools: the scaled JPEG of an
// image and the picture of a rendered text. Any thread may encode; the text
// picture is laid out with the application's fonts and is drawn on the
// main thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace korvanel {

class MiningImageEncoder {
public:
    MiningImageEncoder() = delete;

    static constexpr int jpegQuality = 72;
    // The rendered text picture: its width, the text's width and inset, the
    // font's pixel size, the space between lines and the picture's heights.
    static constexpr int readingWidth = 1000;
    static constexpr int readingTextWidth = 920;
    static constexpr int readingInset = 40;
    static constexpr int readingFontSize = 28;
    static constexpr int readingLineSpacing = 8;
    static constexpr int readingMinimumHeight = 220;
    static constexpr int readingMaximumHeight = 3000;

    // The size an image of `size` pixels is encoded at: scaled so that its
    // longer side is at most `maximumSize`, never enlarged, at least 1 × 1.
    static QSize targetSize(QSize size, double maximumSize);

    // The image at targetSize() over white as a JPEG of quality 72.
    // KorvanelError::fileTooLarge when it is larger than `maximumBytes` or
    // cannot be made.
    static QByteArray jpeg(const QImage& image, double maximumSize, qsizetype maximumBytes);

    // `title`, a blank line and `text` as plain text, black on white, 1000
    // wide and 220…3000 high; text below the picture's height is cut.
    static QImage readingPicture(const QString& title, const QString& text);
};

} // namespace korvanel
