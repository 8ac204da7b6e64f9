/*
 * Turns the stored settings and the model's state into one JSON record and back. Export runs from
 * current to encoded; import runs from read to apply. read throws before anything is stored, so a
 * refused file leaves the settings as they were. apply relies on read for the checks on modes,
 * colours, volumes and deck filters, and tests for itself the few values that read lets through,
 * skipping a bad one instead of refusing the file.
 */
#include "shell/KorvanelLocalConfiguration.h"

#include "base/SettingsStore.h"
#include "core/AudioVolumeSettings.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "ui/KorvanelAppearance.h"

#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace korvanel {

namespace {

// The accepted spellings, compared exactly. A mode that the application starts to store must be
// added to its list too, or read refuses the files that current writes with it.
const QStringList themeModes{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
const QStringList accentModes{QStringLiteral("automatic"), QStringLiteral("brand"),    QStringLiteral("system"),
                              QStringLiteral("sakura"),    QStringLiteral("matcha"),   QStringLiteral("winter"),
                              QStringLiteral("sunset"),    QStringLiteral("tanabata"), QStringLiteral("custom")};
const QStringList interfaceLanguages{QStringLiteral("system"), QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("ja")};
const QStringList levels{QStringLiteral("N5"), QStringLiteral("N4"), QStringLiteral("N3"), QStringLiteral("N2"),
                         QStringLiteral("N1")};
const QStringList scripts{QStringLiteral("hiragana"), QStringLiteral("katakana"), QStringLiteral("kanji")};
// Serves two fields with different outcomes: an unknown deck filter makes read refuse the file, an
// unknown search filter makes apply fall back to the older boolean.
const QStringList frequencyFilters{QStringLiteral("all"), QStringLiteral("frequentFirst"), QStringLiteral("onlyFrequent"),
                                   QStringLiteral("hideFrequent")};
const QStringList furiganaModes{QStringLiteral("inline"), QStringLiteral("above"), QStringLiteral("hidden")};

// A stored word volume as the file carries it: 1 for a value that is not
// finite, the value clamped to 0…1 otherwise.
double exportedVolume(double value)
{
    // The finite test has to come first: NaN compares false with both bounds, so the clamp would
    // hand it back unchanged. 1.7 gives 1, -0.2 gives 0, NaN gives 1.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
}

// An absent value passes, since the volume keys are optional in the file.
bool isVolume(const std::optional<double>& value)
{
    return !value || (std::isfinite(*value) && *value >= 0 && *value <= 1);
}

// "all", or pieces between commas (empty ones kept) each one of `allowed`.
bool isSelection(const std::optional<QString>& value, const QStringList& allowed)
{
    if (!value || *value == u"all")
        return true;
    // Keeping the empty pieces makes a stray comma fail: "N5," splits into "N5" and an empty piece
    // that is not in the list. "N5,N3" passes; "N5, N3" fails because the space stays in the
    // piece, and "all,N5" fails because "all" counts only alone.
    const QStringList pieces = value->split(u',', Qt::KeepEmptyParts);
    return std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) { return allowed.contains(piece); });
}

bool isOneOf(const std::optional<QString>& value, const QStringList& allowed)
{
    return !value || allowed.contains(*value);
}

// Every failed check gives the same message, so the error does not tell which field was wrong.
void check(bool condition)
{
    if (!condition)
        throw ConfigurationError("the settings file fails a check");
}

} // namespace

KorvanelLocalConfiguration KorvanelLocalConfiguration::current(const SettingsStore& store, const KorvanelModel& model,
                                                               QMap<QString, QString> deckCoverFiles)
{
    const auto text = [&](const char* key) { return LocalAppSettings::text(store, QString::fromLatin1(key)); };
    const auto flag = [&](const char* key) { return LocalAppSettings::flag(store, QString::fromLatin1(key)); };
    const auto real = [&](const char* key) { return LocalAppSettings::real(store, QString::fromLatin1(key)); };

    KorvanelLocalConfiguration c;
    c.formatVersion = currentFormatVersion;
    c.themeMode = text("themeMode");
    c.accentMode = text("accentMode");
    c.customAccentHex = text("customAccentHex");
    c.interfaceLanguage = text("interfaceLanguage");
    c.autoOCR = model.isAutoOCR();
    c.videoSubtitleFontSize = real("videoSubtitleFontSize");
    c.videoSubtitleColorHex = text("videoSubtitleColorHex");
    c.videoAutoplay = flag("videoAutoplay");
    // The word volumes are brought into 0…1 here so that read accepts the exported file even when
    // the stored number is out of range.
    c.wordAudioVolume = exportedVolume(real("wordAudioVolume"));
    c.wordVideoVolume = exportedVolume(real("wordVideoVolume"));
    c.videoPlaybackVolume = AudioVolumeSettings::volume(QStringLiteral("videoPlaybackVolume"), store);
    c.pauseVideoOnSubtitleHover = flag("pauseVideoOnSubtitleHover");
    c.pauseVideoAtSubtitleEnd = flag("pauseVideoAtSubtitleEnd");
    c.skipVideoSilence = flag("skipVideoSilence");
    c.deckCoverFiles = std::move(deckCoverFiles);
    c.searchFrequencyFilter = text("searchFrequencyFilter");
    // Derived from the filter set on the line before, so it must stay after it. "onlyFrequent"
    // gives true, the other filters give false. apply uses this boolean when the text filter is
    // absent or unknown.
    c.showOnlyFrequentSearchResults = *c.searchFrequencyFilter == u"onlyFrequent";
    c.deckCardsLevelFilter = text("deckCardsLevelFilter");
    c.deckCardsScriptFilter = text("deckCardsScriptFilter");
    c.deckCardsFrequencyFilter = text("deckCardsFrequencyFilter");
    // Widened to 64 bits so that the whole unsigned 32-bit range fits; apply tests the range
    // before it narrows the numbers again.
    c.globalShortcutKeyCode = qint64(model.globalShortcutKeyCode());
    c.globalShortcutModifiers = qint64(model.globalShortcutModifiers());
    c.furiganaDisplayMode = text("furiganaDisplayMode");
    c.immersionMode = ImmersionModePolicy::configuration(store);
    return c;
}

QByteArray KorvanelLocalConfiguration::encoded() const
{
    // QJsonObject keeps its keys sorted.
    return QJsonDocument::fromJson(json::encode(*this)).toJson(QJsonDocument::Indented);
}

KorvanelLocalConfiguration KorvanelLocalConfiguration::read(const QByteArray& bytes)
{
    // Tested before decoding, so an oversized file is never parsed. Exactly 1048576 bytes still
    // pass.
    if (bytes.size() > maximumFileSize)
        throw ConfigurationError("the settings file is too large");
    KorvanelLocalConfiguration c;
    try {
        c = json::decode<KorvanelLocalConfiguration>(bytes);
    } catch (const json::DecodeError& error) {
        // Decoding errors become the same type as failed checks, so a caller has one exception to
        // catch for a bad file.
        throw ConfigurationError(error.what());
    }
    // In this order; every comparison is exact and case-sensitive.
    check(c.formatVersion >= 1 && c.formatVersion <= currentFormatVersion);
    check(isVolume(c.wordAudioVolume));
    check(isVolume(c.wordVideoVolume));
    check(isVolume(c.videoPlaybackVolume));
    // The required texts are tested directly: a file without one of them has already failed in
    // decode.
    check(themeModes.contains(c.themeMode));
    check(accentModes.contains(c.accentMode));
    check(interfaceLanguages.contains(c.interfaceLanguage));
    check(colorFromHex(c.customAccentHex).has_value());
    check(isSelection(c.deckCardsLevelFilter, levels));
    check(isSelection(c.deckCardsScriptFilter, scripts));
    check(isOneOf(c.deckCardsFrequencyFilter, frequencyFilters));
    check(isOneOf(c.furiganaDisplayMode, furiganaModes));
    if (c.immersionMode) {
        // The nested language and furigana mode are held to the same lists as the top-level ones.
        check(isOneOf(c.immersionMode->previousInterfaceLanguage, interfaceLanguages));
        check(isOneOf(c.immersionMode->previousFuriganaDisplayMode, furiganaModes));
    }
    // Subtitle size and colour, the search filter and the hot key are not checked here; apply
    // decides on each of them.
    return c;
}

void KorvanelLocalConfiguration::apply(SettingsStore& store, KorvanelModel& model) const
{
    const auto setText = [&](const char* key, const QString& value) { store.set(QString::fromLatin1(key), value); };
    // An absent field leaves the stored value alone, so a file with fewer keys does not reset the
    // settings it does not mention.
    const auto setIf = [&](const char* key, const auto& value) {
        if (value)
            store.set(QString::fromLatin1(key), QVariant::fromValue(*value));
    };

    setText("themeMode", themeMode);
    setText("accentMode", accentMode);
    setText("customAccentHex", customAccentHex);
    setText("interfaceLanguage", interfaceLanguage);
    // Both ends count: 16 and 56 are stored, while 57 is skipped and the stored size stays.
    if (videoSubtitleFontSize && *videoSubtitleFontSize >= 16 && *videoSubtitleFontSize <= 56)
        store.set(QStringLiteral("videoSubtitleFontSize"), *videoSubtitleFontSize);
    if (videoSubtitleColorHex && colorFromHex(*videoSubtitleColorHex))
        store.set(QStringLiteral("videoSubtitleColorHex"), *videoSubtitleColorHex);
    setIf("wordAudioVolume", wordAudioVolume);
    setIf("wordVideoVolume", wordVideoVolume);
    setIf("videoPlaybackVolume", videoPlaybackVolume);
    setIf("videoAutoplay", videoAutoplay);
    setIf("pauseVideoOnSubtitleHover", pauseVideoOnSubtitleHover);
    setIf("pauseVideoAtSubtitleEnd", pauseVideoAtSubtitleEnd);
    setIf("skipVideoSilence", skipVideoSilence);
    // A known text filter wins over the boolean. Without one, true becomes "onlyFrequent" and
    // false "frequentFirst"; with neither, the stored filter stays.
    if (searchFrequencyFilter && frequencyFilters.contains(*searchFrequencyFilter))
        store.set(QStringLiteral("searchFrequencyFilter"), *searchFrequencyFilter);
    else if (showOnlyFrequentSearchResults)
        store.set(QStringLiteral("searchFrequencyFilter"),
                  *showOnlyFrequentSearchResults ? QStringLiteral("onlyFrequent") : QStringLiteral("frequentFirst"));
    setIf("deckCardsLevelFilter", deckCardsLevelFilter);
    setIf("deckCardsScriptFilter", deckCardsScriptFilter);
    setIf("deckCardsFrequencyFilter", deckCardsFrequencyFilter);
    setIf("furiganaDisplayMode", furiganaDisplayMode);
    // Must follow the writes of language and furigana mode, because the second branch reads both
    // back from the store. If the file has no furigana mode, the one already stored takes part in
    // the test.
    if (immersionMode) {
        ImmersionModePolicy::apply(*immersionMode, store);
    } else if (ImmersionModePolicy::isEnabled(LocalAppSettings::text(store, QStringLiteral("interfaceLanguage")),
                                              LocalAppSettings::text(store, QStringLiteral("furiganaDisplayMode")))) {
        store.set(QStringLiteral("didSuggestImmersionMode"), true);
    }
    // The hot key is taken as a pair or not at all. 4294967295 is the largest quint32, so the
    // casts lose nothing; 4294967296 would wrap to 0. The key code may be 0, the modifiers may
    // not.
    if (globalShortcutKeyCode && globalShortcutModifiers && *globalShortcutKeyCode >= 0 && *globalShortcutKeyCode <= 4294967295LL
        && *globalShortcutModifiers >= 1 && *globalShortcutModifiers <= 4294967295LL)
        model.updateGlobalShortcut(quint32(*globalShortcutKeyCode), quint32(*globalShortcutModifiers));
    model.setAutoOCR(autoOCR);
    // Set whatever language the file names, so an imported "system" also counts as the user's
    // choice.
    store.set(QStringLiteral("interfaceLanguageUserSelected"), true);
}

} // namespace korvanel
