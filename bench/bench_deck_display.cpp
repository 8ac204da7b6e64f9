// The deck screen's filter on every keystroke: deckCardsForDisplay plus a
// text filter over a cached deck of 50,000 cards, beside the same filter as
// a plain linear scan of a list of its own. deckCardsForDisplay hands the
// cached list over without a copy, so the two should be within 1.5 times.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvanel;

namespace {

constexpr int cardCount = 50'000;

QList<DeckCard> makeCards()
{
    QList<DeckCard> cards;
    cards.reserve(cardCount);
    for (int i = 0; i < cardCount; ++i) {
        DeckCard card;
        card.cardId = QStringLiteral("c%1").arg(i);
        card.front = QStringLiteral("言葉%1").arg(i);
        card.back = QStringLiteral("слово %1").arg(i);
        cards.append(card);
    }
    return cards;
}

// One keystroke's filter: the cards whose front or back holds the query.
qsizetype matches(const QList<DeckCard>& cards, const QString& query)
{
    qsizetype count = 0;
    for (const DeckCard& card : cards) {
        if (card.front->contains(query) || card.back->contains(query, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

struct Rig {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store; // no token needed: the model sends nothing here
    std::unique_ptr<KorvanelModel> model;
    Deck deck;

    Rig()
    {
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
        deck.id = QStringLiteral("big");
        KorvanelModelTestPeer(*model).cachedDeckCardsByID().insert(deck.id, makeCards());
    }
};

Rig* rig = nullptr;
const QString query = QStringLiteral("葉4999");

void BM_LinearScan(benchmark::State& state)
{
    const QList<DeckCard> own = makeCards();
    for (auto _ : state)
        benchmark::DoNotOptimize(matches(own, query));
}

void BM_DisplayAndFilter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(matches(rig->model->deckCardsForDisplay(rig->deck), query));
}

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DisplayAndFilter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig setUp;
        rig = &setUp;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
