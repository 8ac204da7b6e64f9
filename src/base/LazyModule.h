#pragma once
// The engines a first window does not need (media playback and decoding,
// text recognition, the tokenizer) live in shared modules of this program's
// own, opened the first time a feature uses one, so that the login window and
// the dashboard load none of their libraries. A module holds one table of the
// engine's functions (`src/base/engines`); its users call through the table.
//
// A module lies beside the executable; programs started from the build tree
// (tests, benchmarks) find it in the build's module folder.

#include <QString>

#include <cstddef>

namespace korvanel {

class LazyModule {
public:
    LazyModule() = delete;

    // Opens the module `name` once per process and returns its table for
    // `version` and `size`, or nullptr when the module is missing, does not
    // open (a library of its own missing) or was built for another table.
    // A failed open is not tried again. Safe from any thread.
    static const void* table(const char* name, int version, std::size_t size);

    // Why `name` did not open; empty when it opened or was not asked for.
    static QString failure(const char* name);

    // Whether `name` is open in this process.
    static bool isOpen(const char* name);
};

// The table of one engine: `Table` names its module (`moduleName`) and its
// layout's `version`. nullptr when the module does not open.
template<class Table>
const Table* lazyTable()
{
    static const Table* const table =
        static_cast<const Table*>(LazyModule::table(Table::moduleName, Table::version, sizeof(Table)));
    return table;
}

} // namespace korvanel

// A table's member and its value, for a list of an engine's C functions.
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name
#define KORVANEL_ENGINE_MEMBER(name) decltype(&::name) name;
#define KORVANEL_ENGINE_ADDRESS(name) &::name,

// In a module's one source: the entry the loader calls, handing out `table`
// for the layout its users were built with.
#define KORVANEL_ENGINE_ENTRY(Table, ...)                                                                                        \
    extern "C" __attribute__((visibility("default"))) const void* korvanel_engine_table(int version, std::size_t size)           \
    {                                                                                                                            \
        static const Table table{__VA_ARGS__};                                                                                   \
        return version == Table::version && size == sizeof(Table) ? &table : nullptr;                                            \
    }
