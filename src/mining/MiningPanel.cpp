#include "mining/MiningPanel.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "mining/MiningHUDView.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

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

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

MiningPanel::MiningPanel(QWidget* parent) : QuitAwarePanel(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Korvanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(initialWidth, initialHeight);
}

void MiningPanel::markStickyBeforeMapping()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t window = xcb_window_t(winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;
    // Qt adds its own states (above) to what the window holds when it maps it.
    bool present = false;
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
    xcb_flush(connection);
}

void MiningPanel::closeEvent(QCloseEvent* event)
{
    QuitAwarePanel::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

void MiningPanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the background (no control took it) moves the panel.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QuitAwarePanel::mousePressEvent(event);
}

bool MiningPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The base class watches the native window once it exists.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        Q_EMIT exposed();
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
    delete m_window;
}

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
    connect(m_window, &MiningPanel::exposed, this, [this] {
        // The first sight of the frame: the window manager's borders are
        // known now, so the corner is exact.
        if (!m_placeWhenExposed)
            return;
        m_placeWhenExposed = false;
        place();
    });
}

void DesktopMiningPanelController::show()
{
    if (!m_window)
        makeWindow();

    // New content on every show: the view's state starts afresh.
    if (m_view) {
        // Later: a show may come from inside the old view's own handling.
        m_view->hide();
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
        m_placeWhenExposed = !m_window->isVisible();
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
    const QSize frame = m_window->frameGeometry().size();
    m_window->move(framePosition(screen->availableGeometry(), frame));
}

void DesktopMiningPanelController::windowWillClose()
{
    m_model.miningPanelClosed();
}

} // namespace korvanel
