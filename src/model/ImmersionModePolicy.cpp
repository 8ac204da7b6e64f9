/*
 * Derives the immersion state from two ordinary settings and changes it by rewriting them. Reading
 * goes through configuration(), which fills absent keys with defaults and asks isEnabled() about
 * the resulting pair. setEnabled() and apply() both consult that state before they write, so a
 * saved or current choice is not overwritten needlessly. Both also record that the suggestion was
 * dealt with, under a newer key that takes precedence over an older one.
 */
#include "model/ImmersionModePolicy.h"

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "model/SettingsEnumerations.h"

namespace korvanel {

namespace {

const QString furiganaDisplayModeKey = QStringLiteral("furiganaDisplayMode");
const QString previousInterfaceLanguageKey = QStringLiteral("immersionPreviousInterfaceLanguage");
const QString previousFuriganaDisplayModeKey = QStringLiteral("immersionPreviousFuriganaDisplayMode");
const QString suggestionHandledKey = QStringLiteral("didSuggestImmersionMode");
const QString olderSuggestionHandledKey = QStringLiteral("didSuggestImmersionAtN2");
const QString languageUserSelectedKey = QStringLiteral("interfaceLanguageUserSelected");

QString defaultLanguage()
{
    return rawValue(InterfaceLanguage::system);
}

QString defaultFurigana()
{
    return rawValue(FuriganaDisplayMode::above);
}

// Two absent texts are equal, an absent and a present one are not, even if the present one is
// empty.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return text::canonicallyEqual(*a, *b);
}

// Writes `value` under `key`, or removes the key when it is absent.
void setOrRemove(SettingsStore& store, const QString& key, const std::optional<QString>& value)
{
    if (value)
        store.set(key, *value);
    else
        store.remove(key);
}

} // namespace

bool operator==(const ImmersionModeConfiguration& a, const ImmersionModeConfiguration& b)
{
    return a.enabled == b.enabled && a.hasHandledSuggestion == b.hasHandledSuggestion
        && sameText(a.previousInterfaceLanguage, b.previousInterfaceLanguage)
        && sameText(a.previousFuriganaDisplayMode, b.previousFuriganaDisplayMode);
}

bool ImmersionModePolicy::isEnabled(const QString& interfaceLanguage, const QString& furiganaDisplayMode)
{
    // A text that is no raw value parses to nothing and takes the same path as "system", so the
    // language is set before it is dereferenced below.
    std::optional<InterfaceLanguage> language = fromRawValue<InterfaceLanguage>(interfaceLanguage);
    if (!language || *language == InterfaceLanguage::system)
        language = interfaceLanguageSystemDefault();
    return *language == InterfaceLanguage::japanese && furiganaDisplayMode == rawValue(FuriganaDisplayMode::hidden);
}

bool ImmersionModePolicy::isEligible(const std::optional<QString>& targetLevel)
{
    // An absent level becomes an empty text and matches neither level; " n2 " is trimmed and
    // raised to "N2" and does match.
    const QString level = text::trimmed(targetLevel.value_or(QString())).toUpper();
    return level == u"N2" || level == u"N1";
}

bool ImmersionModePolicy::hasHandledSuggestion(const SettingsStore& store)
{
    // The newer key decides as soon as it exists: a stored false there hides a true under the
    // older key, and a value that is no flag reads as false.
    if (store.contains(suggestionHandledKey))
        return store.flag(suggestionHandledKey).value_or(false);
    return store.flag(olderSuggestionHandledKey).value_or(false);
}

ImmersionModeConfiguration ImmersionModePolicy::configuration(const SettingsStore& store)
{
    ImmersionModeConfiguration state;
    state.enabled = isEnabled(store.text(interfaceLanguageKey).value_or(defaultLanguage()),
                              store.text(furiganaDisplayModeKey).value_or(defaultFurigana()));
    state.hasHandledSuggestion = hasHandledSuggestion(store);
    state.previousInterfaceLanguage = store.text(previousInterfaceLanguageKey);
    state.previousFuriganaDisplayMode = store.text(previousFuriganaDisplayModeKey);
    return state;
}

void ImmersionModePolicy::setEnabled(bool enabled, SettingsStore& store)
{
    // Taken before any write, because the code below needs the state and the saved values as they
    // were.
    const ImmersionModeConfiguration current = configuration(store);
    store.set(suggestionHandledKey, true);
    if (enabled == current.enabled)
        return;

    if (enabled) {
        // The current values have to be saved before the next two lines overwrite them. A setting
        // that was absent is saved as its explicit default, so turning the mode off later writes
        // "system" or "above" and does not remove the key.
        store.set(previousInterfaceLanguageKey, store.text(interfaceLanguageKey).value_or(defaultLanguage()));
        store.set(previousFuriganaDisplayModeKey, store.text(furiganaDisplayModeKey).value_or(defaultFurigana()));
        store.set(interfaceLanguageKey, rawValue(InterfaceLanguage::japanese));
        store.set(furiganaDisplayModeKey, rawValue(FuriganaDisplayMode::hidden));
    } else {
        // The saved values stay: turning on again overwrites them.
        store.set(interfaceLanguageKey, current.previousInterfaceLanguage.value_or(defaultLanguage()));
        store.set(furiganaDisplayModeKey, current.previousFuriganaDisplayMode.value_or(defaultFurigana()));
    }
    store.set(languageUserSelectedKey, true);
}

// Both saved values are checked before the first write, so a refused configuration leaves the
// store untouched. Absent values are accepted and remove the corresponding saved key at the end.
void ImmersionModePolicy::apply(const ImmersionModeConfiguration& configuration, SettingsStore& store)
{
    const auto& language = configuration.previousInterfaceLanguage;
    const auto& furigana = configuration.previousFuriganaDisplayMode;
    if ((language && !fromRawValue<InterfaceLanguage>(*language)) || (furigana && !fromRawValue<FuriganaDisplayMode>(*furigana)))
        return;

    const bool handledBefore = hasHandledSuggestion(store);
    bool handled = true;
    if (configuration.enabled) {
        store.set(interfaceLanguageKey, rawValue(InterfaceLanguage::japanese));
        store.set(furiganaDisplayModeKey, rawValue(FuriganaDisplayMode::hidden));
    } else {
        handled = handledBefore || configuration.hasHandledSuggestion;
        // The settings are restored only if the store is in the mode right now. Importing a
        // disabled state over Japanese with hidden furigana puts the previous values back; over
        // any other pair the user's current language and furigana stay as they are. The class name
        // is needed because the parameter hides the method.
        if (ImmersionModePolicy::configuration(store).enabled) {
            store.set(interfaceLanguageKey, language.value_or(defaultLanguage()));
            store.set(furiganaDisplayModeKey, furigana.value_or(defaultFurigana()));
        }
    }
    setOrRemove(store, previousInterfaceLanguageKey, language);
    setOrRemove(store, previousFuriganaDisplayModeKey, furigana);
    store.set(suggestionHandledKey, handled);
    store.set(languageUserSelectedKey, true);
}

} // namespace korvanel
