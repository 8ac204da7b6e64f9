#pragma once
// The frequency filter the dictionary screen, its hit list, the lookup card
// and the mining panel share: stored under "searchFrequencyFilter" (while
// absent, "onlyFrequent" when the older flag "showOnlyFrequentSearchResults"
// is true, else "frequentFirst"); a text that names no filter counts as
// `frequentFirst`. Views read it when they draw and follow the store's
// `changed` signal for both keys, so a choice in one menu redraws them all.

#include "model/SettingsEnumerations.h"

#include <QString>

namespace korvanel {

class SettingsStore;

class SearchFrequencySetting {
public:
    SearchFrequencySetting() = delete;

    static QString key();
    static QString legacyKey();
    // Whether a change of `changedKey` can change the filter.
    static bool isAffectedBy(const QString& changedKey);
    // The stored raw text, by the default rule while absent.
    static QString rawValue(const SettingsStore& store);
    static SearchFrequencyFilter filter(const SettingsStore& store);
};

} // namespace korvanel
