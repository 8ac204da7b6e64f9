/*
 * Puts libmpv's client, render and stream functions into one struct that players reach through a
 * pointer, so they need not link libmpv. The list below is expanded here into members and in
 * MpvEngineModule.cpp into their addresses. mpvEngine() fetches the struct by its type, and a
 * player checks for null before it calls mpv_create.
 */
#pragma once
// libmpv's functions as the players use them, from the module
// korvanel_engine_mpv (opened on first use: see LazyModule.h). Call them as
// `mpvEngine()->mpv_create()`; a player that gets no table fails as it does
// when mpv makes no handle.

#include "base/LazyModule.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

// Strings from mpv_get_property_string are released with mpv_free, and nodes filled by
// mpv_command_ret or mpv_get_property with mpv_free_node_contents; the two are not
// interchangeable. The event from mpv_wait_event belongs to mpv and lasts until the next wait on
// that handle, so copy what is needed later.
#define KORVANEL_MPV_FUNCTIONS(X)                                                                                                \
    X(mpv_command)                                                                                                               \
    X(mpv_command_ret)                                                                                                           \
    X(mpv_create)                                                                                                                \
    X(mpv_free)                                                                                                                  \
    X(mpv_free_node_contents)                                                                                                    \
    X(mpv_get_property)                                                                                                          \
    X(mpv_get_property_string)                                                                                                   \
    X(mpv_initialize)                                                                                                            \
    X(mpv_observe_property)                                                                                                      \
    X(mpv_render_context_create)                                                                                                 \
    X(mpv_render_context_free)                                                                                                   \
    X(mpv_render_context_render)                                                                                                 \
    X(mpv_render_context_set_update_callback)                                                                                    \
    X(mpv_render_context_update)                                                                                                 \
    X(mpv_set_option_string)                                                                                                     \
    X(mpv_set_property)                                                                                                          \
    X(mpv_set_property_string)                                                                                                   \
    X(mpv_set_wakeup_callback)                                                                                                   \
    X(mpv_stream_cb_add_ro)                                                                                                      \
    X(mpv_terminate_destroy)                                                                                                     \
    X(mpv_wait_event)

namespace korvanel {

// The order of teardown matters: mpv_render_context_free has to come before mpv_terminate_destroy
// on the same handle. The wakeup and update callbacks must not call back into mpv; they only
// signal another place to do so.
struct MpvEngine {
    static constexpr const char* moduleName = "korvanel_engine_mpv";
    // Raise this by hand when the list changes, as the list does not affect it.
    static constexpr int version = 1;
    KORVANEL_MPV_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

// The table is shared and const; state belongs to the handles that mpv_create returns.
inline const MpvEngine* mpvEngine()
{
    return lazyTable<MpvEngine>();
}

} // namespace korvanel
