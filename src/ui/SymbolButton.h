#pragma once
// A plain button that shows one symbol and nothing else (the clear button of
// a search field, the eye of a token field). Its accessible name is given,
// since there is no text to read.

#include "ui/InterfaceText.h"
#include "ui/KorvanelStyles.h"

#include <QAbstractButton>

#include <optional>

namespace korvanel {

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    // Colours a symbol can take from the window's appearance.
    enum class Tint { accent, primary, secondary, tertiary };

    explicit SymbolButton(const QString& symbolName = QString(), const InterfaceText& accessibleName = {},
                          QWidget* parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString& symbolName);
    void setAccessibleText(const InterfaceText& name);
    void setTint(Tint tint);
    // A fixed colour in place of the tint (an invalid colour removes it).
    void setColor(const QColor& color);
    QColor color() const;
    void setSymbolPixelSize(qreal pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    InterfaceText m_accessibleName;
    Tint m_tint = Tint::accent;
    QColor m_color;
    qreal m_pixelSize;
};

} // namespace korvanel
