/*
 * Keeps a row's switch in step with the checked state that QAbstractButton holds. A change of
 * state starts a slide, or skips it while the row is hidden, and the slide feeds a position from 0
 * to 1 that painting turns into the knob's place and the track's colour. The state flips at once
 * and the position follows, so the accessible value is already new while the knob still moves.
 * Environment colours are read again on each paint and are not stored here.
 */
#include "ui/CompactToggle.h"

#include "ui/KorvanelAccessibility.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

namespace korvanel {

namespace {

constexpr qreal switchWidth = 42;
constexpr qreal switchHeight = 22;
constexpr qreal knobSide = 18;
constexpr qreal minimumGap = 12;

// Blends channel by channel, alpha included, so a faint off colour also gains opacity on its way
// to the on colour: alphas of 0.28 and 1 at t = 0.5 give 0.28 + 0.72 * 0.5 = 0.64.
QColor mixed(const QColor& from, const QColor& to, qreal t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

} // namespace

CompactToggle::CompactToggle(const InterfaceText& label, QWidget* parent) : QAbstractButton(parent), m_label(label)
{
    installKorvanelAccessibility();
    setCheckable(true);
    setFont(KorvanelStyles::font(KorvanelFont::body));
    setText(m_label.shown());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KorvanelFocusRing::attach(this, 6);
    m_animation.setDuration(animationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
    // Clicks and setChecked both arrive here, and only on a real change. The slide starts from the
    // present position, so a second click at 0.4 turns the knob back from there without a jump.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Needed for the hidden case too: a slide still running would overwrite the end position
        // set below.
        m_animation.stop();
        if (isVisible()) {
            m_animation.setStartValue(m_position);
            m_animation.setEndValue(on ? 1.0 : 0.0);
            m_animation.start();
        } else {
            m_position = on ? 1.0 : 0.0;
        }
        QAccessibleValueChangeEvent event(this, accessibleValueText());
        QAccessible::updateAccessibility(&event);
        update();
    });
}

void CompactToggle::setLabel(const InterfaceText& label)
{
    m_label = label;
    setText(m_label.shown());
    updateGeometry();
    update();
}

void CompactToggle::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor CompactToggle::color() const
{
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

QString CompactToggle::accessibleValueText() const
{
    return KorvanelLocalization::text(isChecked() ? QStringLiteral("Включено") : QStringLiteral("Выключено"));
}

QSize CompactToggle::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // The gap is counted even without a label: an empty toggle asks for a width of 54, a label 80
    // wide for 134.
    return QSize(textWidth + int(minimumGap + switchWidth), std::max(int(switchHeight), metrics.height()));
}

QSize CompactToggle::minimumSizeHint() const
{
    return sizeHint();
}

QRectF CompactToggle::switchRect() const
{
    return QRectF(width() - switchWidth, (height() - switchHeight) / 2.0, switchWidth, switchHeight);
}

void CompactToggle::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QRectF track = switchRect();
    painter.setPen(resolve(KorvanelTextStyle::primary, environment));
    painter.setFont(font());
    // A row narrower than 54 would give the text a negative width, hence the clamp at 0.
    const QRectF textArea(0, 0, std::max(0.0, track.left() - minimumGap), height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, int(textArea.width())));

    // The off fill is resolved from a copy of the environment without its palette, so the window's
    // palette reaches the label but not the switched-off track.
    KorvanelEnvironment system = environment;
    system.korvanelPalette.reset();
    QColor off = resolve(KorvanelTextStyle::secondary, system);
    off.setAlphaF(off.alphaF() * 0.28f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixed(off, color(), m_position));
    painter.drawRoundedRect(track, switchHeight / 2, switchHeight / 2);

    const qreal inset = (switchHeight - knobSide) / 2;
    // Travel is 42 - 22 = 20 and the inset 2, so the knob's left edge runs from 2 to 22 and ends 2
    // short of the right end: 22 + 18 + 2 = 42.
    const qreal travel = switchWidth - switchHeight;
    const QRectF knob(track.left() + inset + travel * m_position, track.top() + inset, knobSide, knobSide);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

void CompactToggle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Verbatim text does not depend on the language and stays as set.
        if (m_label.localized)
            setText(m_label.shown());
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace korvanel
