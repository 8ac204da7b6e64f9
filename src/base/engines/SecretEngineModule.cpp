// The module korvanel_engine_secret: libsecret's table.
#include "base/engines/SecretEngine.h"

KORVANEL_ENGINE_ENTRY(korvanel::SecretEngine, KORVANEL_SECRET_FUNCTIONS(KORVANEL_ENGINE_ADDRESS))
