/*
 * Lets the picture decoders call libheif through a struct of function members instead of linking
 * it. The list of names yields both the members here and the addresses in HeifEngineModule.cpp,
 * and heifEngine() returns the struct, or null when there is no table.
 */
#pragma once
// libheif's functions as the cover and thumbnail decoders use them, from the
// module korvanel_engine_heif (opened on first use: see LazyModule.h). Call
// them as `heifEngine()->heif_context_alloc()`; without the table no file
// counts as HEIF, and HEIF pictures fail as undecodable ones do.

#include "base/LazyModule.h"

#include <libheif/heif.h>

// heif_context_read_from_memory_without_copy leaves the bytes with the caller, who must keep them
// until heif_context_free. The plane pointer likewise lasts only until heif_image_release, and its
// rows may be padded: step by the returned stride, not by width times pixel size.
#define KORVANEL_HEIF_FUNCTIONS(X)                                                                                               \
    X(heif_check_filetype)                                                                                                       \
    X(heif_context_alloc)                                                                                                        \
    X(heif_context_free)                                                                                                         \
    X(heif_context_get_primary_image_handle)                                                                                     \
    X(heif_context_read_from_memory_without_copy)                                                                                \
    X(heif_context_set_maximum_image_size_limit)                                                                                 \
    X(heif_decode_image)                                                                                                         \
    X(heif_image_get_height)                                                                                                     \
    X(heif_image_get_plane_readonly)                                                                                             \
    X(heif_image_get_width)                                                                                                      \
    X(heif_image_handle_get_height)                                                                                              \
    X(heif_image_handle_get_width)                                                                                               \
    X(heif_image_handle_release)                                                                                                 \
    X(heif_image_release)

namespace korvanel {

// Handles, images and contexts each have their own release function among the members.
struct HeifEngine {
    static constexpr const char* moduleName = "korvanel_engine_heif";
    static constexpr int version = 1;
    // Changing the list changes this layout, so module and callers must be built from the same
    // one.
    KORVANEL_HEIF_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

inline const HeifEngine* heifEngine()
{
    // Test the result for null before the first member call.
    return lazyTable<HeifEngine>();
}

} // namespace korvanel
