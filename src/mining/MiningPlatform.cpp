#include "mining/MiningPlatform.h"

#include "mining/AccessibilityTextSource.h"
#include "mining/PrimarySelectionTextSource.h"

namespace korvanel {

PlatformServices MiningPlatform::services()
{
    PlatformServices services;
    services.textSources = {std::make_shared<AccessibilityTextSource>(), std::make_shared<PrimarySelectionTextSource>()};
    services.isAccessibilityTrusted = [] { return AccessibilityTextSource::isBusAvailable(); };
    return services;
}

} // namespace korvanel
