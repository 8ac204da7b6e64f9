#pragma once
// The interface settings stored as text (colour scheme, accent theme,
// interface language, furigana display, frequency filter of dictionary
// results) and the main window's modules, with their raw values, and the
// interface language that the system's preferred languages stand for.

#include "model/RawValueEnum.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korvanel {

// The eight modules of the main window.
enum class KorvanelModule { dashboard, mining, decks, books, manga, review, video, appSettings };

// Colour scheme: follow the system, light or dark. Stored under "themeMode".
enum class ThemeMode { system, light, dark };

// Accent colour and palette. Stored under "accentMode".
enum class AccentMode { automatic, brand, system, sakura, matcha, winter, sunset, tanabata, custom };

// Interface language; `system` follows the system's preferred languages.
// Stored under "interfaceLanguage".
enum class InterfaceLanguage { system, russian, english, japanese };

// The settings key of the interface language.
inline const QString interfaceLanguageKey = QStringLiteral("interfaceLanguage");

// How readings of Japanese text are shown. Stored under "furiganaDisplayMode".
// `inline_` has the raw value "inline" (the bare word is a C++ keyword).
enum class FuriganaDisplayMode { inline_, above, hidden };

// How frequent words are treated in dictionary and mining results.
// Stored under "searchFrequencyFilter".
enum class SearchFrequencyFilter { all, frequentFirst, onlyFrequent, hideFrequent };

template<>
struct RawValues<KorvanelModule> {
    static constexpr std::array cases{
        std::pair{KorvanelModule::dashboard, QStringView(u"dashboard")},
        std::pair{KorvanelModule::mining, QStringView(u"mining")},
        std::pair{KorvanelModule::decks, QStringView(u"decks")},
        std::pair{KorvanelModule::books, QStringView(u"books")},
        std::pair{KorvanelModule::manga, QStringView(u"manga")},
        std::pair{KorvanelModule::review, QStringView(u"review")},
        std::pair{KorvanelModule::video, QStringView(u"video")},
        std::pair{KorvanelModule::appSettings, QStringView(u"appSettings")},
    };
};

template<>
struct RawValues<ThemeMode> {
    static constexpr std::array cases{
        std::pair{ThemeMode::system, QStringView(u"system")},
        std::pair{ThemeMode::light, QStringView(u"light")},
        std::pair{ThemeMode::dark, QStringView(u"dark")},
    };
};

template<>
struct RawValues<AccentMode> {
    static constexpr std::array cases{
        std::pair{AccentMode::automatic, QStringView(u"automatic")}, std::pair{AccentMode::brand, QStringView(u"brand")},
        std::pair{AccentMode::system, QStringView(u"system")},       std::pair{AccentMode::sakura, QStringView(u"sakura")},
        std::pair{AccentMode::matcha, QStringView(u"matcha")},       std::pair{AccentMode::winter, QStringView(u"winter")},
        std::pair{AccentMode::sunset, QStringView(u"sunset")},       std::pair{AccentMode::tanabata, QStringView(u"tanabata")},
        std::pair{AccentMode::custom, QStringView(u"custom")},
    };
};

template<>
struct RawValues<InterfaceLanguage> {
    static constexpr std::array cases{
        std::pair{InterfaceLanguage::system, QStringView(u"system")},
        std::pair{InterfaceLanguage::russian, QStringView(u"ru")},
        std::pair{InterfaceLanguage::english, QStringView(u"en")},
        std::pair{InterfaceLanguage::japanese, QStringView(u"ja")},
    };
};

template<>
struct RawValues<FuriganaDisplayMode> {
    static constexpr std::array cases{
        std::pair{FuriganaDisplayMode::inline_, QStringView(u"inline")},
        std::pair{FuriganaDisplayMode::above, QStringView(u"above")},
        std::pair{FuriganaDisplayMode::hidden, QStringView(u"hidden")},
    };
};

template<>
struct RawValues<SearchFrequencyFilter> {
    static constexpr std::array cases{
        std::pair{SearchFrequencyFilter::all, QStringView(u"all")},
        std::pair{SearchFrequencyFilter::frequentFirst, QStringView(u"frequentFirst")},
        std::pair{SearchFrequencyFilter::onlyFrequent, QStringView(u"onlyFrequent")},
        std::pair{SearchFrequencyFilter::hideFrequent, QStringView(u"hideFrequent")},
    };
};

// The language that `InterfaceLanguage::system` stands for, never `system`:
// Japanese when the first preferred language begins with "ja" (case-blind),
// else English when it begins with "en", else Russian (also for no list).
InterfaceLanguage interfaceLanguageSystemDefault();
InterfaceLanguage interfaceLanguageSystemDefault(const QStringList& preferredLanguages);

// The system's preferred interface languages, most preferred first, as
// language tags ("en-GB"); QLocale::system().uiLanguages() unless replaced.
QStringList systemPreferredLanguages();

// Replaces where the preferred languages come from (for tests); an empty
// function restores the system's list.
void setPreferredLanguagesSource(std::function<QStringList()> source);

} // namespace korvanel
