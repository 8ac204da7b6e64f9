#pragma once
// A toggle drawn as one row: its label, flexible space and a small switch.
// A click anywhere in the row flips it; the switch slides over 0.18 s. Its
// accessible value is "Включено" or "Выключено".

#include "ui/InterfaceText.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

#include <optional>

namespace korvanel {

class CompactToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompactToggle(const InterfaceText& label = {}, QWidget* parent = nullptr);

    InterfaceText label() const { return m_label; }
    void setLabel(const InterfaceText& label);
    // The fill of the switch while on; without one, the window's accent.
    void setColor(std::optional<QColor> color);
    QColor color() const;

    // "Включено" while on, "Выключено" while off, in the interface language.
    QString accessibleValueText() const;

    // The switch's position, 0 off … 1 on (moves during the animation).
    qreal knobPosition() const { return m_position; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int animationMs = 180;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF switchRect() const;

    InterfaceText m_label;
    std::optional<QColor> m_color;
    qreal m_position = 0;
    QVariantAnimation m_animation;
};

} // namespace korvanel
