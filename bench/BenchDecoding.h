#pragma once
// The decoding benchmarks' shared parts: decoding alone (what it made is
// released outside the timed part), decoding and release (both timed: a
// page that is read is also dropped), simdjson's parse and walk of the same
// bytes (the floor), and the heap and peak memory of one decode.

#include "model/JSONCodec.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include "BenchSimdjsonWalk.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <simdjson.h>

#include <optional>

namespace korvanel::bench {

template<class T>
void decodeOnly(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        std::optional<T> decoded = json::decode<T>(bytes);
        benchmark::DoNotOptimize(decoded);
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

template<class T>
void decodeAndFree(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        T decoded = json::decode<T>(bytes);
        benchmark::DoNotOptimize(decoded);
    } // released here, inside the timed loop
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

inline void simdjsonParseAndWalk(benchmark::State& state, const QByteArray& bytes)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root = parser.parse(bytes.constData(), size_t(bytes.size())).value();
        benchmark::DoNotOptimize(walk(root));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

inline double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

inline double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// One decode after a warm-up, as counters: the heap the result holds per
// element ("bytes_per_<unit>"), the peak resident memory while decoding
// ("peak_MiB") and its rise over the memory before ("peak_rise_MiB").
template<class T, class Count>
void reportDecodedMemory(benchmark::State& state, const QByteArray& bytes, Count count, const char* unit)
{
    json::decode<T>(bytes);
    if (const int clearRefs = ::open("/proc/self/clear_refs", O_WRONLY); clearRefs >= 0) {
        // Resets the peak resident size.
        if (::write(clearRefs, "5", 1) != 1)
            state.counters["peak_not_reset"] = 1;
        ::close(clearRefs);
    }
    const double rssBefore = statusMiB("VmRSS:");
    const double heapBefore = heapBytes();
    const T decoded = json::decode<T>(bytes);
    const double held = heapBytes() - heapBefore;
    const double peak = statusMiB("VmHWM:");
    const double elements = double(count(decoded));
    state.counters[std::string("bytes_per_") + unit] = elements > 0 ? held / elements : 0;
    state.counters[std::string("raw_bytes_per_") + unit] = elements > 0 ? double(bytes.size()) / elements : 0;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_rise_MiB"] = peak - rssBefore;
}

} // namespace korvanel::bench
