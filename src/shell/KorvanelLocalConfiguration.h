#pragma once
// The settings file of the settings archive ("settings.json", format 13):
// the record with its JSON form, building it from the stored settings and the
// model, reading and checking an outside file, and writing a checked one into
// the settings.

#include "model/ImmersionModePolicy.h"
#include "model/JSONCodec.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace korvanel {

class KorvanelModel;
class SettingsStore;

// A settings file that does not decode or fails a check.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct KorvanelLocalConfiguration {
    static constexpr qint64 currentFormatVersion = 13;
    // The largest settings file that is read.
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    qint64 formatVersion = currentFormatVersion;
    QString themeMode;
    QString accentMode;
    QString customAccentHex;
    QString interfaceLanguage;
    bool autoOCR = false;
    std::optional<double> videoSubtitleFontSize;
    std::optional<QString> videoSubtitleColorHex;
    std::optional<bool> videoAutoplay;
    std::optional<double> wordAudioVolume;
    std::optional<double> wordVideoVolume;
    std::optional<double> videoPlaybackVolume;
    std::optional<bool> pauseVideoOnSubtitleHover;
    std::optional<bool> pauseVideoAtSubtitleEnd;
    std::optional<bool> skipVideoSilence;
    std::optional<QMap<QString, QString>> deckCoverFiles; // deck id to cover file name
    std::optional<bool> showOnlyFrequentSearchResults;
    std::optional<QString> searchFrequencyFilter;
    std::optional<QString> deckCardsLevelFilter;
    std::optional<QString> deckCardsScriptFilter;
    std::optional<QString> deckCardsFrequencyFilter;
    std::optional<qint64> globalShortcutKeyCode;
    std::optional<qint64> globalShortcutModifiers;
    std::optional<QString> furiganaDisplayMode;
    std::optional<ImmersionModeConfiguration> immersionMode;

    using C = KorvanelLocalConfiguration;
    static constexpr auto jsonFields = std::tuple{
        json::required("formatVersion", &C::formatVersion),
        json::required("themeMode", &C::themeMode),
        json::required("accentMode", &C::accentMode),
        json::required("customAccentHex", &C::customAccentHex),
        json::required("interfaceLanguage", &C::interfaceLanguage),
        json::required("autoOCR", &C::autoOCR),
        json::optional("videoSubtitleFontSize", &C::videoSubtitleFontSize),
        json::optional("videoSubtitleColorHex", &C::videoSubtitleColorHex),
        json::optional("videoAutoplay", &C::videoAutoplay),
        json::optional("wordAudioVolume", &C::wordAudioVolume),
        json::optional("wordVideoVolume", &C::wordVideoVolume),
        json::optional("videoPlaybackVolume", &C::videoPlaybackVolume),
        json::optional("pauseVideoOnSubtitleHover", &C::pauseVideoOnSubtitleHover),
        json::optional("pauseVideoAtSubtitleEnd", &C::pauseVideoAtSubtitleEnd),
        json::optional("skipVideoSilence", &C::skipVideoSilence),
        json::optional("deckCoverFiles", &C::deckCoverFiles),
        json::optional("showOnlyFrequentSearchResults", &C::showOnlyFrequentSearchResults),
        json::optional("searchFrequencyFilter", &C::searchFrequencyFilter),
        json::optional("deckCardsLevelFilter", &C::deckCardsLevelFilter),
        json::optional("deckCardsScriptFilter", &C::deckCardsScriptFilter),
        json::optional("deckCardsFrequencyFilter", &C::deckCardsFrequencyFilter),
        json::optional("globalShortcutKeyCode", &C::globalShortcutKeyCode),
        json::optional("globalShortcutModifiers", &C::globalShortcutModifiers),
        json::optional("furiganaDisplayMode", &C::furiganaDisplayMode),
        json::optional("immersionMode", &C::immersionMode),
    };

    // The current settings: the stored values (their defaults when absent),
    // the model's automatic OCR and hot key, and the given cover map. Main
    // thread.
    static KorvanelLocalConfiguration current(const SettingsStore& store, const KorvanelModel& model,
                                              QMap<QString, QString> deckCoverFiles);

    // The file's JSON: indented, keys sorted. Any thread.
    QByteArray encoded() const;

    // Decodes an outside settings file and checks it; throws
    // ConfigurationError for a file that does not decode (bad JSON, a
    // missing required key, a value of another JSON type) or fails a check.
    // Any thread.
    static KorvanelLocalConfiguration read(const QByteArray& bytes);

    // Writes a checked configuration into the settings, the model's
    // automatic OCR and hot key; values it cannot use are left out. Main
    // thread.
    void apply(SettingsStore& store, KorvanelModel& model) const;
};

} // namespace korvanel
