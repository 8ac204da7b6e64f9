/*
 * Places the subtitle items in wrapped lines. The static arrangement does the arithmetic on plain
 * sizes, and the size hint, the height for a width and setGeometry each run it anew over
 * itemSizes. The measured height and the final placement therefore agree for the same width.
 */
#include "video/SubtitleFlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvanel {

SubtitleFlowLayout::Arrangement SubtitleFlowLayout::arrangement(double width, const QList<QSizeF>& sizes, double spacing)
{
    Arrangement result;
    if (sizes.isEmpty())
        return result;
    const double maxWidth = std::max(width, 1.0);
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    double usedWidth = 0;
    result.frames.reserve(sizes.size());
    for (const QSizeF& size : sizes) {
        // With width 100, spacing 10 and items 60, 30 and 20 wide, the second ends at 70 + 30 =
        // 100 and stays; the third would end at 130, so it starts the next line.
        if (x > 0 && x + size.width() > maxWidth) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        result.frames.append(QRectF(QPointF(x, y), size));
        usedWidth = std::max(usedWidth, x + size.width());
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    result.size = QSizeF(usedWidth, y + lineHeight);
    return result;
}

SubtitleFlowLayout::SubtitleFlowLayout(double spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

SubtitleFlowLayout::~SubtitleFlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

SubtitleFlowLayout::Arrangement SubtitleFlowLayout::arrangement(double width) const
{
    return arrangement(width, itemSizes(), m_spacing);
}

QList<QSizeF> SubtitleFlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

void SubtitleFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int SubtitleFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* SubtitleFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* SubtitleFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize SubtitleFlowLayout::sizeHint() const
{
    // With no width limit nothing wraps, so the hint is the size of one single line, rounded up so
    // that no fraction is cut off.
    const QSizeF size = arrangement(std::numeric_limits<double>::max()).size;
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize SubtitleFlowLayout::minimumSize() const
{
    return QSize(0, 0);
}

int SubtitleFlowLayout::heightForWidth(int width) const
{
    return int(std::ceil(arrangement(width).size.height()));
}

void SubtitleFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Arrangement placed = arrangement(rect.width());
    // Counts visible items only, since itemSizes leaves out the same ones: with the second of
    // three items hidden, the third takes frames[1].
    qsizetype placedIndex = 0;
    for (QLayoutItem* item : std::as_const(m_items)) {
        if (item->isEmpty())
            continue; // hidden: takes no place
        const QRectF& frame = placed.frames[placedIndex++];
        item->setGeometry(
            QRect(QPoint(rect.x() + int(std::lround(frame.x())), rect.y() + int(std::lround(frame.y()))), frame.size().toSize()));
    }
}

} // namespace korvanel
