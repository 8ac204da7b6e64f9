#pragma once
// Sheets: panels shown over a window's content inside the window itself (a
// window-modal dialog would swallow the click that closes a sheet). While a
// sheet is shown, the window beneath takes no clicks. A sheet that dismisses
// on outside clicks closes on a left click into the window beneath it (or
// into the sheet it is shown on); that click is consumed, so nothing under
// the pointer is pressed. Clicks inside the sheet reach its controls; right
// and other clicks never close it. Only the top sheet of a stack closes.
// The keyboard focus moves into a sheet when it comes and, when it closes,
// back to the control that had it (or the nearest part around that control).
// Tab and Shift+Tab go round the sheet's own controls: the controls the
// sheet covers are out of reach, as they are for the mouse.
// Escape runs the sheet's escape action (if it has one) wherever the focus
// is in the window: the sheet covers the window, so a focus left behind it
// (by a control inside that was disabled) does not keep Escape from it. Only
// the top sheet of a stack answers.

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QShortcut;

namespace korvanel {

class SheetScrim;

class KorvanelSheet : public QWidget {
    Q_OBJECT
public:
    // `content` (optional) becomes the sheet's one child, filling it.
    explicit KorvanelSheet(QWidget* content = nullptr, QWidget* parent = nullptr);
    ~KorvanelSheet() override;

    // Shows the sheet over `surface`: a window, or a sheet shown in one. The
    // sheet becomes a child of that window. A surface that already shows a
    // sheet gets the new one on top of that sheet's stack.
    void present(QWidget* surface);
    // Closes the sheet, and first every sheet shown on it; emits dismissed().
    void dismiss();
    bool isPresented() const { return m_presented; }

    // Closes on a left click outside the sheet into the window or sheet beneath.
    void setDismissOnOutsideClick(bool enabled) { m_dismissOnOutsideClick = enabled; }
    bool dismissesOnOutsideClick() const { return m_dismissOnOutsideClick; }

    // What Escape does while the sheet is the top one (a close button's
    // click, which does nothing while the sheet is busy); none ignores it.
    void setEscapeAction(std::function<void()> action);
    bool answersEscape() const;

    QWidget* content() const { return m_content; }
    // The window or sheet this sheet is shown on (none while not shown).
    QWidget* sheetParent() const { return m_sheetParent; }
    // The sheet shown on this one, if any.
    KorvanelSheet* attachedSheet() const { return attachedSheet(this); }
    // The sheet shown directly on `surface` (a window or a sheet), if any.
    static KorvanelSheet* attachedSheet(const QWidget* surface);

    QSize sizeHint() const override;

    // The room a sheet has in `window`: the window less a margin on every
    // side. A sheet is centred in its window and never larger than this (its
    // content scrolls inside instead); it takes its size hint's width, and
    // its height for that width, when they fit.
    static QSize room(const QWidget* window);
    static constexpr int windowMargin = 24;

Q_SIGNALS:
    // After the sheet closed, however it was closed.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SheetScrim;
    void place();
    void outsideLeftClick(const QPointF& globalPoint);
    void rememberOpener(const QWidget* window);
    void returnFocus();
    // Escape holds for the top sheet only: two shortcuts of one key in a
    // window would silence each other.
    void refreshEscape();

    QWidget* m_content;
    QPointer<QWidget> m_sheetParent;
    QPointer<QWidget> m_window;
    QPointer<SheetScrim> m_scrim;
    bool m_presented = false;
    bool m_dismissOnOutsideClick = false;
    bool m_monitoring = false;
    quint64 m_order = 0;
    // The control that had the focus when the sheet came, and the parts
    // around it: closing gives the focus back there.
    QPointer<QWidget> m_opener;
    QList<QPointer<QWidget>> m_openerSurroundings;
    bool m_openedFromKeyboard = false;
    std::function<void()> m_escapeAction;
    QShortcut* m_escape = nullptr;
};

// Whether a left click at `globalPoint` into `clickedSurface` (the window or
// sheet under the pointer) closes `sheet`: only when the sheet is shown, has
// no sheet of its own, is the sheet its parent shows, the point is outside
// it, the clicked surface is its parent or reached from it through the
// parents of sheets, and the point lies in that surface's content.
class SheetOutsideClickPolicy {
public:
    static bool shouldDismiss(const KorvanelSheet* sheet, const QWidget* clickedSurface, const QPointF& globalPoint);
};

} // namespace korvanel
