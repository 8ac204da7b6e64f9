/*
 * Shows content as a panel over a dimmed window and lets panels stack. present() makes the sheet
 * and its scrim children of the window, while m_sheetParent records which surface the sheet stands
 * on; attachedSheet() follows that link upwards. Only a sheet with nothing on top answers Escape
 * or an outside click, and dismiss() first closes whatever stands above. Focus moves in on
 * present() and back to the opener on dismiss(), and place() refits the sheet when the window or
 * the content changes size.
 */
#include "ui/KorvanelSheet.h"

#include "ui/KeyboardFocus.h"
#include "ui/KorvanelStyles.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace korvanel {

namespace {

constexpr qreal sheetCornerRadius = 12;

quint64 nextOrder()
{
    // Grows with each presentation, so among sheets on one surface the highest number is the
    // latest.
    static quint64 order = 0;
    return ++order;
}

QRectF globalFrame(const QWidget* widget)
{
    return QRectF(widget->mapToGlobal(QPointF(0, 0)), QSizeF(widget->size()));
}

// Containment with the minimum edges inside and the maximum edges outside.
bool frameContains(const QRectF& frame, const QPointF& point)
{
    // QRectF::contains would also accept the far edges. Here a frame from 100 with width 50 holds
    // 100 but not 150, so adjoining frames never share a point.
    return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top()
        && point.y() < frame.top() + frame.height();
}

} // namespace

// Covers the window beneath a sheet: takes every click meant for it, and
// hands left presses to the sheet's outside-click rule.
class SheetScrim : public QWidget {
public:
    explicit SheetScrim(KorvanelSheet* sheet, QWidget* window) : QWidget(window), m_sheet(sheet)
    {
        // Keeps mouse events the scrim does not accept from passing on to the window, its parent.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_sheet)
            m_sheet->outsideLeftClick(event->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 38));
    }

private:
    // The window owns the scrim, not the sheet, so this pointer must clear itself when the sheet
    // goes.
    QPointer<KorvanelSheet> m_sheet;
};

KorvanelSheet::KorvanelSheet(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window decides the sheet's size (place()): the content's minimum
    // never pushes the sheet past the window's edge.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (content)
        layout->addWidget(content);
    // An explicit hide keeps the sheet from appearing when its parent is shown; only present()
    // shows it.
    hide();
}

KorvanelSheet::~KorvanelSheet()
{
    // The scrim is a child of the window: it goes with this sheet, or has
    // already gone with the window.
    delete m_scrim;
}

KorvanelSheet* KorvanelSheet::attachedSheet(const QWidget* surface)
{
    if (!surface)
        return nullptr;
    const QWidget* window = surface->window();
    KorvanelSheet* top = nullptr;
    // Stacked sheets are siblings too, as present() makes each a direct child of the window;
    // m_sheetParent alone tells what a sheet stands on.
    for (auto* sheet : window->findChildren<KorvanelSheet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sheet->m_presented && sheet->m_sheetParent == surface && (!top || sheet->m_order > top->m_order))
            top = sheet;
    }
    return top;
}

void KorvanelSheet::present(QWidget* surface)
{
    if (!surface || m_presented)
        return;
    // Climbs to the top of the stack: if the window carries A and A carries B, a sheet presented
    // on the window stands on B.
    while (KorvanelSheet* shown = attachedSheet(surface))
        surface = shown;
    QWidget* window = surface->window();
    if (m_window && m_window != window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_sheetParent = surface;
    m_order = nextOrder();
    if (parentWidget() != window)
        setParent(window);
    // The scrim is kept from an earlier presentation unless the window is another one.
    if (!m_scrim || m_scrim->parentWidget() != window) {
        delete m_scrim;
        m_scrim = new SheetScrim(this, window);
    }
    window->installEventFilter(this);
    // Must come before the focus moves into the sheet, or the opener would be lost.
    rememberOpener(window);
    // Set before the Escape refresh, which reads it. The sheet below then finds this one above it
    // and gives up Escape; two enabled shortcuts on one key in a window would be ambiguous to Qt,
    // and neither would fire.
    m_presented = true;
    m_monitoring = true;
    refreshEscape();
    if (auto* below = qobject_cast<KorvanelSheet*>(surface))
        below->refreshEscape();
    place();
    // The scrim is raised first and the sheet after it; the other way round the scrim would cover
    // the sheet and take its clicks.
    m_scrim->show();
    m_scrim->raise();
    show();
    raise();
    // The keyboard focus moves into the sheet, to its first focusable control.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

bool KorvanelSheet::focusNextPrevChild(bool next)
{
    if (!m_presented)
        return QWidget::focusNextPrevChild(next);
    // The sheet's tab stops in the window's focus chain, which keeps the
    // order its controls were given.
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // A control that hands its focus to a proxy is skipped, so the pair does not count as two
        // stops.
        if (isAncestorOf(w) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    }
    if (stops.isEmpty())
        return false;
    QWidget* focused = QApplication::focusWidget();
    const qsizetype at = stops.indexOf(focused);
    // Wraps at both ends, so Tab stays in the sheet. With 3 stops, back from 0 gives (0 + 2) % 3 =
    // 2 and forward from 2 gives 0. Focus outside the stops enters at the first or, going back,
    // the last.
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void KorvanelSheet::dismiss()
{
    if (!m_presented)
        return;
    // Each pass closes the sheet directly above, which first closes its own, so the stack comes
    // down from the top.
    while (KorvanelSheet* above = attachedSheet())
        above->dismiss();
    m_presented = false;
    m_monitoring = false;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_scrim)
        m_scrim->hide();
    returnFocus();
    hide();
    // Read before m_sheetParent is cleared. The sheet below can answer Escape again because
    // m_presented is already false here.
    const QPointer<KorvanelSheet> below = qobject_cast<KorvanelSheet*>(m_sheetParent.data());
    m_sheetParent = nullptr;
    refreshEscape();
    if (below)
        below->refreshEscape();
    // Comes last, so a handler finds the sheet closed and the Escape shortcuts up to date.
    Q_EMIT dismissed();
}

void KorvanelSheet::rememberOpener(const QWidget* window)
{
    m_opener = nullptr;
    m_openerSurroundings.clear();
    QWidget* focused = QApplication::focusWidget();
    // Focus in another window or already inside this sheet gives no opener to return to.
    if (!focused || focused->window() != window || isAncestorOf(focused))
        return;
    m_opener = focused;
    m_openedFromKeyboard = KeyboardFocus::showsKeyboardFocus(focused);
    // Runs from the nearest parent outwards and stops short of the window; returnFocus() relies on
    // this order.
    for (QWidget* around = focused->parentWidget(); around && !around->isWindow(); around = around->parentWidget())
        m_openerSurroundings.append(around);
}

void KorvanelSheet::returnFocus()
{
    // Only the focus the sheet holds goes back; it goes before the sheet
    // hides, so it never passes through the window's other controls.
    const QWidget* focused = QApplication::focusWidget();
    // With no focused widget at all, the focus is still given back.
    if (focused && !isAncestorOf(focused))
        return;
    // Passes on how the opener held the focus, so one used with the mouse does not come back as if
    // reached by keyboard.
    const Qt::FocusReason reason = m_openedFromKeyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason;
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled()) {
        m_opener->setFocus(reason);
        return;
    }
    // The opener went (a card redrawn, a button hidden): the first control
    // of the nearest part around it that is still shown, never the window's.
    for (const QPointer<QWidget>& around : std::as_const(m_openerSurroundings)) {
        if (around && around->isVisible() && KeyboardFocus::focusFirstTabStop(around, reason))
            return;
    }
}

void KorvanelSheet::setEscapeAction(std::function<void()> action)
{
    m_escapeAction = std::move(action);
    // The shortcut is made once; later calls only swap the action, and an empty action disables
    // it.
    if (!m_escape) {
        m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        m_escape->setContext(Qt::WindowShortcut);
        connect(m_escape, &QShortcut::activated, this, [this] {
            if (answersEscape())
                m_escapeAction();
        });
    }
    refreshEscape();
}

bool KorvanelSheet::answersEscape() const
{
    return m_escapeAction && m_presented && !attachedSheet();
}

void KorvanelSheet::refreshEscape()
{
    if (m_escape)
        m_escape->setEnabled(answersEscape());
}

QSize KorvanelSheet::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize(420, 240);
}

QSize KorvanelSheet::room(const QWidget* window)
{
    if (!window)
        return {};
    const QSize area = window->size();
    // A small window keeps a smaller margin rather than a tiny sheet.
    const int margin = std::min(windowMargin, std::min(area.width(), area.height()) / 16);
    // At least 1 × 1, because place() uses this as the upper bound of std::clamp, which must not
    // fall below the lower bound of 1.
    return (area - QSize(2 * margin, 2 * margin)).expandedTo(QSize(1, 1));
}

void KorvanelSheet::place()
{
    if (!m_window)
        return;
    const QRect area = m_window->rect();
    if (m_scrim)
        m_scrim->setGeometry(area);
    const QSize available = room(m_window);
    // A content of fixed size says so in its minimum, not its hint.
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    const int width = std::clamp(wanted.width(), 1, available.width());
    // Asked for the clamped width, since content squeezed narrower may need more height.
    const int height = std::clamp(hasHeightForWidth() ? heightForWidth(width) : wanted.height(), 1, available.height());
    setGeometry(QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height));
}

bool KorvanelSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    // The resize is only observed, so the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}

bool KorvanelSheet::event(QEvent* event)
{
    // Sent when the layout's size needs change. A sheet not presented can wait, as present()
    // places it anyway.
    if (event->type() == QEvent::LayoutRequest && m_presented)
        place();
    return QWidget::event(event);
}

void KorvanelSheet::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(separatorColor(environment), 1));
    painter.setBrush(KorvanelCanvasStyle{}.resolve(environment));
    // A pen 1 wide is centred on its path, so the half-point inset keeps the outline inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), sheetCornerRadius, sheetCornerRadius);
}

void KorvanelSheet::outsideLeftClick(const QPointF& globalPoint)
{
    if (!m_dismissOnOutsideClick || !m_monitoring)
        return;
    // The surface under the pointer: the nearest sheet beneath this one that
    // holds the point, else the window.
    QWidget* clicked = nullptr;
    // Walks down the stack until a sheet holds the point or a surface that is not a sheet ends the
    // search.
    for (QWidget* surface = m_sheetParent; surface;) {
        auto* sheet = qobject_cast<KorvanelSheet*>(surface);
        if (!sheet) {
            clicked = surface;
            break;
        }
        if (sheet->isVisible() && frameContains(globalFrame(sheet), globalPoint)) {
            clicked = sheet;
            break;
        }
        surface = sheet->m_sheetParent;
    }
    if (!SheetOutsideClickPolicy::shouldDismiss(this, clicked, globalPoint))
        return;
    m_monitoring = false;
    dismiss();
}

bool SheetOutsideClickPolicy::shouldDismiss(const KorvanelSheet* sheet, const QWidget* clickedSurface, const QPointF& globalPoint)
{
    if (!sheet || !sheet->isPresented() || !sheet->isVisible())
        return false;
    // A sheet that carries another leaves the click to the one above.
    if (sheet->attachedSheet())
        return false;
    const QWidget* parent = sheet->sheetParent();
    if (!parent)
        return false;
    if (KorvanelSheet::attachedSheet(parent) != sheet)
        return false;
    if (frameContains(globalFrame(sheet), globalPoint))
        return false;
    // The clicked surface must be the parent or lie further down the same stack; null or an
    // unrelated widget never dismisses.
    bool reached = false;
    for (const QWidget* surface = parent; surface;) {
        if (surface == clickedSurface) {
            reached = true;
            break;
        }
        const auto* below = qobject_cast<const KorvanelSheet*>(surface);
        surface = below ? below->sheetParent() : nullptr;
    }
    if (!reached || !clickedSurface)
        return false;
    // The point must also lie inside that surface, so a press beyond the window's frame leaves the
    // sheet open.
    return frameContains(globalFrame(clickedSurface), globalPoint);
}

} // namespace korvanel
