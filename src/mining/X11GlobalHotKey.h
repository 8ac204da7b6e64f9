#pragma once
// The global hot key on an X server: a passive grab of the key at the stored
// key position on the root window, for the stored modifiers with every
// CapsLock/NumLock variant (NumLock's modifier read from the server's
// modifier mapping), and the presses picked out of Qt's native event stream.
// A change of the keyboard mapping grabs the combination anew. Without an X
// server (Wayland without XWayland) nothing is grabbed and registerHotKey()
// is false.

#include "core/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace korvanel {

class X11GlobalHotKey final : public GlobalHotKey, private QAbstractNativeEventFilter {
public:
    // onPressed runs on the main thread once per press of the combination.
    X11GlobalHotKey(quint32 keyCode, quint32 modifiers, std::function<void()> onPressed);
    ~X11GlobalHotKey() override;
    X11GlobalHotKey(const X11GlobalHotKey&) = delete;
    X11GlobalHotKey& operator=(const X11GlobalHotKey&) = delete;

    bool registerHotKey() override;
    void unregisterHotKey() override;
    bool isRegistered() const { return m_grabbedKey.has_value(); }

    // The X11 key code of the key at the position of a stored key code;
    // nothing for a code without a position of its own.
    static std::optional<quint8> x11KeyCodeForKeyCode(quint32 keyCode);
    // The X modifier state of a stored modifier mask (Ctrl, Shift, Alt as
    // Mod1, Super as Mod4).
    static quint16 x11ModifierMask(quint32 modifiers);
    // The modifier bit that holds the key of the Num_Lock symbol in the
    // server's modifier mapping; 0 when no modifier holds it.
    static quint16 numLockMask(xcb_connection_t* connection);
    // The NumLock bit of the grabs in place (0 while none is).
    quint16 grabbedNumLockMask() const { return m_grabbedNumLock; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool grab();
    void ungrab();
    bool isMappingChange(const void* message) const;
    void regrabAfterMappingChange();

    std::function<void()> m_onPressed;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    std::optional<quint8> m_grabbedKey;
    quint16 m_grabbedMask = 0;
    quint16 m_grabbedNumLock = 0;
    QList<quint16> m_grabbedVariants;
    // The first event code of the XKEYBOARD extension on m_connection; 0
    // when it is missing or not asked yet.
    std::optional<quint8> m_xkbFirstEvent;
    bool m_filterInstalled = false;
    bool m_regrabPending = false;
    // Runs the deferred re-grab; goes away with the hot key.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace korvanel
