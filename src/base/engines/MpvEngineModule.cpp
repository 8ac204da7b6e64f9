// The module korvanel_engine_mpv: libmpv's table.
#include "base/engines/MpvEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::MpvEngine, KORVANEL_MPV_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
