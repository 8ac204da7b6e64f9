/*
 * Reads one stored playback volume and limits it to what playback can use.
 */
#include "core/AudioVolumeSettings.h"

#include "base/SettingsStore.h"

#include <algorithm>
#include <cmath>

namespace korvanel {

double AudioVolumeSettings::volume(const QString& key, const SettingsStore& store)
{
    if (!store.contains(key))
        return 1.0;
    const double stored = store.number(key).value_or(0.0);
    // std::clamp would pass NaN through, so this test comes first.
    if (!std::isfinite(stored))
        return 1.0;
    return std::clamp(stored, 0.0, 1.0);
}

} // namespace korvanel
