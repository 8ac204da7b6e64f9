#include "mining/X11GlobalHotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace korvanel {

namespace {

// The lock modifiers a press may carry on top of the combination: CapsLock
// and NumLock (Mod2 on every keymap the X servers ship).
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr std::array<quint16, 4> lockVariants = {0, XCB_MOD_MASK_LOCK, numLockMask, XCB_MOD_MASK_LOCK | numLockMask};
constexpr quint16 combinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t* applicationConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11GlobalHotKey::X11GlobalHotKey(quint32 keyCode, quint32 modifiers, std::function<void()> onPressed)
    : GlobalHotKey(keyCode, modifiers)
    , m_onPressed(std::move(onPressed))
{
}

X11GlobalHotKey::~X11GlobalHotKey()
{
    unregisterHotKey();
}

std::optional<quint8> X11GlobalHotKey::x11KeyCodeForKeyCode(quint32 keyCode)
{
    // X key codes run from 8 to 255; the table maps each position one way.
    for (quint32 x11KeyCode = 8; x11KeyCode <= 255; ++x11KeyCode) {
        if (keyCodeForX11KeyCode(x11KeyCode) == keyCode)
            return static_cast<quint8>(x11KeyCode);
    }
    return std::nullopt;
}

quint16 X11GlobalHotKey::x11ModifierMask(quint32 modifiers)
{
    quint16 mask = 0;
    if (modifiers & commandKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & shiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & optionKey)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & controlKey)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

bool X11GlobalHotKey::registerHotKey()
{
    unregisterHotKey();
    const std::optional<quint8> key = x11KeyCodeForKeyCode(keyCode());
    xcb_connection_t* connection = applicationConnection();
    if (!key || !connection)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0)
        return false;
    m_connection = connection;
    m_root = screens.data->root;
    m_grabbedKey = *key;
    m_grabbedMask = x11ModifierMask(modifiers());

    // Every grab is checked: one another client holds (BadAccess) refuses
    // the whole combination, and the variants already grabbed are released.
    std::array<xcb_void_cookie_t, lockVariants.size()> cookies{};
    for (std::size_t i = 0; i < lockVariants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(connection, 1, m_root, m_grabbedMask | lockVariants[i], *key, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        ungrab();
        return false;
    }
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11GlobalHotKey::unregisterHotKey()
{
    if (m_filterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        m_filterInstalled = false;
    }
    ungrab();
}

void X11GlobalHotKey::ungrab()
{
    if (!m_grabbedKey)
        return;
    // Ungrabbing releases only this client's grabs, so a variant another
    // client holds stays untouched. The application's connection may
    // already be gone when the hot key outlives the window system.
    if (m_connection && applicationConnection() == m_connection) {
        for (const quint16 variant : lockVariants)
            xcb_ungrab_key(m_connection, *m_grabbedKey, m_root, m_grabbedMask | variant);
        // A round trip: once this returns the server has let the keys go, so
        // another client can take them at once.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    m_grabbedKey.reset();
    m_grabbedMask = 0;
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (!m_grabbedKey || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (press->detail != *m_grabbedKey || press->event != m_root || (press->state & combinationMask) != m_grabbedMask)
        return false;
    if (m_onPressed)
        m_onPressed();
    return true;
}

} // namespace korvanel
