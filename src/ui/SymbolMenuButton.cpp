/*
 * Shows a row of symbols as one button and opens the menu it owns. Clicks come through the clicked
 * signal and Return through keyPressEvent, and both end in popUp. The size hint and the painting
 * measure the symbols by the same widths and spacing, so the row fits the room it asked for. The
 * menu is created empty; callers fill it through menu().
 */
#include "ui/SymbolMenuButton.h"

#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelSymbol.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace korvanel {

namespace {
qreal widthOf(const SymbolMenuButton::Symbol& symbol)
{
    return symbol.frameWidth > 0 ? symbol.frameWidth : symbol.pixelSize;
}
} // namespace

SymbolMenuButton::SymbolMenuButton(QList<Symbol> symbols, qreal spacing, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbols(std::move(symbols))
    , m_spacing(spacing)
    , m_menu(new QMenu(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &SymbolMenuButton::popUp);
    KorvanelFocusRing::attach(this, 6);
}

void SymbolMenuButton::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor SymbolMenuButton::color() const
{
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

void SymbolMenuButton::popUp()
{
    // popup returns at once instead of waiting for a choice. The menu opens at the button's lower
    // left corner.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize SymbolMenuButton::sizeHint() const
{
    qreal width = 0;
    qreal height = 0;
    for (const Symbol& symbol : m_symbols) {
        width += widthOf(symbol);
        height = std::max(height, symbol.pixelSize);
    }
    // There is one gap fewer than symbols; an empty list would otherwise subtract a gap.
    if (!m_symbols.isEmpty())
        width += m_spacing * qreal(m_symbols.size() - 1);
    // Adds 2 on each side: two symbols of 16 with a spacing of 3 give 35, so the hint is 39 by 20.
    return QSize(int(std::ceil(width)) + 4, int(std::ceil(height)) + 4);
}

void SymbolMenuButton::paintEvent(QPaintEvent*)
{
    // The symbols alone: no bevel, no hover or pressed panel.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = color();
    // Takes the margin off again to get the row's own width and centres it: at a width of 39 the
    // example row of 35 starts at 2.
    qreal x = (width() - (sizeHint().width() - 4)) / 2.0;
    for (const Symbol& symbol : m_symbols) {
        const qreal w = widthOf(symbol);
        const QRectF box(x, (height() - symbol.pixelSize) / 2.0, w, symbol.pixelSize);
        KorvanelSymbol::paint(painter, box, symbol.name, colour, symbol.pixelSize);
        x += w + m_spacing;
    }
}

void SymbolMenuButton::keyPressEvent(QKeyEvent* event)
{
    // Handled here and not passed on, so one press opens the menu once.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        popUp();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace korvanel
