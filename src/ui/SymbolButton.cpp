/*
 * Paints one symbol as a button and keeps its tint, size and accessible name. The colour is not
 * stored resolved: each paint works it out through color() from the fixed colour, or else from the
 * tint and the environment, so the colour setters just store a value and ask for a repaint. A new
 * pixel size also notifies the layout, because the size hint follows from it.
 */
#include "ui/SymbolButton.h"

#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace korvanel {

SymbolButton::SymbolButton(const QString& symbolName, const InterfaceText& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
    , m_accessibleName(accessibleName)
    , m_pixelSize(KorvanelSymbol::pixelSizeFor(13))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not move the focus, so clearing a search field with
    // the mouse leaves the cursor in the field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    KorvanelFocusRing::attach(this, 4);
    setAccessibleName(m_accessibleName.shown());
}

void SymbolButton::setSymbolName(const QString& symbolName)
{
    m_symbol = symbolName;
    update();
}

void SymbolButton::setAccessibleText(const InterfaceText& name)
{
    m_accessibleName = name;
    setAccessibleName(m_accessibleName.shown());
}

void SymbolButton::setTint(Tint tint)
{
    m_tint = tint;
    update();
}

void SymbolButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QColor SymbolButton::color() const
{
    // A default QColor is invalid, so the tint decides until a valid colour is set.
    if (m_color.isValid())
        return m_color;
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    switch (m_tint) {
    case Tint::accent: return environment.korvanelAccent;
    case Tint::primary: return resolve(KorvanelTextStyle::primary, environment);
    case Tint::secondary: return resolve(KorvanelTextStyle::secondary, environment);
    case Tint::tertiary: return tertiaryColor(environment);
    }
    // The switch names each tint, so just a value outside the enum gets here.
    return environment.korvanelAccent;
}

void SymbolButton::setSymbolPixelSize(qreal pixelSize)
{
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const
{
    // Rounded up so that a fractional size fits: 16.25 gives a side of 17.
    const int side = int(std::ceil(m_pixelSize));
    return QSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    KorvanelSymbol::paint(painter, QRectF(rect()), m_symbol, color(), m_pixelSize);
}

void SymbolButton::changeEvent(QEvent* event)
{
    // A name that is not localized stays the same in each language.
    if (event->type() == QEvent::LanguageChange && m_accessibleName.localized)
        setAccessibleName(m_accessibleName.shown());
    QAbstractButton::changeEvent(event);
}

} // namespace korvanel
