/*
 * Gives the archive code its libzip calls through a struct of function members, so that it does
 * not link the library. The names listed below become the members here and their addresses in the
 * module's table, and zipEngine() returns that table or null. Reading and writing share the one
 * list, so either kind of caller makes the same null test first.
 */
#pragma once
// libzip's functions as the ZIP reader and the settings archive use them,
// from the module korvanel_engine_zip (opened on first use: see
// LazyModule.h), so a start that opens no archive loads neither libzip nor
// the compression and crypto libraries it brings. Call them as
// `zipEngine()->zip_open(...)`; without the table an archive does not open,
// as an unreadable one does not.

#include "base/LazyModule.h"

#include <zip.h>

// zip_close frees the archive only when it succeeds; after a failure the archive is still open and
// needs zip_discard. zip_file_add likewise takes over its source only on success, and otherwise
// the caller releases it with zip_source_free. Data handed to zip_source_buffer is read when
// zip_close writes the archive, so it has to live until then.
#define KORVANEL_ZIP_FUNCTIONS(X)                                                                                                \
    X(zip_close)                                                                                                                 \
    X(zip_dir_add)                                                                                                               \
    X(zip_discard)                                                                                                               \
    X(zip_error_code_zip)                                                                                                        \
    X(zip_fclose)                                                                                                                \
    X(zip_fdopen)                                                                                                                \
    X(zip_file_add)                                                                                                              \
    X(zip_file_get_error)                                                                                                        \
    X(zip_file_get_external_attributes)                                                                                          \
    X(zip_fopen_index)                                                                                                           \
    X(zip_fread)                                                                                                                 \
    X(zip_get_error)                                                                                                             \
    X(zip_get_name)                                                                                                              \
    X(zip_get_num_entries)                                                                                                       \
    X(zip_name_locate)                                                                                                           \
    X(zip_open)                                                                                                                  \
    X(zip_set_file_compression)                                                                                                  \
    X(zip_source_buffer)                                                                                                         \
    X(zip_source_free)                                                                                                           \
    X(zip_stat_index)                                                                                                            \
    X(zip_stat_init)

namespace korvanel {

// Error objects and entry names got through these members belong to the archive or open entry:
// read them before closing it.
struct ZipEngine {
    static constexpr const char* moduleName = "korvanel_engine_zip";
    // Stays the same when the list changes, so a new layout needs a new number set by hand.
    static constexpr int version = 1;
    KORVANEL_ZIP_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

// A null result is an ordinary outcome that callers treat as an archive that did not open.
inline const ZipEngine* zipEngine()
{
    return lazyTable<ZipEngine>();
}

} // namespace korvanel
