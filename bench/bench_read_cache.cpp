// The read cache's own costs: a hit (key hashing plus lookup) beside the two
// bare SHA-256 computations it contains, stores of many small bodies, and
// stores into a cache that is full, where every store evicts.

#include "base/Clock.h"
#include "client/APIReadCache.h"

#include <QCryptographicHash>

#include <benchmark/benchmark.h>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

const QUrl lookupUrl(QStringLiteral("https://korvanel.test/api/v1/lookup?q=%E7%8C%AB&full=1"));
const QUrl translateUrl(QStringLiteral("https://korvanel.test/api/v1/translate"));
const QByteArray authorization = "Bearer " + QByteArray(40, 'k');

QCoro::Task<QByteArray> ready(QByteArray body)
{
    co_return body;
}

// A load that answers at once, so every read below runs synchronously.
APIReadCache::Load answering(QByteArray body)
{
    return [body](CancelToken) { return ready(body); };
}

QCoro::Task<void> capture(QCoro::Task<QByteArray> task, QByteArray* out)
{
    *out = co_await std::move(task);
}

QByteArray finished(QCoro::Task<QByteArray> task)
{
    QByteArray out;
    capture(std::move(task), &out);
    return out;
}

QByteArray bodyFor(int64_t bodyBytes)
{
    return QByteArray(qsizetype(bodyBytes), 'b');
}

QUrl urlFor(int64_t bodyBytes)
{
    return bodyBytes > 0 ? translateUrl : lookupUrl;
}

std::optional<QString> methodFor(int64_t bodyBytes)
{
    return bodyBytes > 0 ? QStringLiteral("POST") : QStringLiteral("GET");
}

// (a) A hit through the whole road: read-only check, two SHA-256, lookup.
// Argument: the request body's size (0: a GET lookup; else a translation).
void BM_CacheHit(benchmark::State& state)
{
    const QByteArray body = bodyFor(state.range(0));
    APIReadCache cache(Clock::system());
    const auto load = answering(QByteArray(2000, 'r'));
    finished(cache.serve(methodFor(state.range(0)), urlFor(state.range(0)), authorization, body, load, {}));
    for (auto _ : state) {
        QByteArray answer =
            finished(cache.serve(methodFor(state.range(0)), urlFor(state.range(0)), authorization, body, load, {}));
        benchmark::DoNotOptimize(answer);
    }
    state.counters["loads_kept"] = cache.keptCount();
}
BENCHMARK(BM_CacheHit)->Arg(0)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The reference for (a): the two bare SHA-256 of the same bytes.
void BM_TwoBareSha256(benchmark::State& state)
{
    const QByteArray body = bodyFor(state.range(0));
    QByteArray text = authorization + '\n' + urlFor(state.range(0)).toEncoded() + '\n'
        + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    for (auto _ : state) {
        QByteArray bodyHash = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
        QByteArray keyHash = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
        benchmark::DoNotOptimize(bodyHash);
        benchmark::DoNotOptimize(keyHash);
    }
}
BENCHMARK(BM_TwoBareSha256)->Arg(0)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The lookup alone, with the key computed beforehand.
void BM_CacheHitLookupOnly(benchmark::State& state)
{
    APIReadCache cache(Clock::system());
    const auto load = answering(QByteArray(2000, 'r'));
    const QString key = APIReadCache::requestKey(authorization, lookupUrl, {});
    finished(cache.data(key, 300s, load, {}));
    for (auto _ : state) {
        QByteArray answer = finished(cache.data(key, 300s, load, {}));
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_CacheHitLookupOnly)->Unit(benchmark::kMicrosecond);

QList<QString> keys(int count, int offset = 0)
{
    QList<QString> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QUrl url(QStringLiteral("https://korvanel.test/api/v1/lookup?q=%1").arg(offset + i));
        result.append(APIReadCache::requestKey(authorization, url, {}));
    }
    return result;
}

// (b) N stores of 200-byte bodies into an empty cache (each a miss that
// loads and stores). Linear stores keep the time per store flat as N grows.
void BM_StoreSmallBodies(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<QString> storeKeys = keys(count);
    const auto load = answering(QByteArray(200, 's'));
    for (auto _ : state) {
        auto cache = std::make_unique<APIReadCache>(Clock::system());
        for (const QString& key : storeKeys)
            finished(cache->data(key, 300s, load, {}));
        benchmark::DoNotOptimize(cache->keptCount());
        // The cache's destruction is not part of the figure.
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StoreSmallBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// (c) 1,000 stores into a cache that is full (1,024 bodies of 32 KiB or
// 8,192 of 4 KiB, the budget exactly): every store evicts the earliest body.
void BM_StoreIntoFullCache(benchmark::State& state)
{
    const int kept = int(state.range(0));
    const qsizetype size = qsizetype(APIReadCache::maximumBytes / kept);
    const QList<QString> fillKeys = keys(kept);
    const QList<QString> storeKeys = keys(1000, kept);
    const auto load = answering(QByteArray(size, 'f'));
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<APIReadCache>(Clock::system());
        for (const QString& key : fillKeys)
            finished(cache->data(key, 300s, load, {}));
        state.ResumeTiming();
        for (const QString& key : storeKeys)
            finished(cache->data(key, 300s, load, {}));
        benchmark::DoNotOptimize(cache->keptCount());
        state.PauseTiming();
        const bool full = cache->keptCount() == kept && cache->keptBytes() == APIReadCache::maximumBytes;
        cache.reset();
        state.ResumeTiming();
        if (!full) {
            state.SkipWithError("the cache did not stay full");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StoreIntoFullCache)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
