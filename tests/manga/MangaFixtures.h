#pragma once
// Manga pages and archives made by the manga reader's tests: pages painted
// in Noto Sans CJK JP with horizontal lines of text and a speech bubble of
// two vertical columns, archives written with libzip, and a way to run a
// task to its end while the event loop runs.

#include "base/TaskOutcome.h"
#include "support/ZipBuilder.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvanel::test {

inline QFont japaneseFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(pixelSize);
    return font;
}

// Black text on white, one line under the other.
inline QImage horizontalText(const QStringList& lines, int pixelSize = 48, int width = 0)
{
    const int lineHeight = pixelSize * 3 / 2;
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max<int>(widest, int(line.size()) * pixelSize);
    QImage image(width > 0 ? width : widest + 2 * pixelSize, int(lines.size()) * lineHeight + pixelSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(japaneseFont(pixelSize));
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(pixelSize, int(i) * lineHeight + pixelSize + pixelSize / 2), lines.at(i));
    return image;
}

// A speech bubble set in vertical columns, the first column on the right.
inline QImage verticalBubble(const QStringList& columns, int pixelSize = 48)
{
    const int columnWidth = pixelSize * 5 / 4;
    qsizetype longest = 0;
    for (const QString& column : columns)
        longest = std::max(longest, column.size());
    const int width = int(columns.size()) * columnWidth + pixelSize;
    const int height = int(longest) * (pixelSize + pixelSize / 3) + pixelSize;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(japaneseFont(pixelSize));
    painter.setPen(Qt::black);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const int x = width - pixelSize / 2 - int(c + 1) * columnWidth + (columnWidth - pixelSize) / 2;
        const QString column = columns.at(c);
        for (qsizetype i = 0; i < column.size(); ++i) {
            const QRect cell(x, pixelSize / 2 + int(i) * (pixelSize + pixelSize / 3), pixelSize, pixelSize);
            painter.drawText(cell, Qt::AlignCenter, column.mid(i, 1));
        }
    }
    return image;
}

// A page: a grey frame, a line of text at the top, and a vertical bubble
// of two columns at `bubble`'s place (set by the call).
inline QImage mangaPage(int width, int height, const QString& line, const QStringList& bubbleColumns, QRect* bubble = nullptr)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(QColor(60, 60, 60), 6));
    painter.drawRect(12, 12, width - 24, height - 24);
    const int pixelSize = std::max(24, width / 18);
    painter.setFont(japaneseFont(pixelSize));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(width / 10, height / 8), line);
    const QImage columns = verticalBubble(bubbleColumns, pixelSize);
    const QPoint at(width - columns.width() - width / 10, height / 3);
    painter.drawImage(at, columns);
    if (bubble)
        *bubble = QRect(at, columns.size());
    return page;
}

inline QByteArray encodedAs(const QImage& image, const char* format, int quality = -1)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return buffer.data();
}

// Runs `task` to its end while the event loop runs; its value, or the
// exception it ended with in `failure`.
template<class T>
std::optional<T> awaitValue(QCoro::Task<T> task, std::exception_ptr* failure = nullptr, int timeoutMs = 60000)
{
    const auto outcome = watch(std::move(task));
    const bool ended = QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs);
    if (failure)
        *failure = ended ? outcome->error : std::make_exception_ptr(std::runtime_error("the task did not end"));
    return outcome->value;
}

} // namespace korvanel::test
