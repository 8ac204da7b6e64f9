/*
 * Pure geometry and word splitting for what is drawn over the video picture; nothing is stored
 * between calls, so they can come in any order. The two placement functions clamp a requested
 * position or size to an inset area, and share no values beyond their arguments and fixed margins.
 * Painting goes through the caller's painter, whose clip is put back after each curved strip.
 */
#include "video/VideoOverlayLayout.h"

#include "base/UnicodeText.h"
#include "lookup/JapaneseWordTokenizer.h"
#include "ui/KorvanelStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvanel {

namespace {

constexpr double cardInset = 16;
constexpr double cardGap = 12;

// True for an empty token as well, so the caller tests for emptiness separately.
bool isPunctuationOrSymbols(const QString& token)
{
    for (const QChar c : token) {
        if (!c.isPunct() && !c.isSymbol() && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QSizeF VideoOverlayLayout::confinedOffset(QSizeF offset, QSizeF boxSize, QSizeF areaSize)
{
    // For a 300 x 60 box in a 640 x 360 area, x stays within -156 to 156 and y within -272 to 0. A
    // box too large for the area gets limits of 0 and keeps its default place.
    const double maxX = std::max(0.0, (areaSize.width() - boxSize.width()) * 0.5 - subtitleInset);
    const double minY = std::min(0.0, boxSize.height() + 2 * subtitleInset - areaSize.height());
    return {std::min(std::max(offset.width(), -maxX), maxX), std::min(std::max(offset.height(), minY), 0.0)};
}

std::optional<QRectF> VideoOverlayLayout::cardFrame(QSizeF size, const std::optional<QRectF>& subtitleFrame,
                                                    const std::optional<QRectF>& wordFrame, QSizeF desiredSize)
{
    const QRectF bounds = QRectF(QPointF(0, 0), size).adjusted(cardInset, cardInset, -cardInset, -cardInset);
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return std::nullopt;
    const QRectF anchor = subtitleFrame ? *subtitleFrame
        : wordFrame                     ? *wordFrame
                                        : QRectF(bounds.center().x(), bounds.bottom(), 0, 0);
    // Clamping needs top <= bottom, which the early return above guarantees.
    const double top = std::clamp(anchor.top(), bounds.top(), bounds.bottom());
    const double bottom = std::clamp(anchor.bottom(), bounds.top(), bounds.bottom());
    const double roomBelow = std::max(0.0, bounds.bottom() - bottom - cardGap);
    const double roomAbove = std::max(0.0, top - cardGap - bounds.top());
    bool below = false;
    double height = desiredSize.height();
    if (roomBelow >= desiredSize.height()) {
        below = true;
    } else if (roomAbove >= desiredSize.height()) {
        below = false;
    } else if (roomBelow > roomAbove) {
        // Neither side fits the full height, so the card shrinks into the larger one; a tie goes
        // above. With size 640 x 360, a subtitle box from 286 to 346 and a desired height of 300,
        // the card gets 258 above, at y = 16.
        below = true;
        height = roomBelow;
    } else {
        height = roomAbove;
    }
    if (!(height > 0))
        return std::nullopt;
    const double width = std::min(bounds.width(), desiredSize.width());
    if (!(width > 0))
        return std::nullopt;
    const QRectF centreOn = wordFrame ? *wordFrame : anchor;
    double x = std::max(centreOn.center().x() - width / 2, bounds.left());
    // Width never exceeds the bounds, so this step cannot push the card past the left edge.
    x = std::min(x, bounds.right() - width);
    const double y = below ? bottom + cardGap : top - cardGap - height;
    return QRectF(x, y, width, height);
}

void VideoOverlayLayout::fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    // Capping at half the height keeps the two strips from overlapping, which would blend a
    // translucent colour twice. A 100 x 40 rectangle with radius 30 gets corners of 20 and no
    // middle.
    const double corner = std::min({radius, rect.height() / 2, rect.width() / 2});
    QPainterPath shape;
    shape.addRoundedRect(rect, corner, corner);
    const QRectF top(rect.left(), rect.top(), rect.width(), corner);
    const QRectF bottom(rect.left(), rect.bottom() - corner, rect.width(), corner);
    for (const QRectF& curved : {top, bottom}) {
        painter.save();
        painter.setClipRect(curved, Qt::IntersectClip);
        painter.fillPath(shape, color);
        painter.restore();
    }
    const QRectF middle(rect.left(), top.bottom(), rect.width(), bottom.top() - top.bottom());
    if (middle.height() > 0)
        KorvanelStyles::paintInBands(painter, middle, [&] { painter.fillRect(middle, color); });
}

QStringList VideoOverlayLayout::subtitleWords(const QString& text)
{
    QStringList words;
    for (const TextRange& range : JapaneseWordTokenizer::shared().tokens(text)) {
        const QString token = text::trimmed(text.mid(range.start, range.end - range.start));
        if (!token.isEmpty() && !isPunctuationOrSymbols(token))
            words.append(token);
    }
    // The result is never empty: blank text comes back as its single entry.
    if (words.isEmpty())
        words.append(text);
    return words;
}

} // namespace korvanel
