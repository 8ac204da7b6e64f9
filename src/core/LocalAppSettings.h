#pragma once
// The application's stored settings keys in one table: each key's value type
// and the default that every reader applies while the key is absent (no
// defaults are registered with the store), and the sign-out reset of the
// user's local preferences.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korvanel {

class SettingsStore;

class LocalAppSettings {
public:
    LocalAppSettings() = delete;

    enum class ValueType { text, flag, real, integer, dictionary };

    struct Key {
        QString name;
        ValueType type;
        // What a reader takes while the key is absent, or while it holds a
        // value of another type; invalid when absent means no value at all.
        QVariant defaultValue;
        // For a default that depends on another stored key (a legacy
        // setting), the rule that gives it; `defaultValue` is then what the
        // rule gives when that key is absent too.
        QVariant (*defaultRule)(const SettingsStore& store) = nullptr;
        // One of the preference keys that the sign-out removes.
        bool removedAtSignOut = true;
    };

    // Every key the application stores, in the order of its table.
    static const QList<Key>& keys();
    // The key named `name`; nullptr for a name that is not in the table.
    static const Key* key(const QString& name);

    // The hot key while none is stored: key code 45 with Command and Option
    // (256 + 2048), the same after a sign-out.
    static constexpr quint32 defaultShortcutKeyCode = 45;
    static constexpr quint32 defaultShortcutModifiers = 2304;

    // The 29 keys of the user's local preferences, in their fixed order.
    static const QStringList& preferenceKeys();

    // Removes every preference key from `store`, in list order, then stores
    // false under "didSuggestImmersionMode" and "frequentFirst" under
    // "searchFrequencyFilter". Keys outside the list stay as they are.
    static void reset(SettingsStore& store);

    // The stored value of a key of the table, read with its type; its
    // default when it is absent or holds another type (no coercion: the
    // text "12" is no integer). `real` also reads a stored integer.
    static QString text(const SettingsStore& store, const QString& name);
    static bool flag(const SettingsStore& store, const QString& name);
    static double real(const SettingsStore& store, const QString& name);
    // An integer key: the stored integer when it fits 0…4294967295, else the
    // default (the hot-key code and modifier mask).
    static quint32 unsigned32(const SettingsStore& store, const QString& name);
};

} // namespace korvanel
