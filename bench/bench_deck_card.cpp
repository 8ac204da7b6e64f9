// Deck cards: decoding a 10 MiB page of cards (every member present, nested
// word and scene objects, loosely typed members holding texts) beside Qt's
// parser alone and simdjson's parse-and-walk of the same bytes, and the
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
#include "BenchSimdjsonWalk.h"

#include <simdjson.h>

#include <algorithm>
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

// A page of about 10 MiB (some 14,000 cards of about 750 bytes), with the
// page's own members.
const QByteArray& cardsPage()
{
    static const QByteArray bytes = [] {
        QByteArray out = R"({"deck":{"id":"d1","name":"Колода"},"cards":[)";
        for (int i = 0; out.size() < 10 * 1024 * 1024; ++i) {
            if (i)
                out += ',';
            out += deckCard(i);
        }
        out +=
            R"(],"total":17000,"filtered":17000,"page":1,"pageCount":1,"perPage":17000,)"
            R"("facets":{"state":{"new":10,"review":16990},"paused":2400,"active":14600,"ankiDecks":[{"name":"Core","count":3}]}})";
        return out;
    }();
    return bytes;
}

void BM_CardsPage10MiB_Records(benchmark::State& state)
{
    const QByteArray& bytes = cardsPage();
    qsizetype cards = 0;
    for (auto _ : state) {
        std::optional<DeckCardsResponse> page = json::decode<DeckCardsResponse>(bytes);
        cards = page->cards.size();
        benchmark::DoNotOptimize(page);
        // Decoding is measured, not the later release of what it made.
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["cards"] = double(cards);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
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

void BM_CardsPage10MiB_SimdjsonParseAndWalk(benchmark::State& state)
{
    const QByteArray& bytes = cardsPage();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root = parser.parse(bytes.constData(), size_t(bytes.size())).value();
        benchmark::DoNotOptimize(bench::walk(root));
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

BENCHMARK(BM_CardsPage10MiB_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage10MiB_QtParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage10MiB_SimdjsonParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPage10MiB_SavedContexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyingTheCards)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUnorderedMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
