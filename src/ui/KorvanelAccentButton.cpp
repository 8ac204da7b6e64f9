/*
 * Paints a filled button whose colour lies between a resting and a pressed style, by a progress
 * value from 0 to 1. Press and release start an animation that moves this value, and each of its
 * steps asks for a repaint. Painting computes the fill, takes a kept picture at either end of the
 * animation or draws the shape directly in between, and then lays symbol and text on top. The
 * derived buttons settle size, font and colour, and leave painting and press handling to the base.
 */
#include "ui/KorvanelAccentButton.h"

#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QPainter>

namespace korvanel {

namespace {

constexpr int symbolGap = 7;

QColor mixed(const QColor& from, const QColor& to, qreal t)
{
    // The end colours are returned untouched, without a trip through floats, so a resting button
    // has exactly the colour of its style. That colour is also part of the key its picture is kept
    // under.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

} // namespace

KorvanelAccentButton::KorvanelAccentButton(const InterfaceText& title, QWidget* parent) : QAbstractButton(parent), m_title(title)
{
    setText(m_title.shown());
    setCursor(Qt::PointingHandCursor);
    KorvanelFocusRing::attach(this, cornerRadius);
    m_animation.setDuration(pressAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressed = value.toReal();
        update();
    });
    // Both signals also come when the pointer leaves a held button and enters it again, so the
    // fill follows whether letting go would click.
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

void KorvanelAccentButton::setTitle(const InterfaceText& title)
{
    m_title = title;
    setText(m_title.shown());
    updateGeometry();
    update();
}

void KorvanelAccentButton::setSymbolName(const QString& symbolName)
{
    m_symbol = symbolName;
    updateGeometry();
    update();
}

void KorvanelAccentButton::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor KorvanelAccentButton::color() const
{
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

QColor KorvanelAccentButton::fillColor() const
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    const QColor base = color();
    // Both styles are resolved on each call, so a new accent or environment shows at the next
    // paint without any notice to the button.
    return mixed(KorvanelButtonBackgroundStyle{base, false}.resolve(environment),
                 KorvanelButtonBackgroundStyle{base, true}.resolve(environment), m_pressed);
}

void KorvanelAccentButton::animatePress(bool down)
{
    // The animation starts from the progress reached so far: a release at 0.4 runs from 0.4 back
    // to 0 and does not jump to 1 first. It takes the full duration however short the way.
    m_animation.stop();
    m_animation.setStartValue(m_pressed);
    m_animation.setEndValue(down ? 1.0 : 0.0);
    m_animation.start();
}

int KorvanelAccentButton::labelWidth() const
{
    const QFontMetrics metrics(font());
    // The gap counts only when both symbol and text are present. This sum must match the steps x
    // takes in paintEvent, or the label would sit off centre.
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += int(KorvanelSymbol::pixelSizeFor(13)) + (text().isEmpty() ? 0 : symbolGap);
    return width;
}

void KorvanelAccentButton::paintFill(QPainter& painter, const QColor& fill, qreal opacity) const
{
    // The lowered opacity of a disabled button must not reach the label, which is drawn later with
    // the same painter, so the state is saved and restored around the fill.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    KorvanelStyles::paintInBands(painter, QRectF(rect()),
                                 [&] { painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius); });
    painter.restore();
}

const QPixmap& KorvanelAccentButton::fillPicture(const QColor& fill, qreal opacity)
{
    // Colour and opacity make up the look, while size and pixel ratio are passed beside it.
    // Whatever else comes to change the shape has to enter the key as well, or an outdated picture
    // could be shown.
    return m_fills.picture(FillLook{fill.rgba(), opacity}, size(), devicePixelRatioF(),
                           [&](QPainter& painter) { paintFill(painter, fill, opacity); });
}

void KorvanelAccentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = fillColor();
    // The resting looks (enabled, disabled, held down) are drawn from a
    // picture made once: a repaint of the button, as on every change of a
    // screen around it, blends it instead of filling the rounded shape again.
    // The frames of the press animation in between are drawn directly.
    const bool resting = m_pressed <= 0 || m_pressed >= 1;
    if (resting && drawsOnWholeDevicePixels(painter, devicePixelRatioF()))
        painter.drawPixmap(QPointF(0, 0), fillPicture(fill, fillOpacity()));
    else
        paintFill(painter, fill, fillOpacity());

    const QColor label(Qt::white);
    // A label of 80 in a button of 120 starts at x = 20. One wider than the button is cut to the
    // button's width, so x becomes 0 and the text is elided on the right instead of running out on
    // both sides.
    const int width = std::min(labelWidth(), this->width());
    qreal x = (this->width() - width) / 2.0;
    if (!m_symbol.isEmpty()) {
        const qreal side = KorvanelSymbol::pixelSizeFor(13);
        KorvanelSymbol::paint(painter, QRectF(x, (height() - side) / 2.0, side, side), m_symbol, label, side);
        x += side + (text().isEmpty() ? 0 : symbolGap);
    }
    if (!text().isEmpty()) {
        painter.setPen(label);
        painter.setFont(font());
        // The area reaches to the button's right edge, not just to the end of the label, so
        // rounding cannot elide a text that fits.
        const QRectF area(x, 0, std::max(0.0, this->width() - x), height());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(area.width())));
    }
}

void KorvanelAccentButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_title.localized) {
        setText(m_title.shown());
        updateGeometry();
    }
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Disabling drops the pressed look at once instead of fading it, so a button disabled
        // while held down does not stay dark. It comes before the base class handles the event, so
        // a release sent from there starts at 0.
        m_animation.stop();
        m_pressed = 0;
    }
    QAbstractButton::changeEvent(event);
}

SettingsPrimaryButton::SettingsPrimaryButton(const InterfaceText& title, std::optional<QColor> color, int height, QWidget* parent)
    : KorvanelAccentButton(title, parent)
    , m_height(height)
{
    setColor(color);
    // labelWidth measures with the widget's font, so this font also decides the width in sizeHint.
    setFont(KorvanelStyles::font(KorvanelFont::body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsPrimaryButton::sizeHint() const
{
    // A label 100 wide gives a button of 128.
    return QSize(labelWidth() + 2 * 14, m_height);
}

LookupHeaderButton::LookupHeaderButton(const InterfaceText& title, std::optional<QColor> color, std::optional<int> buttonWidth,
                                       int buttonHeight, QWidget* parent)
    : KorvanelAccentButton(title, parent)
    , m_width(buttonWidth)
    , m_height(buttonHeight)
{
    setColor(color);
    // A given width is fixed outright. Without one the button expands, and the layout decides how
    // wide it gets.
    if (m_width) {
        setFixedWidth(*m_width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setFixedHeight(m_height);
}

QSize LookupHeaderButton::sizeHint() const
{
    return QSize(m_width.value_or(labelWidth() + 2 * 10), m_height);
}

QSize LookupHeaderButton::minimumSizeHint() const
{
    // With no given width the minimum is 0, so a narrow layout may squeeze the button below its
    // label, which paintEvent then elides.
    return QSize(m_width.value_or(0), m_height);
}

} // namespace korvanel
