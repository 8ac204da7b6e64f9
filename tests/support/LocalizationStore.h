#pragma once
// Points the interface-text lookup at a test's own settings store while it
// lives.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"

struct LocalizationStore {
    explicit LocalizationStore(korvanel::SettingsStore& settings) { korvanel::KorvanelLocalization::setSettingsStore(&settings); }
    ~LocalizationStore() { korvanel::KorvanelLocalization::setSettingsStore(nullptr); }
    LocalizationStore(const LocalizationStore&) = delete;
    LocalizationStore& operator=(const LocalizationStore&) = delete;
};
