#pragma once
// The keyboard focus ring of the shared controls: a ring in the accent
// colour that follows the control's rounded shape a little outside its
// edges, shown while the control has the focus from the keyboard (Tab, a
// shortcut, the window's first focus; not a click). A small transparent
// widget beside the control draws it, so it can stand outside the control's
// own area; it takes no clicks and no focus.

#include <QPointer>
#include <QWidget>

namespace korvanel {

class KorvanelFocusRing : public QWidget {
    Q_OBJECT
public:
    // Gives `control` the ring; `cornerRadius` is that of the control's own
    // shape (0 for a rectangle). The ring lives and dies with the control.
    static void attach(QWidget* control, qreal cornerRadius);
    // The ring of `control` while it is shown, else null.
    static KorvanelFocusRing* shownFor(const QWidget* control);

    QWidget* control() const { return m_control; }
    QColor color() const;

    // The ring stands `gap` points off the control's edge and is `lineWidth` wide.
    static constexpr qreal gap = 1;
    static constexpr qreal lineWidth = 2.5;
    static constexpr int outset = 4; // gap + line width, rounded up

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KorvanelFocusRing(QWidget* control, qreal cornerRadius);
    void follow();
    void showRing(bool shown);

    QPointer<QWidget> m_control;
    qreal m_cornerRadius;
    bool m_wanted = false;
};

} // namespace korvanel
