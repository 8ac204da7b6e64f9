// Deck cards: decoding a page of cards of 10, 40 and 160 MiB (every member
// present, nested word and scene objects, loosely typed members holding
// texts) and the 12,000-card cache, alone and with the release of what was
// decoded, beside simdjson's parse-and-walk of the same bytes (and Qt's
// parser alone), and the
// ordered merge of whole decks beside a bare std::unordered_map build and
// lookup over the same identifiers. Run by hand on an optimised build:
//   build/rel/bench/bench_deck_card

#include "model/DeckCard.h"
#include "model/DeckCardIntegration.h"
#include "model/DeckCardResponses.h"
#include "model/JSONCodec.h"
#include "model/KorvanelCard.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>
#include "BenchDeckCards.h"
#include "BenchDecoding.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>

using namespace korvanel;

namespace {

QByteArray deckCard(int i)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray accent = QByteArray::number(i % 5);
    return "{\"cardId\":\"c" + n
        + "\",\"front\":\"猫\",\"back\":\"кот\",\"reading\":\"ねこ\",\"jp\":\"猫\",\"kana\":\"ねこ\","
          "\"ru\":\"кот\",\"word\":{\"jp\":\"猫\",\"kana\":\"ねこ\",\"ru\":\"кот\",\"accent\":"
        + accent + ",\"pitch\":{\"accent\":\"" + accent
        + "\"}},\"state\":\"review\",\"due\":\"2025-03-01\","
          "\"createdAt\":\"2024-11-02\",\"addedAt\":\"2024-11-02\",\"created_at\":\"2024-11-02\",\"added_at\":\"2024-11-02\","
          "\"suspended\":"
        + (i % 7 == 0 ? "true" : "false")
        + ",\"level\":\"N5\",\"partOfSpeech\":\"n\",\"exampleJp\":\"猫がいる\","
          "\"exampleRu\":\"есть кот\",\"accent\":"
        + accent + ",\"pitch\":{\"accent\":" + accent
        + "},\"note\":\"\","
          "\"snippet\":\"猫が\",\"context\":\"猫が\",\"textContext\":{\"kind\":\"reading\",\"snippet\":\"猫\"},"
          "\"tags\":[\"n5\"],\"image\":\"/m/i"
        + n + "\",\"audio\":\"/m/a" + n
        + "\","
          "\"video\":{\"videoId\":\"dQw4w9WgXcQ\",\"startMs\":"
        + QByteArray::number(i * 1000)
        + "},"
          "\"scene\":{\"kind\":\"manga\",\"snippet\":\"猫だ\",\"image\":\"/m/s"
        + n
        + "\"},"
          "\"jitenRank\":"
        + QByteArray::number(1 + i % 30000) + "}";
}

// A page of about 10 MiB times `times` (some 14,000 cards of about 750
// bytes each 10 MiB), with the page's own members.
const QByteArray& cardsPage(int times = 1)
{
    static QHash<int, QByteArray> pages;
    if (const auto found = pages.constFind(times); found != pages.constEnd())
        return *found;
    QByteArray out = R"({"deck":{"id":"d1","name":"Колода"},"cards":[)";
    for (int i = 0; out.size() < times * 10 * 1024 * 1024; ++i) {
        if (i)
            out += ',';
        out += deckCard(i);
    }
    out +=
        R"(],"total":17000,"filtered":17000,"page":1,"pageCount":1,"perPage":17000,)"
        R"("facets":{"state":{"new":10,"review":16990},"paused":2400,"active":14600,"ankiDecks":[{"name":"Core","count":3}]}})";
    return *pages.insert(times, out);
}

qsizetype cardCount(const DeckCardsResponse& page)
{
    return page.cards.size();
}

// Argument: the page's size in 10 MiB (1, 4, 16): the time per card must
// stay flat, the release included.
void BM_CardsPage_Records(benchmark::State& state)
{
    const QByteArray& bytes = cardsPage(int(state.range(0)));
    bench::decodeOnly<DeckCardsResponse>(state, bytes);
    if (state.range(0) == 1)
        bench::reportDecodedMemory<DeckCardsResponse>(state, bytes, cardCount, "card");
}

void BM_CardsPage_RecordsAndFree(benchmark::State& state)
{
    bench::decodeAndFree<DeckCardsResponse>(state, cardsPage(int(state.range(0))));
}

void BM_CardsPage_SimdjsonParseAndWalk(benchmark::State& state)
{
    bench::simdjsonParseAndWalk(state, cardsPage(int(state.range(0))));
}

// The card cache read at start-up: 12 decks of 1,000 cards as the cache
// file holds them.
const QByteArray& cardCache()
{
    static const QByteArray bytes = json::encode(bench::makeDeckCardsCache(12, 1000));
    return bytes;
}

using CardCache = QMap<QString, QList<DeckCard>>;

qsizetype cacheCardCount(const CardCache& cache)
{
    qsizetype cards = 0;
    for (const QList<DeckCard>& deck : cache)
        cards += deck.size();
    return cards;
}

void BM_CardCache12000_Records(benchmark::State& state)
{
    bench::decodeOnly<CardCache>(state, cardCache());
    bench::reportDecodedMemory<CardCache>(state, cardCache(), cacheCardCount, "card");
}

void BM_CardCache12000_RecordsAndFree(benchmark::State& state)
{
    bench::decodeAndFree<CardCache>(state, cardCache());
}

void BM_CardCache12000_SimdjsonParseAndWalk(benchmark::State& state)
{
    bench::simdjsonParseAndWalk(state, cardCache());
}

// The first save of the cache after it was read at start-up: no card of it
// was read yet (read outside the timed part). Against
// BM_CardCache12000_SimdjsonParseAndWalk.
void BM_CardCache12000_FirstSave(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<CardCache>(json::decode<CardCache>(cardCache()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(json::encode(*cache));
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cardCache().size());
}

void BM_CardsPage10MiB_QtParseOnly(benchmark::State& state)
{
    const QByteArray& bytes = cardsPage();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// What the card detail sheet reads on access, for every card of the page.
void BM_CardsPage10MiB_SavedContexts(benchmark::State& state)
{
    const DeckCardsResponse page = json::decode<DeckCardsResponse>(cardsPage());
    for (auto _ : state) {
        qsizetype found = 0;
        for (const DeckCard& card : page.cards)
            found += card.savedMiningContext().has_value() + card.miningVideoContext().has_value();
        benchmark::DoNotOptimize(found);
    }
    state.counters["per_card"] = benchmark::Counter(double(page.cards.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole deck: n details with about 2% repeated identifiers, and n metadata
// entries in another order with about 2% repeats, 2% unknown identifiers and
// 1% without one.
struct DeckLists {
    QList<DeckCard> details;
    QList<KorvanelCard> metadata;
};

const DeckLists& deckOf(qsizetype n)
{
    static QHash<qsizetype, DeckLists> decks;
    auto found = decks.find(n);
    if (found != decks.end())
        return *found;
    std::mt19937 random(20250301);
    const DeckCard model = json::decode<DeckCard>(deckCard(0));
    DeckLists deck;
    deck.details.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        DeckCard card = model;
        const qsizetype id = random() % 50 == 0 ? qsizetype(random() % n) : i;
        card.cardId = QStringLiteral("card-%1-5e1f0c").arg(id);
        card.front = QString::number(i);
        deck.details.append(std::move(card));
    }
    deck.metadata.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        KorvanelCard entry;
        const unsigned roll = random() % 100;
        if (roll == 0)
            ;
        else if (roll < 3)
            entry.cardId = QStringLiteral("card-%1-5e1f0c").arg(random() % n);
        else if (roll < 5)
            entry.cardId = QStringLiteral("unknown-%1").arg(i);
        else
            entry.cardId = QStringLiteral("card-%1-5e1f0c").arg(i);
        entry.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
        entry.jitenRank = qint64(i % 20000);
        deck.metadata.append(std::move(entry));
    }
    std::shuffle(deck.metadata.begin(), deck.metadata.end(), random);
    return *decks.insert(n, std::move(deck));
}

void BM_Ordered(benchmark::State& state)
{
    const DeckLists& deck = deckOf(state.range(0));
    for (auto _ : state) {
        std::optional<QList<DeckCard>> merged = DeckCardIntegration::ordered(deck.details, deck.metadata);
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        merged.reset();
        state.ResumeTiming();
    }
    state.counters["per_card"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: index the details' identifiers, look every entry's one up.
void BM_BareUnorderedMap(benchmark::State& state)
{
    const DeckLists& deck = deckOf(state.range(0));
    for (auto _ : state) {
        std::unordered_map<QString, qsizetype> index;
        index.reserve(size_t(deck.details.size()));
        for (qsizetype i = 0; i < deck.details.size(); ++i)
            index[*deck.details[i].cardId] = i;
        qsizetype hits = 0;
        for (const KorvanelCard& entry : deck.metadata) {
            if (entry.cardId && index.find(*entry.cardId) != index.end())
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["per_card"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The copies the merge hands back, alone: every card of the deck copied
// into a new list.
void BM_CopyingTheCards(benchmark::State& state)
{
    const DeckLists& deck = deckOf(state.range(0));
    for (auto _ : state) {
        std::optional<QList<DeckCard>> copies(std::in_place);
        copies->reserve(deck.details.size());
        for (const DeckCard& card : deck.details)
            copies->append(card);
        benchmark::DoNotOptimize(copies);
        state.PauseTiming();
        copies.reset();
        state.ResumeTiming();
    }
    state.counters["per_card"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_CardsPage_Records)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage_RecordsAndFree)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage_SimdjsonParseAndWalk)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCache12000_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCache12000_RecordsAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCache12000_SimdjsonParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCache12000_FirstSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage10MiB_QtParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage10MiB_SavedContexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyingTheCards)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUnorderedMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
