#pragma once
// The immersion mode: the interface in Japanese with furigana hidden. It is
// no setting of its own; these rules tell from the interface-language and
// furigana settings whether it is on, turn it on and off by rewriting them
// (remembering the previous values), and export and import that state.

#include "model/JSONCodec.h"

#include <QString>

#include <optional>
#include <tuple>

namespace korvanel {

class SettingsStore;

// The immersion state as the settings archive keeps it (under "immersionMode").
struct ImmersionModeConfiguration {
    bool enabled = false;
    bool hasHandledSuggestion = false;
    std::optional<QString> previousInterfaceLanguage;   // raw value of InterfaceLanguage
    std::optional<QString> previousFuriganaDisplayMode; // raw value of FuriganaDisplayMode

    static constexpr auto jsonFields = std::tuple{
        json::required("enabled", &ImmersionModeConfiguration::enabled),
        json::required("hasHandledSuggestion", &ImmersionModeConfiguration::hasHandledSuggestion),
        json::optional("previousInterfaceLanguage", &ImmersionModeConfiguration::previousInterfaceLanguage),
        json::optional("previousFuriganaDisplayMode", &ImmersionModeConfiguration::previousFuriganaDisplayMode),
    };

    // Texts compare under canonical equivalence.
    friend bool operator==(const ImmersionModeConfiguration& a, const ImmersionModeConfiguration& b);
};

// Rules over a settings store (the application's: SettingsStore::shared()).
// Keys: "interfaceLanguage" (absent reads as "system"), "furiganaDisplayMode"
// (absent reads as "above"), "immersionPreviousInterfaceLanguage",
// "immersionPreviousFuriganaDisplayMode", "didSuggestImmersionMode", the
// older "didSuggestImmersionAtN2" (read only) and
// "interfaceLanguageUserSelected" (written only). Main thread only.
class ImmersionModePolicy {
public:
    ImmersionModePolicy() = delete;

    // Whether the pair of raw setting values is the mode: the language,
    // "system" and unknown texts standing for the system's default, is
    // Japanese and the furigana mode is exactly "hidden".
    static bool isEnabled(const QString& interfaceLanguage, const QString& furiganaDisplayMode);

    // Whether the mode may be offered at the account's target level: N2 or
    // N1, in any case and with blanks around.
    static bool isEligible(const std::optional<QString>& targetLevel);

    // Whether the offer of the mode has been handled: "didSuggestImmersionMode"
    // when it holds any value, else the older "didSuggestImmersionAtN2".
    static bool hasHandledSuggestion(const SettingsStore& store);

    // The store's current immersion state.
    static ImmersionModeConfiguration configuration(const SettingsStore& store);

    // Turns the mode on or off and marks the offer handled. Turning on saves
    // the current language and furigana mode; turning off restores them
    // ("system" and "above" when none were saved). Asking for the state the
    // store is already in changes nothing but the handled flag.
    static void setEnabled(bool enabled, SettingsStore& store);

    // Writes an imported state into the store. A configuration whose saved
    // language or furigana mode is no raw value is ignored as a whole. A
    // handled flag that is true stays true.
    static void apply(const ImmersionModeConfiguration& configuration, SettingsStore& store);
};

} // namespace korvanel
