// Decoding large service answers into records, beside the time simdjson
// takes to parse the same bytes and walk every value (the floor), and Qt's
// own JSON parser for reference.

#include "model/DeckRecords.h"
#include "model/JSONCodec.h"
#include "model/QueueRecords.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include "BenchDecoding.h"

#include <simdjson.h>

using namespace korvanel;

namespace {

// Generates large JSON answers in memory and measures how fast they become records, against two
// parsers that build no records. Element builders produce one object per index, and a page builder
// joins them until a size or count limit is reached. Each finished page is a static made on first
// use, so the benchmarks that share it read identical bytes. Most benchmarks are thin wrappers
// that pair one page with one measuring routine.
QByteArray queueItem(int i)
{
    const QByteArray n = QByteArray::number(i);
    // Strings mix Cyrillic and Japanese UTF-8 with escaped quotes and a newline escape, so a
    // decoder has to unescape and cannot just copy bytes. Some numbers vary with the index, so
    // neighbouring items differ: item 7 has accent 2 and pitch accent 3.
    return "{\"id\":\"q" + n + "\",\"cardId\":\"card-" + n + "-7f3a9c\",\"kind\":\"vocab\",\"jp\":\"食べ物" + n
        + "\",\"kana\":\"たべもの\",\"ru\":\"еда, пища \\\"и\\\" продукты\",\"front\":\"食べ物\",\"back\":\"еда\","
          "\"reading\":\"たべもの\",\"level\":\"N4\",\"partOfSpeech\":\"существительное\","
          "\"exampleJp\":\"日本の食べ物はとても美味しいです。\",\"exampleRu\":\"Японская еда очень вкусная.\\n\","
          "\"accent\":"
        + QByteArray::number(i % 5) + ",\"pitch\":{\"accent\":" + QByteArray::number(i % 4)
        + ",\"pattern\":[0,1,1,1],\"source\":\"nhk\"},"
          "\"context\":{\"jp\":\"彼は食べ物を買った。\",\"kana\":\"かれはたべものをかった。\",\"ru\":\"Он купил еду.\","
          "\"targetJp\":\"食べ物\",\"targetKana\":\"たべもの\"},"
          "\"textContext\":{\"kind\":\"reading\",\"sourceUrl\":\"https://example.org/articles/"
        + n + "\",\"sourceTitle\":\"Буфер обмена\",\"snippet\":\"日本の食べ物はとても美味しいです。\",\"image\":\"/api/media/img-"
        + n
        + ".png\"},"
          "\"video\":{\"videoId\":\"dQw4w9WgXcQ\",\"startMs\":"
        + QByteArray::number(i * 1000) + ",\"endMs\":" + QByteArray::number(i * 1000 + 2500)
        + ",\"subtitle\":\"食べ物が好きです\"},\"unknownMember\":{\"a\":[1,2,3]}}";
}

// Builds one deck whose values follow from its index: deck 23 has 23 cards, 23 due, and deck-2 as
// its parent (23 / 10). Only deck 0 is marked as default.
QByteArray deck(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "{\"id\":\"deck-" + n + "\",\"name\":\"Колода " + n
        + " — 日本語\",\"description\":\"Слова из манги и новостей\","
          "\"cardCount\":"
        + n + ",\"isDefault\":" + (i == 0 ? "true" : "false") + ",\"newCount\":12,\"dueCount\":" + QByteArray::number(i % 50)
        + ",\"limits\":{\"newPerDay\":20,\"reviewsPerDay\":200,\"desiredRetention\":0.9,\"desiredRetentionPercent\":90},"
          "\"parentId\":\"deck-"
        + QByteArray::number(i / 10) + "\",\"path\":\"Корень::Колода " + n
        + "\",\"depth\":2,\"collapsed\":false,"
          "\"total\":{\"cardCount\":"
        + n + ",\"newCount\":3,\"dueCount\":4}}";
}

// Joins elements into one list until either limit is met; a limit of 0 is switched off, so at
// least one of the two must be set. The size is tested before an element is added, so a 10 MiB
// page overshoots by at most about one element and the closing members.
QByteArray page(const char* listKey, QByteArray (*element)(int), qsizetype targetBytes, int maxCount = 0)
{
    QByteArray out = "{\"" + QByteArray(listKey) + "\":[";
    for (int i = 0; (maxCount == 0 || i < maxCount) && (targetBytes == 0 || out.size() < targetBytes); ++i) {
        // The comma goes in front of every element but the first, which leaves none trailing
        // before the closing bracket.
        if (i)
            out += ',';
        out += element(i);
    }
    // These closing members are fixed text: the total stays 1 however many elements were written.
    out += "],\"total\":1,\"nextCursor\":\"abc\"}";
    return out;
}

const QByteArray& queuePage()
{
    static const QByteArray bytes = page("items", queueItem, 10 * 1024 * 1024);
    return bytes;
}
const QByteArray& deckPage()
{
    static const QByteArray bytes = page("decks", deck, 10 * 1024 * 1024);
    return bytes;
}
const QByteArray& queue12k()
{
    // A size target of 0 leaves only the count in force, so this page has exactly 12,000 items
    // whatever their length.
    static const QByteArray bytes = page("items", queueItem, 0, 12000);
    return bytes;
}

// Measures the floor in two ways. The shared helper is used by default, while the other path
// constructs a new parser for every iteration and so also pays for allocating and freeing its
// buffers.
void simdjsonFloor(benchmark::State& state, const QByteArray& bytes, bool freshParser)
{
    if (!freshParser) {
        bench::simdjsonParseAndWalk(state, bytes);
        return;
    }
    for (auto _ : state) {
        simdjson::dom::parser fresh;
        // The element points into memory owned by the parser, so the walk has to finish before the
        // parser goes out of scope at the end of the iteration.
        simdjson::dom::element root = fresh.parse(bytes.constData(), size_t(bytes.size())).value();
        benchmark::DoNotOptimize(bench::walk(root));
    }
    // Total input bytes over all iterations, from which the library derives a throughput that can
    // be compared between pages of different sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

template<class T>
void records(benchmark::State& state, const QByteArray& bytes)
{
    bench::decodeOnly<T>(state, bytes);
}

// The document is destroyed at the end of each iteration, so the time covers freeing Qt's tree as
// well as building it. No records are decoded from it.
void qtParse(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_QueuePage10MiB_Records(benchmark::State& s)
{
    records<QueueResponse>(s, queuePage());
}
void BM_QueuePage10MiB_RecordsAndFree(benchmark::State& s)
{
    bench::decodeAndFree<QueueResponse>(s, queuePage());
}
void BM_QueuePage10MiB_SimdjsonFloor(benchmark::State& s)
{
    simdjsonFloor(s, queuePage(), false);
}
// Read beside the plain floor, this shows what it costs when parser memory is not reused between
// answers.
void BM_QueuePage10MiB_SimdjsonFreshParser(benchmark::State& s)
{
    simdjsonFloor(s, queuePage(), true);
}
void BM_QueuePage10MiB_QtParseOnly(benchmark::State& s)
{
    qtParse(s, queuePage());
}
// The same decoding as for the 10 MiB page, but bounded by item count instead of bytes.
void BM_Queue12000_Records(benchmark::State& s)
{
    records<QueueResponse>(s, queue12k());
}
void BM_Queue12000_RecordsAndFree(benchmark::State& s)
{
    bench::decodeAndFree<QueueResponse>(s, queue12k());
}
void BM_Queue12000_SimdjsonFloor(benchmark::State& s)
{
    simdjsonFloor(s, queue12k(), false);
}
void BM_DeckPage10MiB_Records(benchmark::State& s)
{
    records<DecksResponse>(s, deckPage());
}
void BM_DeckPage10MiB_RecordsAndFree(benchmark::State& s)
{
    bench::decodeAndFree<DecksResponse>(s, deckPage());
}
void BM_DeckPage10MiB_SimdjsonFloor(benchmark::State& s)
{
    simdjsonFloor(s, deckPage(), false);
}
void BM_DeckPage10MiB_QtParseOnly(benchmark::State& s)
{
    qtParse(s, deckPage());
}

} // namespace

BENCHMARK(BM_QueuePage10MiB_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuePage10MiB_RecordsAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuePage10MiB_SimdjsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuePage10MiB_SimdjsonFreshParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuePage10MiB_QtParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queue12000_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queue12000_RecordsAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queue12000_SimdjsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckPage10MiB_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckPage10MiB_RecordsAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckPage10MiB_SimdjsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckPage10MiB_QtParseOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
