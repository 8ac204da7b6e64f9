#pragma once
// libsecret's functions (and the GLib and GObject ones its results need) as
// the token store uses them, from the module korvanel_engine_secret (opened
// on first use: see LazyModule.h). The stored token is read on a thread of
// its own while the window system comes up, so libsecret, GIO and GObject
// are loaded there and not on the way to the first window. Call them as
// `secretEngine()->secret_value_get(...)`; without the table every
// operation fails as a failing Secret Service does.

#include "base/LazyModule.h"

#include <libsecret/secret.h>

#define KORVANEL_SECRET_FUNCTIONS(X)                                                                                             \
    X(g_error_free)                                                                                                              \
    X(g_hash_table_unref)                                                                                                        \
    X(g_list_free_full)                                                                                                          \
    X(g_object_unref)                                                                                                            \
    X(secret_attributes_build)                                                                                                   \
    X(secret_item_set_secret_sync)                                                                                               \
    X(secret_password_clear_sync)                                                                                                \
    X(secret_password_lookup_binary_sync)                                                                                        \
    X(secret_service_get_sync)                                                                                                   \
    X(secret_service_search_sync)                                                                                                \
    X(secret_service_store_sync)                                                                                                 \
    X(secret_value_get)                                                                                                          \
    X(secret_value_new)                                                                                                          \
    X(secret_value_unref)

namespace korvanel {

struct SecretEngine {
    static constexpr const char* moduleName = "korvanel_engine_secret";
    static constexpr int version = 1;
    KORVANEL_SECRET_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

inline const SecretEngine* secretEngine()
{
    return lazyTable<SecretEngine>();
}

} // namespace korvanel
