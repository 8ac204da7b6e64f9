// Start-up of the central model with a deck-cards cache of 12,000 cards,
// beside reading and decoding the same file alone through the cache store,
// and beside the bare floor of reading it and parsing it with QJsonDocument.
// The model reads the token from the Secret Service, so run it inside the
// keyring fixture, on an optimised build, one benchmark per process so that
// the peak resident memory belongs to that benchmark:
//   tests/support/with-keyring.sh build/rel/bench/bench_model_start --benchmark_filter=ModelConstruction
// Counters: "cards" decoded per iteration, "file_MiB", and the process's
// resident memory with the fixture made ("VmRSS_before_MiB"), after the runs
// ("VmRSS_MiB") and at its peak ("VmHWM_MiB").

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "BenchDeckCards.h"
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace korvanel;

namespace {

constexpr int deckCount = 12;
constexpr int cardsPerDeck = 1000;
const QString benchToken = QStringLiteral("kv_benchmark_token_5f2c9e71");

struct Fixture {
    QTemporaryDir data;
    std::unique_ptr<SettingsStore> settings;
    KeychainTokenStore tokenStore;
    qint64 fileBytes = 0;
};

Fixture& fixture()
{
    static Fixture* f = [] {
        auto* made = new Fixture;
        qputenv("XDG_DATA_HOME", made->data.path().toLocal8Bit());
        made->settings = std::make_unique<SettingsStore>(made->data.filePath(QStringLiteral("settings.json")));
        try {
            made->tokenStore.save(benchToken);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "no Secret Service (%s): run inside tests/support/with-keyring.sh\n", error.what());
            std::exit(1);
        }
        DeckCardsCacheStore::save(bench::makeDeckCardsCache(deckCount, cardsPerDeck), benchToken);
        made->fileBytes = QFile(DeckCardsCacheStore::fileURL(benchToken)->toLocalFile()).size();
        return made;
    }();
    return *f;
}

double statusMiB(const char* field)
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

// The resident memory once the fixture is made, before a benchmark runs.
double& baselineMiB()
{
    static double value = 0;
    return value;
}

void reportCounters(benchmark::State& state, qsizetype cards)
{
    state.counters["VmRSS_before_MiB"] = baselineMiB();
    state.counters["cards"] = double(cards);
    state.counters["file_MiB"] = double(fixture().fileBytes) / (1024.0 * 1024.0);
    state.counters["VmRSS_MiB"] = statusMiB("VmRSS:");
    state.counters["VmHWM_MiB"] = statusMiB("VmHWM:");
}

// The whole initializer: stored settings, the token (from the store's copy
// after the first read), the cache file, the status texts. The file is read
// on the thread pool; each iteration waits for that read to end.
void ModelConstruction(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        KorvanelModel model(*f.settings, Clock::system(), f.tokenStore);
        benchmark::DoNotOptimize(model.isAuthenticated());
        QThreadPool::globalInstance()->waitForDone();
        (void)_;
    }
    reportCounters(state, deckCount * cardsPerDeck);
}

// The same, with a token store of its own: one Secret Service lookup each time.
void ModelConstructionWithSecretServiceLookup(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        KeychainTokenStore tokenStore;
        KorvanelModel model(*f.settings, Clock::system(), tokenStore);
        benchmark::DoNotOptimize(model.isAuthenticated());
        QThreadPool::globalInstance()->waitForDone();
        (void)_;
    }
    reportCounters(state, deckCount * cardsPerDeck);
}

// Reading and decoding the file alone, as the model's initializer does it.
void CacheFileReadAndDecode(benchmark::State& state)
{
    fixture();
    qsizetype cards = 0;
    for (auto _ : state) {
        const auto cache = DeckCardsCacheStore::load(benchToken);
        cards = 0;
        for (const auto& list : cache)
            cards += list.size();
        benchmark::DoNotOptimize(cards);
        (void)_;
    }
    reportCounters(state, cards);
}

// The floor: the file's bytes parsed into Qt's JSON tree, nothing decoded.
void CacheFileReadAndQJsonParse(benchmark::State& state)
{
    const QString path = DeckCardsCacheStore::fileURL((fixture(), benchToken))->toLocalFile();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(document.isObject());
        (void)_;
    }
    reportCounters(state, deckCount * cardsPerDeck);
}

BENCHMARK(ModelConstruction)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelConstructionWithSecretServiceLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheFileReadAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheFileReadAndQJsonParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvanel"));
    benchmark::Initialize(&argc, argv);
    fixture();
    baselineMiB() = statusMiB("VmRSS:");
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
