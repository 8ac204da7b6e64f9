#pragma once
// libatspi's functions (and the GObject ones its objects need) as the
// accessibility text source uses them, from the module korvanel_engine_atspi
// (opened on first use: see LazyModule.h), so a start that reads no
// selection loads neither libatspi nor GObject. Call them as
// `atspiEngine()->atspi_init()`; GLib's function-like macros of the same name
// are not expanded there, since the member follows `->`; write
// `(engine->g_object_ref)(object)` where a macro of the name exists. Without
// the table the accessibility bus counts as unavailable.

#include "base/LazyModule.h"

#include <atspi/atspi.h>

#define KORVANEL_ATSPI_FUNCTIONS(X)                                                                                              \
    X(atspi_accessible_get_application)                                                                                          \
    X(atspi_accessible_get_child_at_index)                                                                                       \
    X(atspi_accessible_get_child_count)                                                                                          \
    X(atspi_accessible_get_name)                                                                                                 \
    X(atspi_accessible_get_process_id)                                                                                           \
    X(atspi_accessible_get_role)                                                                                                 \
    X(atspi_accessible_get_state_set)                                                                                            \
    X(atspi_accessible_get_text_iface)                                                                                           \
    X(atspi_event_get_type)                                                                                                      \
    X(atspi_event_listener_new)                                                                                                  \
    X(atspi_event_listener_register)                                                                                             \
    X(atspi_get_desktop)                                                                                                         \
    X(atspi_init)                                                                                                                \
    X(atspi_set_timeout)                                                                                                         \
    X(atspi_state_set_contains)                                                                                                  \
    X(atspi_text_get_character_count)                                                                                            \
    X(atspi_text_get_n_selections)                                                                                               \
    X(atspi_text_get_selection)                                                                                                  \
    X(atspi_text_get_text)                                                                                                       \
    X(g_boxed_free)                                                                                                              \
    X(g_clear_error)                                                                                                             \
    X(g_free)                                                                                                                    \
    X(g_object_ref)                                                                                                              \
    X(g_object_unref)

namespace korvanel {

struct AtspiEngine {
    static constexpr const char* moduleName = "korvanel_engine_atspi";
    static constexpr int version = 1;
    KORVANEL_ATSPI_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

inline const AtspiEngine* atspiEngine()
{
    return lazyTable<AtspiEngine>();
}

} // namespace korvanel
