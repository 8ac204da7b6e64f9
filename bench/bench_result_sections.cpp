// The sections of the dictionary screen's hit list for 500 hits (some words
// twice, a third ranked by the service) while their frequencies arrive:
// every step one more word's frequency comes into the model's cache, and
// the list is built as a redraw builds it (merge of one word's hits, then
// the exact, frequent and other sections in frequency order). Beside it, in
// the same run: a plain stable sort of the same 500 hits by the same cached
// frequency (what a list without merging and sections would still need).
// BM_SectionsPrepared is the redraw path of the list (the merge and exact
// tests kept while only frequencies change); BM_Sections makes everything anew.
//
// Needs a Secret Service for the model's token; run it as
//   tests/support/with-keyring.sh build/bench/bench/bench_result_sections
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (one line), in a Release build without the sanitizers.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "model/DictionaryHit.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

using namespace korvanel;

namespace {

constexpr int hitCount = 500;
const QString query = QStringLiteral("ねこ");

struct Rig {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<KorvanelModelTestPeer> peer;
    QList<DictionaryHit> hits;
    int arrived = 0;

    Rig()
    {
        store.save(QStringLiteral("bench-token"));
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
        // 450 words, 50 of them twice (another gloss); the query itself and
        // a few words that start with it are exact matches.
        for (int i = 0; i < hitCount; ++i) {
            const int word = i < 450 ? i : (i - 450) * 9;
            DictionaryHit hit;
            hit.jp = word == 0 ? query : QStringLiteral("猫%1").arg(word);
            hit.kana = word == 0 ? query : QStringLiteral("ねこ%1").arg(word);
            hit.ru = QStringLiteral("перевод %1, значение %2").arg(word).arg(i);
            if (word % 3 == 0)
                hit.jitenRank = 100 + word * 37;
            hits.append(hit);
        }
    }

    // One more word's frequency arrives; after all of them, the cache empties again.
    void nextArrival()
    {
        const int word = arrived % 450;
        const DictionaryHit& hit = hits.at(word);
        const bool filling = (arrived / 450) % 2 == 0;
        peer->registerFrequency(filling ? FrequencyInfo::fromJitenRank(2000 + word) : std::nullopt, hit.jp, hit.kana);
        ++arrived;
    }
};

Rig* rig = nullptr;

void BM_Sections(benchmark::State& state)
{
    for (auto _ : state) {
        rig->nextArrival();
        const QList<SearchResultSection<DictionaryHit>> sections = rig->model->searchResultSections(
            DictionaryHit::groupedByWord(rig->hits), query, SearchFrequencyFilter::frequentFirst);
        benchmark::DoNotOptimize(sections.size());
    }
}

// The same sections as the dictionary list redraws them: the prepared form
// (merge, word keys, exact tests) is checked against the hits and query and
// reused, so a redraw reads the ranks, sorts and splits.
void BM_SectionsPrepared(benchmark::State& state)
{
    PreparedResultSections prepared;
    for (auto _ : state) {
        rig->nextArrival();
        if (!prepared.isFor(rig->hits, query))
            prepared = rig->model->prepareResultSections(rig->hits, query);
        const QList<SearchResultSection<DictionaryHit>> sections =
            rig->model->searchResultSections(prepared, SearchFrequencyFilter::frequentFirst);
        benchmark::DoNotOptimize(sections.size());
    }
}

// Each hit's cached rank read once, then a stable sort by it.
void BM_PlainSort(benchmark::State& state)
{
    for (auto _ : state) {
        rig->nextArrival();
        QList<std::pair<qint64, qsizetype>> order;
        order.reserve(rig->hits.size());
        for (qsizetype i = 0; i < rig->hits.size(); ++i) {
            const DictionaryHit& hit = rig->hits.at(i);
            std::optional<FrequencyInfo> label = rig->model->frequency(QStringList{hit.jp, hit.kana});
            if (!label)
                label = hit.frequencyInfo();
            const std::optional<qint64> rank = label ? label->numericRank() : std::nullopt;
            order.append({rank.value_or(std::numeric_limits<qint64>::max()), i});
        }
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<DictionaryHit> sorted;
        sorted.reserve(order.size());
        for (const auto& [rank, index] : order)
            sorted.append(rig->hits.at(index));
        benchmark::DoNotOptimize(sorted.size());
    }
}

// The parts of a redraw alone: the merge of one word's hits.
void BM_MergeOnly(benchmark::State& state)
{
    for (auto _ : state) {
        rig->nextArrival();
        benchmark::DoNotOptimize(DictionaryHit::groupedByWord(rig->hits).size());
    }
}

BENCHMARK(BM_PlainSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectionsPrepared)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("local.korvanel.app.API.info=false"));
    benchmark::Initialize(&argc, argv);
    {
        Rig setUp;
        rig = &setUp;
        benchmark::RunSpecifiedBenchmarks();
        rig->peer.reset();
        rig->model.reset();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
