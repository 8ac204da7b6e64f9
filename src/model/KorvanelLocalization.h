#pragma once
// Interface texts: every Russian text shown to the user is the key of the
// "Localizable" tables and is looked up here in the chosen interface language.

#include <QString>

namespace korvanel {

class SettingsStore;

class KorvanelLocalization {
public:
    // `russian` in the interface language of the "interfaceLanguage" setting,
    // read on every call ("system", absent or unknown: the system's default
    // language); the key itself when that language has no table or its table
    // has no entry for the key.
    static QString text(const QString& russian);

    // For tests: the store the setting is read from (nullptr restores
    // SettingsStore::shared()). The caller keeps the store alive while set.
    static void setSettingsStore(SettingsStore* store);

    // For tests: the folder holding the compiled tables "korvanel_<lang>.qm"
    // (an empty text restores the built-in ":/i18n"). Tables are loaded again
    // from the new folder on first use.
    static void setTableDirectory(const QString& directory);
};

} // namespace korvanel
