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
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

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

// Cards shaped like the service's: texts in three scripts, a level and part
// of speech, examples, a due date, a frequency rank, and for some a saved
// scene context.
DeckCardsCacheStore::Cache makeCache()
{
    const QStringList fronts = {QStringLiteral("勉強"), QStringLiteral("静か"), QStringLiteral("食べる"),
                                QStringLiteral("カタカナ"), QStringLiteral("ゆっくり"), QStringLiteral("図書館")};
    const QStringList backs = {QStringLiteral("учёба, занятия"), QStringLiteral("тихий, спокойный"),
                               QStringLiteral("есть, кушать"), QStringLiteral("катакана"),
                               QStringLiteral("медленно, не спеша"), QStringLiteral("библиотека")};
    std::mt19937 random(20250101);
    DeckCardsCacheStore::Cache cache;
    for (int d = 0; d < deckCount; ++d) {
        QList<DeckCard> cards;
        cards.reserve(cardsPerDeck);
        for (int i = 0; i < cardsPerDeck; ++i) {
            const int w = int(random() % fronts.size());
            DeckCard card;
            card.cardId = QStringLiteral("card-%1-%2").arg(d).arg(i);
            card.front = fronts[w];
            card.back = backs[w];
            card.reading = QStringLiteral("よみかた");
            card.state = i % 3 ? QStringLiteral("review") : QStringLiteral("new");
            card.due = QStringLiteral("2025-02-%1T09:30:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            card.createdAt = QStringLiteral("2024-11-03T18:04:12.517Z");
            card.suspended = false;
            card.level = JSONValue::fromString(QStringLiteral("N%1").arg(1 + i % 5));
            card.partOfSpeech = JSONValue::fromString(QStringLiteral("noun"));
            card.exampleJp = JSONValue::fromString(QStringLiteral("図書館で日本語を静かに勉強します。"));
            card.exampleRu = JSONValue::fromString(QStringLiteral("Я тихо изучаю японский в библиотеке."));
            card.jitenRank = qint64(1 + random() % 20000);
            if (i % 4 == 0)
                card.scene = JSONValue::fromObject({
                    {QStringLiteral("kind"), JSONValue::fromString(QStringLiteral("reading"))},
                    {QStringLiteral("title"), JSONValue::fromString(QStringLiteral("ノルウェイの森 · 12"))},
                    {QStringLiteral("snippet"), JSONValue::fromString(QStringLiteral("彼女は静かに本を読んでいた。"))},
                });
            cards.append(std::move(card));
        }
        cache.insert(QStringLiteral("deck-%1").arg(d), std::move(cards));
    }
    return cache;
}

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
        DeckCardsCacheStore::save(makeCache(), benchToken);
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
// after the first read), the cache file, the status texts.
void ModelConstruction(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        KorvanelModel model(*f.settings, Clock::system(), f.tokenStore);
        benchmark::DoNotOptimize(model.isAuthenticated());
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
