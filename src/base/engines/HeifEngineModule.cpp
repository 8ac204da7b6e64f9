// The module korvanel_engine_heif: libheif's table.
#include "base/engines/HeifEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::HeifEngine, KORVANEL_HEIF_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
