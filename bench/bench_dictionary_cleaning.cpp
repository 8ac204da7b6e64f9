// Cost of cleaning dictionary glosses, beside the same pattern set run raw in
// ICU (patterns compiled once, no conversions, no shortcuts), and of grouping
// dictionary hits by word, beside the creation of the kana transliterator that
// the word key keeps per thread. Run by hand on an optimised build:
//   build/rel/bench/bench_dictionary_cleaning
// The "per_item" counter is the time per gloss or per hit.

#include "model/DictionaryHit.h"
#include "model/DictionaryTextCleaner.h"
#include "model/SearchResultWordKey.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <random>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int glossCount = 10000;

// Glosses shaped like the service's: codes, circled senses, markup, references,
// furigana, reading markers, Japanese tails, long runs that need a cut.
QList<QString> makeGlosses()
{
    const QList<QString> words = {u"идти"_s,      u"ходить"_s, u"ехать"_s,   u"смотреть"_s, u"видеть"_s,  u"тихий"_s,
                                  u"спокойный"_s, u"книга"_s,  u"учитель"_s, u"школа"_s,    u"быстро"_s,  u"говорить"_s,
                                  u"вода"_s,      u"огонь"_s,  u"(разг.)"_s, u"что-л."_s,   u"кого-л."_s, u"в знач."_s};
    const QList<QString> codes = {u"n"_s, u"vs"_s, u"v5k"_s, u"adj-na"_s, u"uk"_s, u"exp"_s, u"adv"_s};
    const QList<QString> japanese = {u"行く"_s, u"見る"_s, u"静か"_s, u"カタカナ"_s, u"ひらがな"_s};
    std::mt19937 random(20240601);
    const auto pick = [&](const QList<QString>& list) { return list[random() % list.size()]; };
    const auto phrase = [&](int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << pick(words);
        return parts.join(u", "_s);
    };

    QList<QString> glosses;
    glosses.reserve(glossCount);
    for (int i = 0; i < glossCount; ++i) {
        QString gloss;
        switch (i % 8) {
        case 0: gloss = pick(codes) + u' ' + pick(codes) + u' ' + phrase(2) + u"; "_s + phrase(2); break;
        case 1: gloss = u"① "_s + phrase(3) + u" ② "_s + phrase(2) + u" ③ "_s + phrase(1); break;
        case 2: gloss = u"<b>"_s + pick(codes) + u"</b> 【разг.】 "_s + phrase(2) + u"<br>"_s + phrase(3); break;
        case 3: gloss = u"&quot;"_s + phrase(1) + u"&quot; // "_s + phrase(2) + u" &amp; "_s + phrase(1); break;
        case 4: gloss = u"{漢字|かんじ} "_s + phrase(2) + u" ⊞ かな ← ∅ · 仮名 (устар.)"_s; break;
        case 5: gloss = phrase(2) + u' ' + pick(japanese) + u"する "_s + phrase(1); break;
        case 6: gloss = u"1) "_s + phrase(12) + u" ∥ "_s + phrase(10); break;
        default: gloss = phrase(3) + u" → "_s + phrase(1) + u"※¶◇"_s; break;
        }
        glosses.append(gloss);
    }
    return glosses;
}

const QList<QString>& glosses()
{
    static const QList<QString> list = makeGlosses();
    return list;
}

void perItem(benchmark::State& state, qsizetype items)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
    state.counters["per_item"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- The reference: the cleaning pattern set in ICU alone -------------------

struct RawPatterns {
    enum : std::size_t { Br, Block, Tag, Lenticular, Braces, MarkerTail, Space, Bar, Number, Tail, Count };
    std::array<std::unique_ptr<icu::RegexMatcher>, Count> matchers;
    std::unique_ptr<icu::BreakIterator> characters;

    RawPatterns()
    {
        const char16_t* sources[Count] = {u"<br\\s*/?>",
                                          u"</(p|div|li)>",
                                          u"<[^>]+>",
                                          u"【([^】]+)】",
                                          u"\\{([^{}]*)\\}",
                                          u"\\s*⊞.*$",
                                          u"\\s+",
                                          u"\\s*[∥‖]\\s*",
                                          u"^(?:[①②③④⑤⑥⑦⑧⑨⑩]|\\d+[.)])\\s*",
                                          u"\\s(?=[\\p{Han}\\p{Hiragana}\\p{Katakana}]{2,})"};
        for (std::size_t i = 0; i < Count; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            matchers[i].reset(new icu::RegexMatcher(icu::UnicodeString(sources[i]), 0, status));
        }
        UErrorCode status = U_ZERO_ERROR;
        characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }

    icu::UnicodeString replace(std::size_t pattern, const icu::UnicodeString& text, const icu::UnicodeString& with)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::RegexMatcher& matcher = *matchers[pattern];
        matcher.reset(text);
        return matcher.replaceAll(with, status);
    }

    icu::UnicodeString clean(const icu::UnicodeString& input, int32_t limit)
    {
        static const icu::UnicodeString lf(u"\n"), none, space(u" "), group(u"$1"), bar(u" ∥ ");
        icu::UnicodeString text = replace(Br, input, lf);
        text = replace(Block, text, lf);
        text = replace(Tag, text, none);
        text.findAndReplace(u"&nbsp;", u" ");
        text.findAndReplace(u"&quot;", u"\"");
        text.findAndReplace(u"&#39;", u"'");
        text.findAndReplace(u"&lt;", u"<");
        text.findAndReplace(u"&gt;", u">");
        text.findAndReplace(u"&amp;", u"&");
        text.findAndReplace(u"//", u" — ");
        text.findAndReplace(u"※", u"");
        text = replace(Lenticular, text, group);
        text.findAndReplace(u"¶", u"");
        text.findAndReplace(u"◇", u"");
        text = replace(Braces, text, group);
        for (const char16_t* brace : {u"{", u"}", u"｛", u"｝"})
            text.findAndReplace(brace, u"");

        icu::UnicodeString joined;
        int32_t start = 0;
        for (int32_t i = 0; i <= text.length(); ++i) {
            if (i < text.length() && text[i] != u'\n' && text[i] != u'\r')
                continue;
            icu::UnicodeString piece = replace(MarkerTail, icu::UnicodeString(text, start, i - start), none);
            piece.trim();
            if (!piece.isEmpty()) {
                if (!joined.isEmpty())
                    joined += u' ';
                joined += piece;
            }
            start = i + 1;
        }
        text = replace(Space, joined, space);
        text = replace(Bar, text, bar);
        text.trim();
        text = replace(Number, text, none);

        characters->setText(text);
        int32_t count = 0;
        int32_t end = 0;
        for (int32_t pos = characters->next(); pos != icu::BreakIterator::DONE; pos = characters->next()) {
            if (++count == limit)
                end = pos;
        }
        if (count <= limit)
            return text;
        icu::UnicodeString cut(text, 0, end);
        cut.trim();
        return cut + u'…';
    }
};

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

void BM_Clean(benchmark::State& state)
{
    const QList<QString>& input = glosses();
    for (auto _ : state) {
        for (const QString& gloss : input)
            benchmark::DoNotOptimize(DictionaryTextCleaner::clean(gloss, DictionaryTextCleaner::displayLimit));
    }
    perItem(state, input.size());
}
BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond);

void BM_PrimaryTranslation(benchmark::State& state)
{
    const QList<QString>& input = glosses();
    for (auto _ : state) {
        for (const QString& gloss : input)
            benchmark::DoNotOptimize(DictionaryTextCleaner::primaryTranslation(gloss));
    }
    perItem(state, input.size());
}
BENCHMARK(BM_PrimaryTranslation)->Unit(benchmark::kMillisecond);

// Reference for `clean`: the same steps over ICU strings.
void BM_RawIcuClean(benchmark::State& state)
{
    QList<icu::UnicodeString> input;
    for (const QString& gloss : glosses())
        input.append(toIcu(gloss));
    RawPatterns raw;
    for (auto _ : state) {
        for (const icu::UnicodeString& gloss : input)
            benchmark::DoNotOptimize(raw.clean(gloss, 180));
    }
    perItem(state, input.size());
}
BENCHMARK(BM_RawIcuClean)->Unit(benchmark::kMillisecond);

// Reference for `primaryTranslation`: two raw cleans and the Japanese-tail search.
void BM_RawIcuPrimaryTranslation(benchmark::State& state)
{
    QList<icu::UnicodeString> input;
    for (const QString& gloss : glosses())
        input.append(toIcu(gloss));
    RawPatterns raw;
    for (auto _ : state) {
        for (const icu::UnicodeString& gloss : input) {
            icu::UnicodeString s = raw.clean(gloss, INT32_MAX);
            icu::RegexMatcher& tail = *raw.matchers[RawPatterns::Tail];
            tail.reset(s);
            UErrorCode status = U_ZERO_ERROR;
            if (tail.find())
                s.truncate(tail.start(status));
            benchmark::DoNotOptimize(raw.clean(s, 180));
        }
    }
    perItem(state, input.size());
}
BENCHMARK(BM_RawIcuPrimaryTranslation)->Unit(benchmark::kMillisecond);

// --- Grouping ---------------------------------------------------------------

constexpr int hitCount = 5000;

// A search answer: about 2,000 words, most of them coming back two or three
// times with other glosses, with readings in hiragana, katakana or half-width
// katakana, some ranked.
QList<DictionaryHit> makeHits()
{
    const QList<QString> kanji = {u"見"_s, u"行"_s, u"学"_s, u"校"_s, u"語"_s, u"静"_s, u"書"_s, u"読"_s, u"水"_s, u"火"_s,
                                  u"日"_s, u"本"_s, u"人"_s, u"大"_s, u"小"_s, u"山"_s, u"川"_s, u"田"_s, u"中"_s, u"手"_s};
    const QList<QString> hiragana = {u"か"_s, u"き"_s, u"く"_s, u"さ"_s, u"し"_s, u"た"_s, u"な"_s, u"み"_s, u"る"_s, u"ん"_s};
    const QList<QString> katakana = {u"カ"_s, u"キ"_s, u"ク"_s, u"サ"_s, u"シ"_s, u"タ"_s, u"ナ"_s, u"ミ"_s, u"ル"_s, u"ン"_s};
    const QList<QString> halfWidth = {u"ｶ"_s, u"ｷ"_s, u"ｸ"_s, u"ｻ"_s, u"ｼ"_s, u"ﾀ"_s, u"ﾅ"_s, u"ﾐ"_s, u"ﾙ"_s, u"ﾝ"_s};
    const QList<QString>& glossList = glosses();
    std::mt19937 random(7);
    QList<DictionaryHit> hits;
    hits.reserve(hitCount);
    for (int i = 0; hits.size() < hitCount; ++i) {
        const int word = int(random() % 2000);
        const QString jp = kanji[word % 20] + kanji[(word / 20) % 20] + hiragana[word / 400];
        const QList<int> syllables = {word % 10, (word / 10) % 10, (word / 100) % 10};
        const int script = int(random() % 4);
        QString kana;
        for (const int syllable : syllables)
            kana += (script == 0 ? katakana : script == 1 ? halfWidth : hiragana)[syllable];
        DictionaryHit hit;
        hit.jp = jp;
        hit.kana = kana;
        hit.ru = glossList[i % glossList.size()];
        hit.pos = u"n"_s;
        if (random() % 3 == 0)
            hit.jitenRank = qint64(random() % 120000);
        hits.append(hit);
    }
    return hits;
}

void BM_GroupedByWord(benchmark::State& state)
{
    const QList<DictionaryHit> hits = makeHits();
    std::size_t words = 0;
    for (auto _ : state) {
        const QList<DictionaryHit> grouped = DictionaryHit::groupedByWord(hits);
        words = grouped.size();
        benchmark::DoNotOptimize(grouped.data());
    }
    state.counters["words"] = double(words);
    perItem(state, hits.size());
}
BENCHMARK(BM_GroupedByWord)->Unit(benchmark::kMillisecond);

void BM_WordKey(benchmark::State& state)
{
    const QList<DictionaryHit> hits = makeHits();
    for (auto _ : state) {
        for (const DictionaryHit& hit : hits)
            benchmark::DoNotOptimize(SearchResultWordKey::make(hit.jp, hit.kana));
    }
    perItem(state, hits.size());
}
BENCHMARK(BM_WordKey)->Unit(benchmark::kMillisecond);

// The translation line of every grouped hit, as the result list shows it.
void BM_DisplayTranslationOfGrouped(benchmark::State& state)
{
    const QList<DictionaryHit> grouped = DictionaryHit::groupedByWord(makeHits());
    for (auto _ : state) {
        for (const DictionaryHit& hit : grouped)
            benchmark::DoNotOptimize(hit.displayTranslation());
    }
    perItem(state, grouped.size());
}
BENCHMARK(BM_DisplayTranslationOfGrouped)->Unit(benchmark::kMillisecond);

// Reference: what the word key would pay per call with a new transliterator.
void BM_RawIcuTransliteratorCreation(benchmark::State& state)
{
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> transliterator(
            icu::Transliterator::createInstance("Katakana-Hiragana", UTRANS_FORWARD, status));
        benchmark::DoNotOptimize(transliterator.get());
    }
    perItem(state, 1);
}
BENCHMARK(BM_RawIcuTransliteratorCreation)->Unit(benchmark::kMicrosecond);

} // namespace

// Growth on the texts that cost the regular expressions the square of their
// length: a run of "【" (brackets never closed), of "<a" (tags never
// closed) and of reading markers whose note is never closed; for the
// reading markers also markers that never reach their empty-set sign and
// markup before such markers. Arguments: the pattern (0 to 4) and the length
// in UTF-16 units; the time must grow linearly with the length ("per_unit"
// stays flat).
QString adversarial(int64_t pattern, int64_t length)
{
    static const QString units[] = {u"【"_s, u"<a"_s, u"⊞ かな ← ∅ ("_s, u"⊞ a ← "_s, u"<b>{a|b}⊞ ⊞a←"_s};
    const QString& unit = units[pattern];
    QString text;
    text.reserve(qsizetype(length) + unit.size());
    while (text.size() < length)
        text += unit;
    text.truncate(qsizetype(length));
    return text;
}

void BM_AdversarialClean(benchmark::State& state)
{
    const QString text = adversarial(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryTextCleaner::primaryTranslation(text));
    state.counters["per_unit"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdversarialClean)->ArgsProduct({{0, 1, 2}, {10000, 40000, 160000}})->Unit(benchmark::kMillisecond);

void BM_AdversarialReadingMarkers(benchmark::State& state)
{
    const QString text = adversarial(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryTextCleaner::readingMarkers(text));
    state.counters["per_unit"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdversarialReadingMarkers)->ArgsProduct({{2, 3, 4}, {10000, 40000, 160000, 640000}})->Unit(benchmark::kMillisecond);

// The floor of the growth series: one pass over the text's units.
void BM_AdversarialScanFloor(benchmark::State& state)
{
    const QString text = adversarial(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.count(u'⊞') + text.count(u'<') + text.count(u'【'));
    state.counters["per_unit"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdversarialScanFloor)->ArgsProduct({{0, 1, 2}, {10000, 40000, 160000}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
