#pragma once
// Pictures of text painted with Noto Sans CJK for the recognition tests:
// horizontal lines at given places and one vertical column.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace korvanel::testing {

inline QFont pictureFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(pixelSize);
    return font;
}

// Black text on white; `baselineLeft` is where the text starts.
struct PaintedText {
    QString text;
    QPoint baselineLeft;
};

inline QImage paintedLines(QSize size, const QList<PaintedText>& texts, int pixelSize = 40)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(pictureFont(pixelSize));
    painter.setPen(Qt::black);
    for (const PaintedText& text : texts)
        painter.drawText(text.baselineLeft, text.text);
    return image;
}

// One character under the other, as a column of vertical writing.
inline QImage paintedColumn(const QString& text, int pixelSize = 40)
{
    const int step = pixelSize + pixelSize / 4;
    QImage image(pixelSize * 3, static_cast<int>(text.size()) * step + pixelSize * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(pictureFont(pixelSize));
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < text.size(); ++i)
        painter.drawText(QRect(pixelSize, pixelSize + static_cast<int>(i) * step, pixelSize, step), Qt::AlignCenter,
                         text.mid(i, 1));
    return image;
}

} // namespace korvanel::testing
