/*
 * Paints a word's frequency as a small row of bars and tells the same as text in the tooltip and
 * to assistive tools. Bars and text are derived separately from the same frequency, so a new
 * frequency refreshes the texts and asks for a repaint, while a colour change needs the repaint
 * alone.
 */
#include "presentation/FrequencyChart.h"

#include "model/KorvanelLocalization.h"
#include "presentation/PresentationAccessibility.h"
#include "ui/KorvanelEnvironment.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

namespace {

constexpr qreal barWidth = 8;
constexpr qreal barGap = 3;
constexpr qreal barRadius = 2;
constexpr qreal lowestBar = 7;
constexpr qreal barStep = 4;
// The last bar has no gap after it: three bars, for example, would take 3 × 11 − 3 = 30. The
// assertion keeps the header's width in step with these sizes.
static_assert(FrequencyChart::barsWidth == int(FrequencyChart::barCount * (barWidth + barGap) - barGap));

} // namespace

// The common flag outranks any value. Otherwise a lower rank fills more bars, with each limit
// included: 1000 gives 5, 1001 gives 4 and 30001 gives 1.
int FrequencyChart::filledBars(bool isCommon, const std::optional<QString>& value)
{
    if (isCommon)
        return barCount;
    if (!value)
        return 0;
    const std::optional<qint64> rank = FrequencyInfo{false, value}.numericRank();
    if (rank && *rank >= 1) {
        if (*rank <= 1000)
            return 5;
        if (*rank <= 5000)
            return 4;
        if (*rank <= 15000)
            return 3;
        if (*rank <= 30000)
            return 2;
        return 1;
    }
    // Text without a usable rank, including a rank below 1, gets a middling 3; an empty text fills
    // none.
    return value->isEmpty() ? 0 : 3;
}

// Takes the flag and the missing value in the same order as filledBars(), so words and bars agree.
QString FrequencyChart::accessibilityDescription(bool isCommon, const std::optional<QString>& value)
{
    if (isCommon)
        return KorvanelLocalization::text(u"Частое"_s);
    if (!value)
        return KorvanelLocalization::text(u"Нет данных"_s);
    return *value + u" · Global · CC BY-SA 4.0"_s;
}

FrequencyChart::FrequencyChart(const FrequencyInfo& frequency, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , m_frequency(frequency)
    , m_color(color)
{
    installPresentationAccessibility();
    setFixedSize(badgeWidth, badgeHeight);
    refreshTexts();
}

void FrequencyChart::setFrequency(const FrequencyInfo& frequency)
{
    // The value is compared on its own as well, so a changed text alone is enough to refresh the
    // tooltip.
    if (frequency == m_frequency && frequency.value == m_frequency.value)
        return;
    m_frequency = frequency;
    refreshTexts();
    update();
}

QColor FrequencyChart::color() const
{
    // Without a colour of its own the chart looks up the accent at each painting, which is why an
    // environment change needs only a repaint.
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

void FrequencyChart::setColor(std::optional<QColor> color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize FrequencyChart::sizeHint() const
{
    return QSize(badgeWidth, badgeHeight);
}

void FrequencyChart::refreshTexts()
{
    // The label is the service's text: the tooltip shows it as typed.
    setToolTip(Qt::convertFromPlainText(accessibilityDescription(), Qt::WhiteSpaceNormal));
    setAccessibleName(KorvanelLocalization::text(u"Частотность"_s));
    // Tells assistive tools that the value changed, since the accessible name stays the same.
    QAccessibleValueChangeEvent event(this, accessibilityDescription());
    QAccessible::updateAccessibility(&event);
}

bool FrequencyChart::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

void FrequencyChart::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

void FrequencyChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int filled = filledBars();
    const QColor drawn = color();
    for (int i = 0; i < barCount; ++i) {
        // Bars grow from left to right: 7, 11, 15 and so on.
        const qreal height = lowestBar + barStep * i;
        // Bottom-leading in the badge's frame.
        const QRectF bar(i * (barWidth + barGap), badgeHeight - height, barWidth, height);
        QColor fill = drawn;
        // Unfilled bars stay visible at a fifth of the colour's own opacity, so a colour at 0.5
        // draws them at 0.1.
        fill.setAlphaF(float(drawn.alphaF() * (i < filled ? 1.0 : 0.2)));
        painter.setBrush(fill);
        painter.drawRoundedRect(bar, barRadius, barRadius);
    }
}

} // namespace korvanel
