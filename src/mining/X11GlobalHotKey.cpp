#include "mining/X11GlobalHotKey.h"

#include <QCoreApplication>
#include <QTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace korvanel {

namespace {

constexpr xcb_keysym_t numLockSymbol = 0xff7f;
constexpr quint16 combinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Event kinds of the XKEYBOARD extension (the byte after the event code).
constexpr uint8_t xkbNewKeyboardNotify = 0;
constexpr uint8_t xkbMapNotify = 1;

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

quint16 X11GlobalHotKey::numLockMask(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    const xcb_get_keyboard_mapping_cookie_t keysCookie = xcb_get_keyboard_mapping(connection, first, count);
    const xcb_get_modifier_mapping_cookie_t modifiersCookie = xcb_get_modifier_mapping(connection);
    xcb_get_keyboard_mapping_reply_t* keys = xcb_get_keyboard_mapping_reply(connection, keysCookie, nullptr);
    xcb_get_modifier_mapping_reply_t* modifiers = xcb_get_modifier_mapping_reply(connection, modifiersCookie, nullptr);
    quint16 mask = 0;
    if (keys && modifiers) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keys);
        const int symbolCount = xcb_get_keyboard_mapping_keysyms_length(keys);
        const int perKey = keys->keysyms_per_keycode;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int slot = 0; slot < perModifier && mask == 0; ++slot) {
                const xcb_keycode_t code = codes[modifier * perModifier + slot];
                if (code < first)
                    continue; // an empty slot
                const int offset = (code - first) * perKey;
                for (int level = 0; level < perKey && offset + level < symbolCount; ++level) {
                    if (symbols[offset + level] == numLockSymbol) {
                        mask = static_cast<quint16>(1U << modifier);
                        break;
                    }
                }
            }
        }
    }
    std::free(keys);
    std::free(modifiers);
    return mask;
}

bool X11GlobalHotKey::registerHotKey()
{
    unregisterHotKey();
    if (!grab())
        return false;
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

bool X11GlobalHotKey::grab()
{
    const std::optional<quint8> key = x11KeyCodeForKeyCode(keyCode());
    xcb_connection_t* connection = applicationConnection();
    if (!key || !connection)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0)
        return false;
    if (connection != m_connection)
        m_xkbFirstEvent.reset();
    m_connection = connection;
    m_root = screens.data->root;
    if (!m_xkbFirstEvent) {
        // Qt's connection speaks XKB: a mapping change arrives as its
        // events rather than as the core MappingNotify.
        static constexpr char name[] = "XKEYBOARD";
        xcb_query_extension_reply_t* xkb =
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof(name) - 1, name), nullptr);
        m_xkbFirstEvent = (xkb && xkb->present) ? xkb->first_event : 0;
        std::free(xkb);
    }
    m_grabbedKey = *key;
    m_grabbedMask = x11ModifierMask(modifiers());
    // A press may carry CapsLock and NumLock on top of the combination.
    // NumLock is whichever modifier holds its key; one that is also part of
    // combinations is left out.
    quint16 numLock = numLockMask(connection);
    if (numLock & (combinationMask | XCB_MOD_MASK_LOCK))
        numLock = 0;
    m_grabbedNumLock = numLock;
    m_grabbedVariants = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0)
        m_grabbedVariants << numLock << static_cast<quint16>(XCB_MOD_MASK_LOCK | numLock);

    // Every grab is checked: one another client holds (BadAccess) refuses
    // the whole combination, and the variants already grabbed are released.
    QList<xcb_void_cookie_t> cookies;
    for (const quint16 variant : std::as_const(m_grabbedVariants)) {
        cookies.append(
            xcb_grab_key_checked(connection, 1, m_root, m_grabbedMask | variant, *key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        ungrab();
        return false;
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
        for (const quint16 variant : std::as_const(m_grabbedVariants))
            xcb_ungrab_key(m_connection, *m_grabbedKey, m_root, m_grabbedMask | variant);
        // A round trip: once this returns the server has let the keys go, so
        // another client can take them at once.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    m_grabbedKey.reset();
    m_grabbedMask = 0;
    m_grabbedNumLock = 0;
    m_grabbedVariants.clear();
}

bool X11GlobalHotKey::isMappingChange(const void* message) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER;
    if (m_xkbFirstEvent && *m_xkbFirstEvent != 0 && type == *m_xkbFirstEvent) {
        const uint8_t kind = reinterpret_cast<const uint8_t*>(event)[1];
        return kind == xkbNewKeyboardNotify || kind == xkbMapNotify;
    }
    return false;
}

void X11GlobalHotKey::regrabAfterMappingChange()
{
    if (!m_grabbedKey)
        return;
    // The key position stays; the modifier that NumLock sets may not.
    ungrab();
    if (!grab())
        unregisterHotKey();
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (!m_grabbedKey || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (isMappingChange(message)) {
        // Grabbed anew from the event loop, once for a burst of notices;
        // Qt reads the new mapping from the same event.
        if (!m_regrabPending) {
            m_regrabPending = true;
            QTimer::singleShot(0, m_context.get(), [this] {
                m_regrabPending = false;
                regrabAfterMappingChange();
            });
        }
        return false;
    }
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
