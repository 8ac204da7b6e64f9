// The module korvanel_engine_atspi: libatspi's table.
#include "base/engines/AtspiEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::AtspiEngine, KORVANEL_ATSPI_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
