#pragma once
// The one rule for reading a stored playback volume ("wordAudioVolume",
// "wordVideoVolume", "videoPlaybackVolume"), so that a missing or damaged
// value never silences or overdrives playback.

#include <QString>

namespace korvanel {

class SettingsStore;

class AudioVolumeSettings {
public:
    AudioVolumeSettings() = delete;

    // The usable volume in 0…1 stored under `key`: 1 when the key is absent
    // or its number is not finite, the number clamped to 0…1 otherwise. A
    // stored value that is no number (a text, a flag) reads as 0: the store
    // keeps value types and converts nothing but an integer to a number.
    static double volume(const QString& key, const SettingsStore& store);
};

} // namespace korvanel
