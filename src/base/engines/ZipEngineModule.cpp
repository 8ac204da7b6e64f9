// The module korvanel_engine_zip: libzip's table.
#include "base/engines/ZipEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::ZipEngine, KORVANEL_ZIP_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
