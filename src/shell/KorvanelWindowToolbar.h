#pragma once
// The window's toolbar: one item, the application's name "Korvanel" at the
// leading edge (15 points, semibold, indented by 12 points; white in the dark
// scheme, else the label colour). It stands on the palette's surface colour
// while a palette is active, like the sidebar below it, and on the system's
// window colour otherwise. It cannot be moved, floated or hidden.

#include <QToolBar>

namespace korvanel {

class KorvanelLabel;

class KorvanelWindowToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit KorvanelWindowToolbar(QWidget* parent = nullptr);

    KorvanelLabel* titleLabel() const { return m_title; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshEnvironment();

    KorvanelLabel* m_title;
};

} // namespace korvanel
