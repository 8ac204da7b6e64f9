#include "mining/X11OCRTextOverlay.h"

#include "mining/OCRTextOverlayView.h"
#include "mining/X11RawClickMonitor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace korvanel {

namespace {

xcb_connection_t* applicationConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The number of the X screen whose root holds `window`; -1 when unknown.
int xScreenNumberOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return -1;
    const xcb_window_t root = tree->root;
    std::free(tree);
    int number = 0;
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem > 0;
         xcb_screen_next(&roots), ++number) {
        if (roots.data->root == root)
            return number;
    }
    return -1;
}

// Half-open, as pixels are: a point on the right or bottom edge is outside.
bool holds(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

class X11OCRTextOverlay::LocalClickFilter final : public QObject {
public:
    explicit LocalClickFilter(X11OCRTextOverlay& owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every press reaches a window first and then its widget: the window
        // alone counts it.
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                m_owner.pressed(quint32(mouse->timestamp()), Watcher::local);
        }
        return false;
    }

private:
    X11OCRTextOverlay& m_owner;
};

X11OCRTextOverlay::X11OCRTextOverlay() : m_deferred(std::make_unique<QObject>()) {}

X11OCRTextOverlay::~X11OCRTextOverlay()
{
    hide();
}

QScreen* X11OCRTextOverlay::screenFor(const QList<OCROverlayToken>& tokens)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRectF frame = screen->geometry();
        for (const OCROverlayToken& token : tokens) {
            if (frame.intersects(token.rect))
                return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

bool X11OCRTextOverlay::hasCompositingManager(const QWindow& window)
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection || !window.handle())
        return false;
    const int screenNumber = xScreenNumberOf(connection, static_cast<xcb_window_t>(window.winId()));
    if (screenNumber < 0)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void X11OCRTextOverlay::show(QList<OCROverlayToken> tokens, SelectHandler onSelect)
{
    // A Wayland client can neither place a window nor see other clients'
    // clicks: the overlay needs X11 or XWayland.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QScreen* screen = screenFor(tokens);
    if (!screen)
        return;
    m_tokens = std::move(tokens);
    m_onSelect = std::move(onSelect);
    if (!m_panel)
        m_panel = std::make_unique<OCRTextOverlayView>();

    if (!m_mouseMonitor) {
        // The raw watcher sees every click, ours too; it selects from a task
        // of its own, which does nothing once the controller is gone.
        // A press of an earlier showing that is still waiting is dropped: its
        // pointer position would be read now, after the pointer moved on.
        const quint64 showing = m_showing;
        m_mouseMonitor = std::make_unique<X11RawClickMonitor>([this, showing](quint32 time) {
            QMetaObject::invokeMethod(
                m_deferred.get(),
                [this, time, showing] {
                    if (showing == m_showing)
                        pressed(time, Watcher::raw);
                },
                Qt::QueuedConnection);
        });
        if (!m_mouseMonitor->isActive())
            m_mouseMonitor.reset();
    }
    if (!m_localMonitorInstalled) {
        if (!m_localMouseMonitor)
            m_localMouseMonitor = std::make_unique<LocalClickFilter>(*this);
        QCoreApplication::instance()->installEventFilter(m_localMouseMonitor.get());
        m_localMonitorInstalled = true;
    }

    const QRectF frame = screen->geometry();
    if (m_panel->screen() != screen)
        m_panel->setScreen(screen);
    m_panel->setGeometry(frame.toRect());
    m_panel->create();
    m_panel->setContent(m_tokens, frame, !hasCompositingManager(*m_panel));
    // Shaped before it is mapped, so an unshaped window never flashes.
    m_panel->applyShape();
    m_panel->show();
    m_panel->raise();
}

void X11OCRTextOverlay::hide()
{
    if (m_panel)
        m_panel->hide();
    m_mouseMonitor.reset();
    if (m_localMonitorInstalled) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(m_localMouseMonitor.get());
        m_localMonitorInstalled = false;
    }
    m_tokens.clear();
    m_onSelect = nullptr;
    ++m_showing;
    m_pressCounts.clear();
}

void X11OCRTextOverlay::pressed(quint32 time, Watcher watcher)
{
    // Each watcher reports a press once; in our own windows both report it,
    // in either order. The n-th press of one time from one watcher is the
    // same click as the n-th from the other.
    auto count =
        std::find_if(m_pressCounts.begin(), m_pressCounts.end(), [time](const PressCount& each) { return each.time == time; });
    if (count == m_pressCounts.end()) {
        // The watchers lag behind each other by a few presses at most.
        constexpr qsizetype kept = 16;
        if (m_pressCounts.size() >= kept)
            m_pressCounts.removeFirst();
        m_pressCounts.append(PressCount{time, 0, 0});
        count = m_pressCounts.end() - 1;
    }
    int& mine = watcher == Watcher::raw ? count->raw : count->local;
    const int other = watcher == Watcher::raw ? count->local : count->raw;
    ++mine;
    if (mine <= other)
        return;
    if (const std::optional<QPointF> at = pointerPosition())
        selectToken(*at);
}

void X11OCRTextOverlay::selectToken(QPointF at)
{
    if (!m_panel || !m_panel->isVisible())
        return;
    for (const OCROverlayToken& token : std::as_const(m_tokens)) {
        if (!holds(token.rect, at))
            continue;
        // The handler may hide the overlay, which empties the list and itself.
        const SelectHandler handler = m_onSelect;
        const OCROverlayToken selected = token;
        if (handler)
            handler(selected);
        return;
    }
}

std::optional<QPointF> X11OCRTextOverlay::pointerPosition() const
{
    const QScreen* screen = m_panel ? m_panel->screen() : nullptr;
    if (!screen)
        return std::nullopt;
    xcb_connection_t* connection = applicationConnection();
    if (!connection || !m_panel->handle())
        return QPointF(QCursor::pos(screen));
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, static_cast<xcb_window_t>(m_panel->winId())), nullptr);
    if (!pointer)
        return std::nullopt;
    // On another X screen than the overlay's, the pointer is over none of its frames.
    const bool here = pointer->same_screen;
    const QPointF native(pointer->root_x, pointer->root_y);
    std::free(pointer);
    if (!here)
        return std::nullopt;
    // Qt keeps a screen's top-left corner in native coordinates and scales only its size.
    const QPointF topLeft = screen->geometry().topLeft();
    return topLeft + (native - topLeft) / screen->devicePixelRatio();
}

} // namespace korvanel
