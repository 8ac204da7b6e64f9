// The deck detail screen's filter pass over 20,000 cached cards with every
// filter on (two levels, two scripts, the frequency) and a romaji search,
// beside one std::copy_if pass over the same records with predicates built
// beforehand. The goal is at most twice the reference.

#include "BenchDeckCards.h"
#include "deckviews/DeckCardFilters.h"
#include "lookup/FrequencySort.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/IcuRegex.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace korvanel;

namespace {

const QString search = QStringLiteral("kata");

// Built on the first call and kept for the process. main makes that call before the benchmarks
// run, so generating the 20,000 cards falls in no timed loop.
const QList<DeckCard>& cards()
{
    static const QList<DeckCard> list = bench::makeDeckCardsCache(1, 20'000).first();
    return list;
}

DeckCardFilters::Choice choice(const QString& frequency)
{
    return DeckCardFilters::Choice{DeckCardFilters::selectedLevels(QStringLiteral("N5,N3,N2")),
                                   DeckCardFilters::selectedScripts(QStringLiteral("hiragana,kanji")), frequency};
}

// Applies the text, level and script tests in turn, dropping a card at its first failure. The
// frequency choice then either drops the cards that are not frequent or, with frequentFirst, keeps
// them and sorts them to the back.
std::vector<DeckCard> reference(const QList<DeckCard>& source, bool frequentFirst)
{
    // Static, so the patterns are compiled once, while the search candidates below are worked out
    // again on each call and count in the timed pass.
    static const IcuRegex hiragana(u"^[\\p{sc=Hiragana}ー]+$");
    static const IcuRegex kanji(u"\\p{sc=Han}");
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(search);
    const QStringList codes{QStringLiteral("N5"), QStringLiteral("N3"), QStringLiteral("N2")};
    // A missing rank, 0 and 100001 all count as not frequent; 1 and 100000 are both inside the
    // range.
    const auto frequent = [](const DeckCard& card) {
        return card.jitenRank && *card.jitenRank >= 1 && *card.jitenRank <= 100000;
    };
    std::vector<DeckCard> kept;
    std::copy_if(source.cbegin(), source.cend(), std::back_inserter(kept), [&](const DeckCard& card) {
        const QString front = card.displayFront();
        if (!SearchQueryNormalizer::matches({front, card.displayReading(), card.displayBack()}, candidates))
            return false;
        const std::optional<QString> level = card.level ? card.level->displayString() : std::nullopt;
        if (!level)
            return false;
        // The code may stand anywhere in the level's text and in either case: "jlpt n3" becomes
        // "JLPT N3" and passes on "N3".
        const QString upper = level->toUpper();
        if (std::none_of(codes.cbegin(), codes.cend(), [&](const QString& code) { return upper.contains(code); }))
            return false;
        // Hiragana must fill the whole front, while one kanji anywhere is enough: ねこ passes the
        // first test, 食べる the second, and カタカナ fails both.
        if (!hiragana.firstMatch(front) && !kanji.firstMatch(front))
            return false;
        return frequentFirst || frequent(card);
    });
    if (frequentFirst)
        std::stable_sort(kept.begin(), kept.end(), [&](const DeckCard& a, const DeckCard& b) {
            // Ranks 300, none, 20 come out as 20, 300, none. Past this test both cards are
            // frequent or neither is, so the ranks are read only when both exist. Two cards that
            // are not frequent compare equal, and the stable sort leaves them in source order.
            if (frequent(a) != frequent(b))
                return frequent(a);
            return frequent(a) && *a.jitenRank < *b.jitenRank;
        });
    return kept;
}

void BM_CopyIfReference(benchmark::State& state)
{
    const bool frequentFirst = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(reference(cards(), frequentFirst));
    // Counted by one more pass after the timed loop; BM_FilteredDeckCards reports the same
    // counter, so the two results can be compared by size.
    state.counters["kept"] = double(reference(cards(), frequentFirst).size());
}

void BM_FilteredDeckCards(benchmark::State& state)
{
    const DeckCardFilters::Choice chosen =
        choice(state.range(0) ? QStringLiteral("frequentFirst") : QStringLiteral("onlyFrequent"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DeckCardFilters::filteredDeckCards(cards(), search, chosen));
    state.counters["kept"] = double(DeckCardFilters::filteredDeckCards(cards(), search, chosen).size());
}

// Argument 0: "onlyFrequent"; 1: "frequentFirst" (the reference sorts too).
BENCHMARK(BM_CopyIfReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilteredDeckCards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    (void)cards();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
