/*
 * Answers reads of stored settings with a typed value, whether or not the store holds one.
 * buildKeys makes the table once, on the first use of keys(), and the other lookups derive from
 * it. The readers text, flag, real and unsigned32 ask the store first and go to fallback when it
 * gives nothing usable, where a key's rule takes precedence over its fixed default. preferenceKeys
 * filters the same table and reset works through that list, so a new entry is covered by the
 * sign-out unless it opts out.
 */
#include "core/LocalAppSettings.h"

#include "base/SettingsStore.h"

#include <limits>

namespace korvanel {

namespace {

using Type = LocalAppSettings::ValueType;

// "searchFrequencyFilter" while absent: "onlyFrequent" when the legacy flag
// "showOnlyFrequentSearchResults" is true, else "frequentFirst".
QVariant searchFrequencyFilterDefault(const SettingsStore& store)
{
    return store.flag(QStringLiteral("showOnlyFrequentSearchResults")).value_or(false) ? QStringLiteral("onlyFrequent")
                                                                                       : QStringLiteral("frequentFirst");
}

// "didSuggestImmersionMode" while absent: the legacy "didSuggestImmersionAtN2".
QVariant didSuggestImmersionModeDefault(const SettingsStore& store)
{
    return store.flag(QStringLiteral("didSuggestImmersionAtN2")).value_or(false);
}

QList<LocalAppSettings::Key> buildKeys()
{
    const auto text = [](const char16_t* name, const char16_t* fallback) {
        return LocalAppSettings::Key{QString::fromUtf16(name), Type::text, QString::fromUtf16(fallback)};
    };
    const auto flag = [](const char16_t* name, bool fallback) {
        return LocalAppSettings::Key{QString::fromUtf16(name), Type::flag, fallback};
    };
    // The double parameter turns a literal such as 28 into 28.0, so the variant holds a double.
    const auto real = [](const char16_t* name, double fallback) {
        return LocalAppSettings::Key{QString::fromUtf16(name), Type::real, fallback};
    };
    const auto integer = [](const char16_t* name, qint64 fallback) {
        return LocalAppSettings::Key{QString::fromUtf16(name), Type::integer, fallback};
    };
    // An invalid variant marks a key without a default; the text reader turns it into a null
    // string.
    const auto absentText = [](const char16_t* name) {
        return LocalAppSettings::Key{QString::fromUtf16(name), Type::text, QVariant()};
    };

    // 31 entries; the last two set removedAtSignOut to false, which leaves 29 for preferenceKeys.
    // The order here is the order in which reset removes them.
    QList<LocalAppSettings::Key> keys{
        text(u"themeMode", u"system"),
        text(u"accentMode", u"brand"),
        text(u"customAccentHex", u"#D94322"),
        text(u"interfaceLanguage", u"system"),
        flag(u"interfaceLanguageUserSelected", false),
        text(u"furiganaDisplayMode", u"above"),
        flag(u"autoOCR", false),
        integer(u"globalShortcutKeyCode", LocalAppSettings::defaultShortcutKeyCode),
        integer(u"globalShortcutModifiers", LocalAppSettings::defaultShortcutModifiers),
        real(u"videoSubtitleFontSize", 28),
        text(u"videoSubtitleColorHex", u"#FFFFFF"),
        flag(u"videoAutoplay", false),
        flag(u"pauseVideoOnSubtitleHover", true),
        flag(u"pauseVideoAtSubtitleEnd", false),
        flag(u"skipVideoSilence", false),
        // The volumes are read through AudioVolumeSettings::volume.
        real(u"wordAudioVolume", 1),
        real(u"wordVideoVolume", 1),
        real(u"videoPlaybackVolume", 1),
        text(u"searchFrequencyFilter", u"frequentFirst"),
        flag(u"showOnlyFrequentSearchResults", false), // legacy, never written
        text(u"deckCardsLevelFilter", u"all"),
        text(u"deckCardsScriptFilter", u"all"),
        text(u"deckCardsFrequencyFilter", u"all"),
        text(u"reviewLevelFilter", u"all"),
        text(u"reviewNewDeckID", u""),
        flag(u"didSuggestImmersionMode", false),
        flag(u"didSuggestImmersionAtN2", false),             // legacy, never written
        absentText(u"immersionPreviousInterfaceLanguage"),   // restored as "system" by its reader
        absentText(u"immersionPreviousFuriganaDisplayMode"), // restored as "above" by its reader
        // Kept at sign-out: the deck covers and their legacy references.
        {QStringLiteral("deckCoverFileNames"), Type::dictionary, QVariant(), nullptr, false},
        {QStringLiteral("deckCoverBookmarks"), Type::dictionary, QVariant(), nullptr, false},
    };
    // The helpers above leave defaultRule null, so the two keys with a legacy predecessor get
    // theirs here. The names have to match the table's spelling, or the fixed default would apply.
    for (auto& key : keys) {
        if (key.name == u"searchFrequencyFilter")
            key.defaultRule = searchFrequencyFilterDefault;
        else if (key.name == u"didSuggestImmersionMode")
            key.defaultRule = didSuggestImmersionModeDefault;
    }
    return keys;
}

// With didSuggestImmersionMode absent and didSuggestImmersionAtN2 stored as true, the rule gives
// true although the fixed default is false. For an unknown name a debug build stops at the assert;
// otherwise the invalid variant reads as false, 0 or a null string.
QVariant fallback(const SettingsStore& store, const QString& name)
{
    const LocalAppSettings::Key* entry = LocalAppSettings::key(name);
    Q_ASSERT_X(entry, "LocalAppSettings", "a key that is not in the table");
    if (!entry)
        return {};
    return entry->defaultRule ? entry->defaultRule(store) : entry->defaultValue;
}

} // namespace

const QList<LocalAppSettings::Key>& LocalAppSettings::keys()
{
    // Built once and then constant, so the pointers that key() returns stay valid while the
    // program runs.
    static const QList<Key> table = buildKeys();
    return table;
}

const LocalAppSettings::Key* LocalAppSettings::key(const QString& name)
{
    for (const Key& entry : keys()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

const QStringList& LocalAppSettings::preferenceKeys()
{
    static const QStringList list = [] {
        QStringList names;
        for (const Key& entry : keys()) {
            if (entry.removedAtSignOut)
                names.append(entry.name);
        }
        return names;
    }();
    return list;
}

void LocalAppSettings::reset(SettingsStore& store)
{
    for (const QString& name : preferenceKeys())
        store.remove(name);
    // Both names are on the list just removed, so they have to be stored after the loop. From then
    // on the stored values answer and the rules are not asked.
    store.set(QStringLiteral("didSuggestImmersionMode"), false);
    store.set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("frequentFirst"));
}

QString LocalAppSettings::text(const SettingsStore& store, const QString& name)
{
    if (auto stored = store.text(name))
        return *stored;
    return fallback(store, name).toString();
}

bool LocalAppSettings::flag(const SettingsStore& store, const QString& name)
{
    if (auto stored = store.flag(name))
        return *stored;
    return fallback(store, name).toBool();
}

double LocalAppSettings::real(const SettingsStore& store, const QString& name)
{
    if (auto stored = store.number(name))
        return *stored;
    return fallback(store, name).toDouble();
}

quint32 LocalAppSettings::unsigned32(const SettingsStore& store, const QString& name)
{
    // The range is tested before narrowing, which would otherwise turn -1 into 4294967295 and
    // 4294967296 into 0.
    if (auto stored = store.integer(name); stored && *stored >= 0 && *stored <= std::numeric_limits<quint32>::max())
        return quint32(*stored);
    return quint32(fallback(store, name).toLongLong());
}

} // namespace korvanel
