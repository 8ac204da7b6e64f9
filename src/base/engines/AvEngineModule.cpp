// The module korvanel_engine_av: FFmpeg's table.
#include "base/engines/AvEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::AvEngine, KORVANEL_AV_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
