/*
 * Shrinks an image to a JPEG within a byte limit and paints a text as a picture, keeping no state
 * between calls. The JPEG path works out the size first, flattens the image onto a white canvas of
 * that size and encodes it once. The text path lays the document out before it makes the picture,
 * because the height depends on how the text wraps.
 */
#include "mining/MiningImageEncoder.h"

#include "client/KorvanelError.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace korvanel {

QSize MiningImageEncoder::targetSize(QSize size, double maximumSize)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= 0)
        return {};
    // Capping the factor at 1 leaves small images at their size. 3000 × 2000 with a maximum of
    // 1500 gives 0.5 and so 1500 × 1000; 4000 × 1 with 1000 gives 0.25, whose height rounds to 0
    // and is raised to 1.
    const double scale = std::min(1.0, maximumSize / double(longer));
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

QByteArray MiningImageEncoder::jpeg(const QImage& image, double maximumSize, qsizetype maximumBytes)
{
    const QSize target = targetSize(image.size(), maximumSize);
    // The negated comparison also rejects NaN, which targetSize() would turn into a factor of 1.
    if (image.isNull() || target.isEmpty() || !(maximumSize > 0))
        throw KorvanelError::fileTooLarge();

    // Pixels count, not the device pixel ratio of a screen grab. Transparent
    // parts become white; the scaled copy averages the pixels it drops,
    // which a scaling draw would not.
    QImage source = image;
    source.setDevicePixelRatio(1);
    QImage canvas(target, QImage::Format_RGB32);
    if (canvas.isNull())
        throw KorvanelError::fileTooLarge();
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        if (target == source.size())
            painter.drawImage(QPoint(0, 0), source);
        else
            painter.drawImage(QPoint(0, 0), source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(canvas) || bytes.isEmpty() || bytes.size() > maximumBytes)
        throw KorvanelError::fileTooLarge();
    return bytes;
}

QImage MiningImageEncoder::readingPicture(const QString& title, const QString& text)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(readingFontSize);

    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setPlainText(title + QStringLiteral("\n\n") + text);
    QTextBlockFormat lines;
    lines.setLineHeight(readingLineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
    document.setTextWidth(readingTextWidth);

    const double measured = document.documentLayout()->documentSize().height();
    // A measured height of 500.2 gives 501 + 80 = 581; 100 gives 180, raised to 220; 5000 ends at
    // 3000.
    const int height = std::clamp(int(std::ceil(measured)) + 2 * readingInset, readingMinimumHeight, readingMaximumHeight);

    QImage picture(readingWidth, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw KorvanelError::invalidResponse();
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(readingInset, readingInset);
    const QRectF box(0, 0, readingTextWidth, height - 2 * readingInset);
    painter.setClipRect(box);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = box;
    // An explicit black keeps the text readable on white when the application's palette is dark.
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    return picture;
}

} // namespace korvanel
