/*
 * Turns a kana reading and an accent number into dots, a joining line and labels. The reading is
 * split into morae, and their count and the accent then give the frame size and the dot centres,
 * with the outer labels adding to the size hint. The helpers ending in "Of" take the pattern as
 * arguments instead of reading it from the members, so prepare() can work on a pattern that isn't
 * shown yet. The line and dots go through a picture cache shared by prepare() and paintEvent(),
 * while the labels are drawn as text in each paint. A change of reading has to renew the morae,
 * the texts and the geometry together, as setPattern() does.
 */
#include "presentation/PitchAccentGraph.h"

#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"
#include "presentation/PresentationAccessibility.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelStyles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

namespace {

// The small kana that share a beat with the kana before them. っ, ッ and ん aren't listed, so they
// count as morae of their own: がっこう gives が, っ, こ, う.
const QString smallKana = u"ぁぃぅぇぉゃゅょゎゕゖァィゥェォャュョヮヵヶ"_s;

// A grapheme counts as white space only when all its code points do, and an empty string isn't
// skipped. "・" isn't white space, so it needs its own test.
bool isSkipped(const QString& character)
{
    if (character == u"・"_s)
        return true;
    for (const char32_t c : character.toUcs4()) {
        if (!text::isWhitespaceOrNewline(c))
            return false;
    }
    return !character.isEmpty();
}

} // namespace

// The values follow the field order of Metrics. Between the top inset and the label band the dots
// have 46 - 4 - 16 = 26 units when compact, and 64 - 6 - 22 = 36 otherwise.
PitchAccentGraph::Metrics PitchAccentGraph::metrics(bool compact)
{
    if (compact)
        return Metrics{22, 68, 46, 16, 4, 8, 2, 10, 9};
    return Metrics{30, 110, 64, 22, 6, 10, 3, 13, 11};
}

QStringList PitchAccentGraph::morae(const QString& reading)
{
    QStringList result;
    for (const QString& character : text::graphemes(reading)) {
        if (isSkipped(character))
            continue;
        // きょう gives きょ and う, so two morae. A small kana at the very start has nothing to join and
        // becomes a mora itself. Skipped characters leave no trace, so a small kana after a space
        // still joins the mora before that space.
        if (character.size() == 1 && smallKana.contains(character[0]) && !result.isEmpty())
            result.last() += character;
        else
            result.append(character);
    }
    return result;
}

QList<bool> PitchAccentGraph::levels(qsizetype moraCount, int accent)
{
    QList<bool> result;
    result.reserve(moraCount);
    for (qsizetype k = 1; k <= moraCount; ++k) {
        // The first mora is high only for accent 1. Later ones stay high up to the accent, or to
        // the end when it is 0 or not below the mora count; a negative accent leaves them low. For
        // four morae, 0 gives low high high high, 1 gives high low low low, and 2 gives low high
        // low low.
        if (k == 1)
            result.append(accent == 1);
        else
            result.append(accent >= 0 && (accent == 0 || accent >= moraCount || k <= accent));
    }
    return result;
}

QString PitchAccentGraph::accessibilityLabel(int accent)
{
    if (accent == 0)
        return KorvanelLocalization::text(u"Ровный тон"_s);
    // The number is added after the lookup, so a single text entry serves each accent that isn't
    // 0.
    return KorvanelLocalization::text(u"Падение после моры"_s) + u' ' + QString::number(accent);
}

PitchAccentGraph::PitchAccentGraph(const QString& reading, int accent, std::optional<QColor> color, bool compact,
                                   std::optional<qreal> labelFontSize, QWidget* parent)
    : QWidget(parent)
    , m_reading(reading)
    , m_accent(accent)
    , m_color(color)
    , m_compact(compact)
    , m_labelFontSize(labelFontSize)
    , m_morae(morae(reading))
{
    installPresentationAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshTexts();
}

// Looked up on each call rather than stored, so a changed window accent shows at the next paint.
QColor PitchAccentGraph::color() const
{
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

void PitchAccentGraph::setPattern(const QString& reading, int accent)
{
    if (reading == m_reading && accent == m_accent)
        return;
    // Taken before the members change, for the comparison below. The hint can differ even when the
    // mora count is equal, because the widths of the first and last labels count too.
    const QSize oldHint = sizeHint();
    m_reading = reading;
    m_accent = accent;
    m_morae = morae(reading);
    refreshTexts();
    if (sizeHint() != oldHint)
        updateGeometry();
    update();
}

void PitchAccentGraph::setColor(std::optional<QColor> color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSizeF PitchAccentGraph::frameSize() const
{
    return frameSizeOf(m_morae.size());
}

// Short words keep the minimum width: in the full size three morae would need 90 but get 110,
// while four get 120.
QSizeF PitchAccentGraph::frameSizeOf(qsizetype morae) const
{
    if (morae == 0)
        return QSizeF(0, 0);
    const Metrics m = metrics(m_compact);
    return QSizeF(std::max(m.minimumWidth, m.widthPerMora * qreal(morae)), m.height);
}

QList<QPointF> PitchAccentGraph::points() const
{
    return pointsOf(m_morae.size(), m_accent);
}

QList<QPointF> PitchAccentGraph::pointsOf(qsizetype morae, int accent) const
{
    QList<QPointF> result;
    const qsizetype n = morae;
    if (n == 0)
        return result;
    const Metrics m = metrics(m_compact);
    const QSizeF frame = frameSizeOf(n);
    // The outermost dots sit half a diameter inside the frame, so the steps share the width minus
    // one diameter. For four morae in the full size x starts at 5 and grows by 110 / 3, with high
    // dots at y 11 and low ones at 6 + 36 - 5 = 37. A single dot is centred and has no step, which
    // also avoids a division by zero.
    const qreal step = n >= 2 ? (frame.width() - m.dotDiameter) / qreal(n - 1) : 0;
    const qreal x0 = n == 1 ? frame.width() / 2 : m.dotDiameter / 2;
    const qreal high = m.topInset + m.dotDiameter / 2;
    const qreal low = m.topInset + std::max<qreal>(frame.height() - m.topInset - m.labelBand, 1) - m.dotDiameter / 2;
    const QList<bool> highs = levels(n, accent);
    for (qsizetype i = 0; i < n; ++i)
        result.append(QPointF(x0 + qreal(i) * step, highs[i] ? high : low));
    return result;
}

QFont PitchAccentGraph::labelFont() const
{
    return KorvanelStyles::systemFont(m_labelFontSize.value_or(metrics(m_compact).labelFontSize), QFont::Medium);
}

// Each label is centred on its dot, so it sticks out where half its width exceeds the dot's
// distance from the frame's edge: a first label 16 wide over a dot at x 5 reaches 3 past the left
// edge. The accent moves dots only up and down and doesn't affect the result.
QSizeF PitchAccentGraph::labelOverhangOf(const QStringList& morae, int accent) const
{
    if (morae.isEmpty())
        return QSizeF(0, 0);
    const Metrics m = metrics(m_compact);
    const QSizeF frame = frameSizeOf(morae.size());
    const QList<QPointF> dots = pointsOf(morae.size(), accent);
    const QFontMetricsF label(labelFont());
    const qreal left = label.horizontalAdvance(morae.first()) / 2 - dots.first().x();
    const qreal right = dots.last().x() + label.horizontalAdvance(morae.last()) / 2 - frame.width();
    const qreal below = label.height() / 2 - m.labelOffset;
    return QSizeF(std::max<qreal>({0, left, right}), std::max<qreal>(0, below));
}

QSize PitchAccentGraph::sizeHint() const
{
    return sizeHintOf(m_morae, m_accent);
}

QSize PitchAccentGraph::sizeHintOf(const QStringList& morae, int accent) const
{
    const QSizeF frame = frameSizeOf(morae.size());
    const QSizeF overhang = labelOverhangOf(morae, accent);
    // Each overhang counts twice because frameOffset() centres the frame, so room added on one
    // side appears on the other as well. Rounding up keeps fractions from being cut: 120 + 2 * 1.2
    // = 122.4 becomes 123.
    return QSize(int(std::ceil(frame.width() + 2 * overhang.width())), int(std::ceil(frame.height() + 2 * overhang.height())));
}

QSize PitchAccentGraph::minimumSizeHint() const
{
    return sizeHint();
}

void PitchAccentGraph::refreshTexts()
{
    // A reading without morae shows nothing, and says nothing either.
    const QString label = m_morae.isEmpty() ? QString() : accessibilityLabel(m_accent);
    setAccessibleName(label);
    setToolTip(label);
}

bool PitchAccentGraph::event(QEvent* event)
{
    // The colours are read from the environment while painting, so a repaint is enough to pick up
    // new ones.
    if (event->type() == KorvanelEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

void PitchAccentGraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// Fills the cache that paintEvent() reads, using the size hint of the coming pattern. The picture
// serves the later paint only if the widget then has that size, scale and colours; otherwise that
// paint asks for another one.
void PitchAccentGraph::prepare(const QString& reading, int accent)
{
    const QStringList next = morae(reading);
    if (next.isEmpty())
        return;
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    linePicture(sizeHintOf(next, accent), devicePixelRatioF(), next.size(), accent, color(),
                KorvanelCanvasStyle{}.resolve(environment));
}

QPointF PitchAccentGraph::frameOffset(const QSize& size, qsizetype morae) const
{
    // The frame is centred in whatever room the widget is given.
    const QSizeF frame = frameSizeOf(morae);
    return QPointF((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2);
}

// The line is stroked first and the dots go over it, filled with the canvas colour, so an opaque
// canvas hides the line inside the rings. The dots must therefore come last.
void PitchAccentGraph::paintLine(QPainter& painter, const QList<QPointF>& dots, const QColor& color, const QColor& canvas) const
{
    const Metrics m = metrics(m_compact);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, m.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    if (dots.size() > 1) {
        QPainterPath path(dots.first());
        for (qsizetype i = 1; i < dots.size(); ++i)
            path.lineTo(dots[i]);
        painter.strokePath(path, pen);
    }
    painter.setPen(pen);
    painter.setBrush(canvas);
    const qreal radius = m.dotDiameter / 2;
    for (const QPointF& dot : dots)
        painter.drawEllipse(dot, radius, radius);
    painter.restore();
}

const QPixmap& PitchAccentGraph::linePicture(const QSize& size, qreal scale, qsizetype morae, int accent, const QColor& color,
                                             const QColor& canvas)
{
    // The look holds the number of morae, not the reading: the labels aren't part of the picture,
    // so words with the same count and accent look alike here.
    return m_lines.picture(LineLook{morae, accent, color.rgba(), canvas.rgba()}, size, scale, [&](QPainter& painter) {
        painter.translate(frameOffset(size, morae));
        paintLine(painter, pointsOf(morae, accent), color, canvas);
    });
}

void PitchAccentGraph::paintEvent(QPaintEvent*)
{
    if (m_morae.isEmpty())
        return;
    const Metrics m = metrics(m_compact);
    const QSizeF frame = frameSize();
    const QList<QPointF> dots = points();
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    const QColor line = color();
    const QColor canvas = KorvanelCanvasStyle{}.resolve(environment);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // On whole device pixels the line and the dots are blended from their
    // picture (made ahead by prepare(), or by the first paint of the pattern).
    const bool onPixels = drawsOnWholeDevicePixels(painter, devicePixelRatioF());
    // Has to come before the translation below, since the picture covers the whole widget and
    // already contains the frame's offset.
    if (onPixels)
        painter.drawPixmap(QPointF(0, 0), linePicture(size(), devicePixelRatioF(), m_morae.size(), m_accent, line, canvas));
    painter.translate(frameOffset(size(), m_morae.size()));
    if (!onPixels)
        paintLine(painter, dots, line, canvas);

    const qsizetype n = m_morae.size();
    // For two or more morae this is the spacing of pointsOf(), so neighbouring label boxes meet
    // halfway between their dots. Wider text runs past its box through TextDontClip instead of
    // being cut.
    const qreal step = n >= 2 ? (frame.width() - m.dotDiameter) / qreal(n - 1) : frame.width();
    const qreal labelWidth = std::max(step, m.dotDiameter);
    const QFont font = labelFont();
    const qreal labelHeight = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.setPen(resolve(KorvanelTextStyle::secondary, environment));
    painter.setBrush(Qt::NoBrush);
    for (qsizetype i = 0; i < n; ++i) {
        const QRectF label(dots[i].x() - labelWidth / 2, frame.height() - m.labelOffset - labelHeight / 2, labelWidth,
                           labelHeight);
        painter.drawText(label, Qt::AlignCenter | Qt::TextDontClip, m_morae[i]);
    }
}

} // namespace korvanel
