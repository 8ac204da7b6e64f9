#pragma once
// The frame of every input field: the content on the canvas colour in a
// rounded rectangle, with a 2-point accent ring while the focus is inside it,
// else a 1-point muted line (when `showsBorder`), else no line. The ring
// fades in and out over 0.18 s.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace korvanel {

class SettingsInputSurface : public QWidget {
    Q_OBJECT
public:
    // Takes `content` (a field or a row around one) as its child; its line
    // edits lose their own frame and background.
    explicit SettingsInputSurface(QWidget* content, bool showsBorder = true, QWidget* parent = nullptr);
    ~SettingsInputSurface() override;

    QWidget* content() const { return m_content; }
    // Whether the keyboard focus is in the content.
    bool isFocused() const { return m_focused; }
    bool showsBorder() const { return m_showsBorder; }
    void setShowsBorder(bool showsBorder);
    // The ring colour; without one, the window's accent.
    void setAccent(std::optional<QColor> accent);
    QColor accent() const;

    // The line drawn once the focus animation has settled: the accent ring
    // while focused, else the muted border when shown, else none (invalid).
    QColor restingLineColor() const;
    qreal restingLineWidth() const;

    static constexpr int focusAnimationMs = 180;
    static constexpr qreal cornerRadius = 9;
    static constexpr int minimumHeight = 38;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void focusMoved(QWidget* now);
    QColor borderColor() const;

    QWidget* m_content;
    bool m_showsBorder;
    bool m_focused = false;
    std::optional<QColor> m_accent;
    qreal m_focus = 0;
    QVariantAnimation m_animation;
    QMetaObject::Connection m_focusConnection;
};

} // namespace korvanel
