#pragma once
// A button filled with a colour (the window's accent unless given one) in a
// rounded rectangle, with a white label of an optional symbol and a text.
// Pressed, the fill darkens over 0.16 s; disabled, the fill is drawn at 0.45
// opacity and the label stays white. The base of SettingsPrimaryButton and
// LookupHeaderButton.

#include "ui/InterfaceText.h"
#include "ui/RecentPictures.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QVariantAnimation>

#include <optional>

namespace korvanel {

class KorvanelAccentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KorvanelAccentButton(const InterfaceText& title = {}, QWidget* parent = nullptr);

    InterfaceText title() const { return m_title; }
    void setTitle(const InterfaceText& title);
    // A symbol drawn before the title, 7 points apart; empty for none.
    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString& symbolName);

    // The colour the button is filled with; without one, the window's accent.
    void setColor(std::optional<QColor> color);
    QColor color() const;
    // The fill drawn now: the background style of `color()` in the pressed
    // state as far as the press animation has come.
    QColor fillColor() const;
    // The opacity of the fill: 1 while enabled, 0.45 while disabled.
    qreal fillOpacity() const { return isEnabled() ? 1.0 : 0.45; }

    static constexpr int pressAnimationMs = 160;
    static constexpr qreal cornerRadius = 9;

protected:
    // Width of the label: symbol, gap and text.
    int labelWidth() const;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The rounded fill of one look, drawn once; a button keeps its enabled
    // and its disabled look.
    struct FillLook {
        QRgb color = 0;
        qreal opacity = 0;
        bool operator==(const FillLook&) const = default;
    };

    void animatePress(bool down);
    void paintFill(QPainter& painter, const QColor& fill, qreal opacity) const;
    const QPixmap& fillPicture(const QColor& fill, qreal opacity);

    InterfaceText m_title;
    QString m_symbol;
    std::optional<QColor> m_color;
    qreal m_pressed = 0;
    QVariantAnimation m_animation;
    RecentPictures<FillLook> m_fills;
};

// The application's main button style: body text, exactly `height` high,
// 14 points of margin left and right, as wide as its label.
class SettingsPrimaryButton : public KorvanelAccentButton {
    Q_OBJECT
public:
    explicit SettingsPrimaryButton(const InterfaceText& title = {}, std::optional<QColor> color = std::nullopt, int height = 36,
                                   QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_height;
};

// The button of headers and actions in cards: the caller's text size,
// `buttonHeight` high, `buttonWidth` wide or, without one, the full width.
class LookupHeaderButton : public KorvanelAccentButton {
    Q_OBJECT
public:
    explicit LookupHeaderButton(const InterfaceText& title = {}, std::optional<QColor> color = std::nullopt,
                                std::optional<int> buttonWidth = std::nullopt, int buttonHeight = 30, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    std::optional<int> m_width;
    int m_height;
};

} // namespace korvanel
