/*
 * Shows the mining view in a floating window and keeps that window's frame in the top right corner
 * of the primary screen. The controller makes the window once and gives it a new view on every
 * show. Under X11 the window is marked for all desktops before it is mapped, and its border sizes
 * are read from a window property. Moves, resizes, exposure and changes of that property lead to
 * settle(), which corrects the position until the frame fits, the corrections run out or the user
 * drags the panel.
 */
#include "mining/MiningPanel.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "mining/MiningHUDView.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace korvanel {

namespace {

// Bounds the corrections after one show, so that a window manager insisting on another position
// cannot keep settle() and the move events going forever.
constexpr int maximumPlacements = 6;

// Waits for the server's answer. The 0 asks it to create a missing atom, so XCB_ATOM_NONE comes
// back only when the request fails. The reply belongs to the caller and is freed here.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Null when Qt runs on another platform than X11; the callers then skip their X11 work.
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

MiningPanel::MiningPanel(QWidget* parent) : QuitAwarePanel(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    if (x11Connection()) {
        m_frameExtentsAtom = internAtom(x11Connection(), "_NET_FRAME_EXTENTS");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    setWindowTitle(QStringLiteral("Korvanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the panel must not count as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(initialWidth, initialHeight);
}

MiningPanel::~MiningPanel()
{
    if (m_frameExtentsAtom != XCB_ATOM_NONE)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// No value means that the borders are not known yet, which settle() treats differently from known
// borders of zero.
std::optional<QMargins> MiningPanel::frameExtents() const
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || m_frameExtentsAtom == XCB_ATOM_NONE || !testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    std::optional<QMargins> extents;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, xcb_window_t(internalWinId()), m_frameExtentsAtom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr)) {
        // Four 32-bit values make 16 bytes. QMargins takes left, top, right, bottom, hence the
        // swapped indexes: 1, 1, 30, 1 in the property becomes a top border of 30 and 1 on the
        // other sides.
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3])); // left, right, top, bottom
        }
        std::free(reply);
    }
    return extents;
}

bool MiningPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The window manager announces the borders of its frame.
    if (eventType != "xcb_generic_event_t" || !testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only tells that another client sent the event, so it is masked off. The signal
    // is queued to let the handler move the window after this filter has returned.
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom == m_frameExtentsAtom && notify->window == xcb_window_t(internalWinId()))
            QMetaObject::invokeMethod(this, &MiningPanel::frameChanged, Qt::QueuedConnection);
    }
    // The event is only observed; Qt still has to process it.
    return false;
}

// Must run before the window is mapped: a window manager reads these properties when it starts
// managing a window, and later changes have to be requested by client messages. winId() creates
// the native window if there is none yet.
void MiningPanel::markStickyBeforeMapping()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t window = xcb_window_t(winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;
    // Qt adds its own states (above) to what the window holds when it maps it.
    bool present = false;
    // The property may still hold the atom from an earlier show; appending without looking would
    // add it again.
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
        for (int i = 0; i < count; ++i)
            present = present || atoms[i] == sticky;
        std::free(reply);
    }
    if (!present)
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb only buffers the requests; the flush sends them.
    xcb_flush(connection);
}

void MiningPanel::closeEvent(QCloseEvent* event)
{
    QuitAwarePanel::closeEvent(event);
    // The base class may refuse the close, and then the panel stays open and nothing is announced.
    if (event->isAccepted())
        Q_EMIT closed();
}

void MiningPanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the background (no control took it) moves the panel.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        // Tells the controller to stop its corrections, which would otherwise pull the panel back
        // to the corner.
        Q_EMIT dragStarted();
        event->accept();
        return;
    }
    QuitAwarePanel::mousePressEvent(event);
}

void MiningPanel::moveEvent(QMoveEvent* event)
{
    QuitAwarePanel::moveEvent(event);
    Q_EMIT frameChanged();
}

void MiningPanel::resizeEvent(QResizeEvent* event)
{
    QuitAwarePanel::resizeEvent(event);
    Q_EMIT frameChanged();
}

bool MiningPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The base class watches the native window once it exists.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        Q_EMIT frameChanged();
    return QuitAwarePanel::eventFilter(watched, event);
}

// ---- DesktopMiningPanelController ----

DesktopMiningPanelController::DesktopMiningPanelController(KorvanelModel& model, SettingsStore& settings)
    : m_model(model)
    , m_settings(settings)
{
}

std::unique_ptr<MiningPanelController> DesktopMiningPanelController::make(KorvanelModel& model)
{
    return std::make_unique<DesktopMiningPanelController>(model, SettingsStore::shared());
}

DesktopMiningPanelController::~DesktopMiningPanelController()
{
    // The window is made without a parent, so the controller has to delete it; the view goes with
    // it as its child.
    delete m_window;
}

// The top left corner of the frame, borders included. With an available area 1920 wide from x = 0
// and a frame 702 wide, x is 1218 less the inset.
QPoint DesktopMiningPanelController::framePosition(const QRect& available, const QSize& frameSize)
{
    return {available.x() + available.width() - frameSize.width() - screenInset, available.y() + screenInset};
}

void DesktopMiningPanelController::makeWindow()
{
    m_window = new MiningPanel;
    m_layout = new QVBoxLayout(m_window);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_system = new KorvanelSystemAppearance(m_window);
    m_appearance = new KorvanelAppearanceModifier(m_window, m_settings, *m_system);
    connect(m_window, &MiningPanel::closed, this, &DesktopMiningPanelController::windowWillClose);
    connect(m_window, &MiningPanel::frameChanged, this, &DesktopMiningPanelController::settle);
    connect(m_window, &MiningPanel::dragStarted, this, [this] { m_placementsLeft = 0; });
}

void DesktopMiningPanelController::show()
{
    if (!m_window)
        makeWindow();

    // New content on every show: the view's state starts afresh.
    if (m_view) {
        // Later: a show may come from inside the old view's own handling.
        m_view->hide();
        // The old view lives until control returns to the event loop, so it leaves the layout now
        // and does not share the space with the new one.
        m_layout->removeWidget(m_view);
        m_view->deleteLater();
    }
    m_view = new MiningHUDView(m_model, m_settings);
    m_layout->addWidget(m_view);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!m_window->isVisible())
        m_window->markStickyBeforeMapping();
    if (screen) {
        place();
        // Set after place(), so that move events raised by that first placement cannot use up the
        // new count.
        m_placementsLeft = maximumPlacements;
    }
    m_window->show();
    m_window->raise();
}

void DesktopMiningPanelController::place()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen || !m_window)
        return;
    // The window itself goes where its frame's borders put the frame.
    const QMargins borders = m_window->frameExtents().value_or(QMargins());
    // Unknown borders count as zero. With borders of 1 left, right and below and 30 above, a 700 ×
    // 720 window has a 702 × 751 frame, and the window goes 1 right of and 30 below the frame's
    // corner.
    const QSize frame = m_window->size().grownBy(borders);
    const QPoint corner = framePosition(screen->availableGeometry(), frame);
    m_window->setGeometry(QRect(corner + QPoint(borders.left(), borders.top()), m_window->size()));
}

void DesktopMiningPanelController::settle()
{
    // Until the frame sits in the corner: the borders the window manager
    // adds become known while it frames the window, and a frame placed
    // before that is off by them.
    if (m_placementsLeft <= 0 || !m_window || !m_window->isVisible())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const std::optional<QMargins> borders = m_window->frameExtents();
    const QSize frame = m_window->size().grownBy(borders.value_or(QMargins()));
    const QPoint corner = framePosition(screen->availableGeometry(), frame);
    // Without known borders the position is never taken as final, even if it matches, because the
    // frame may still grow.
    if (borders && m_window->geometry().topLeft() == corner + QPoint(borders->left(), borders->top())) {
        m_placementsLeft = 0;
        return;
    }
    // Counted down before place(), since its move event can call settle() again from inside that
    // call.
    --m_placementsLeft;
    place();
}

void DesktopMiningPanelController::windowWillClose()
{
    // Reached only through closed(), so replacing the view in show() does not report a close to
    // the model.
    m_model.miningPanelClosed();
}

} // namespace korvanel
