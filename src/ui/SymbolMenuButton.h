#pragma once
// A borderless button that opens a menu: a row of symbols in the accent
// colour (unless given one) and nothing else, with no frame or background in
// any state (resting, hovered, pressed, after its menu closed). A click,
// Space or Return opens the menu below it; the keyboard focus shows the
// shared focus ring.

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <optional>

class QMenu;

namespace korvanel {

class SymbolMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Symbol {
        QString name;
        qreal pixelSize;      // see KorvanelSymbol::pixelSizeFor
        qreal frameWidth = 0; // the width the symbol is centred in; 0: its own size
    };

    SymbolMenuButton(QList<Symbol> symbols, qreal spacing, QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    QList<Symbol> symbols() const { return m_symbols; }

    // Colour of the symbols; without one, the window's accent.
    void setColor(std::optional<QColor> color);
    QColor color() const;

    // Opens the menu below the button.
    void popUp();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<Symbol> m_symbols;
    qreal m_spacing;
    std::optional<QColor> m_color;
    QMenu* m_menu;
};

} // namespace korvanel
