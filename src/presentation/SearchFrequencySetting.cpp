/*
 * Reads the search frequency filter from the settings store and keeps its keys and its fallback in
 * one place.
 */
#include "presentation/SearchFrequencySetting.h"

#include "core/LocalAppSettings.h"
#include "model/RawValueEnum.h"

namespace korvanel {

QString SearchFrequencySetting::key()
{
    return QStringLiteral("searchFrequencyFilter");
}

QString SearchFrequencySetting::legacyKey()
{
    return QStringLiteral("showOnlyFrequentSearchResults");
}

bool SearchFrequencySetting::isAffectedBy(const QString& changedKey)
{
    // The older key counts too, because its flag decides the result while the newer key is absent.
    return changedKey == key() || changedKey == legacyKey();
}

QString SearchFrequencySetting::rawValue(const SettingsStore& store)
{
    return LocalAppSettings::text(store, key());
}

SearchFrequencyFilter SearchFrequencySetting::filter(const SettingsStore& store)
{
    return fromRawValue<SearchFrequencyFilter>(rawValue(store)).value_or(SearchFrequencyFilter::frequentFirst);
}

} // namespace korvanel
