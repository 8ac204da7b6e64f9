#pragma once
// The one system-wide key combination that starts screen mining: its key
// code (the position of a key on the keyboard) and its modifier mask, and the
// registration with the display server. The model owns one; the display
// server's grab lives in a subclass, and tests use a fake.
//
// Modifier mask bits: Command 0x100 (the Ctrl key here), Shift 0x200,
// Option 0x800 (Alt), Control 0x1000 (Super).

#include <QString>
#include <Qt>

#include <optional>

namespace korvanel {

class GlobalHotKey {
public:
    static constexpr quint32 commandKey = 0x100;
    static constexpr quint32 shiftKey = 0x200;
    static constexpr quint32 optionKey = 0x800;
    static constexpr quint32 controlKey = 0x1000;

    // Creating a hot key registers nothing.
    GlobalHotKey(quint32 keyCode, quint32 modifiers) : m_keyCode(keyCode), m_modifiers(modifiers) {}
    virtual ~GlobalHotKey() = default;
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    quint32 keyCode() const { return m_keyCode; }
    quint32 modifiers() const { return m_modifiers; }
    // Changes the pair only; the next registerHotKey() grabs it.
    void setCombination(quint32 keyCode, quint32 modifiers)
    {
        m_keyCode = keyCode;
        m_modifiers = modifiers;
    }

    // Drops any earlier registration, then registers the pair; true when it
    // is registered and its presses are handled. After a failure nothing is
    // registered, not even the earlier pair.
    virtual bool registerHotKey() = 0;
    // Ends the registration and its handling; the pair stays, so a later
    // registerHotKey() restores it. Nothing happens when none is active.
    virtual void unregisterHotKey() = 0;

    // The combination as the desktop writes it: the set modifiers in the
    // order Ctrl, Alt, Shift, Super, then the key's name, joined by "+"
    // ("Ctrl+Alt+N"); a key code without a name reads "Key <code>", and
    // other bits of the mask are ignored.
    static QString displayString(quint32 keyCode, quint32 modifiers);
    // Qt's modifier flags as a mask: Ctrl, Shift, Alt and Meta (Super) count;
    // the keypad and group-switch flags count for nothing.
    static quint32 carbonModifiers(Qt::KeyboardModifiers flags);
    // The key code of the key at the position of an X11 key code (the evdev
    // code plus 8, what QKeyEvent::nativeScanCode() gives on xcb), whatever
    // the keyboard layout; nothing for modifier and lock keys and for keys
    // without a key code of their own.
    static std::optional<quint32> keyCodeForX11KeyCode(quint32 x11KeyCode);

private:
    quint32 m_keyCode;
    quint32 m_modifiers;
};

} // namespace korvanel
