// The word ranges of 10,000 characters of Japanese (ocrTokenRanges: MeCab,
// the UTF-8 to UTF-16 offsets and the letter test) beside a bare MeCab parse
// of the same UTF-8 text with the same tagger, walking its nodes.

#include "lookup/JapaneseWordTokenizer.h"
#include "lookup/SearchQueryNormalizer.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <mecab.h>

using namespace korvanel;

namespace {

QString japaneseText()
{
    const QString sentence = QStringLiteral("今日は東京タワーの近くで美味しいラーメンを食べました。猫が二匹、窓の外を見ている。");
    QString text;
    while (text.size() < 10000)
        text += sentence;
    return text.left(10000);
}

void BM_OcrTokenRanges(benchmark::State& state)
{
    const QString text = japaneseText();
    for (auto _ : state) {
        QList<TextRange> ranges = SearchQueryNormalizer::ocrTokenRanges(text);
        benchmark::DoNotOptimize(ranges);
    }
}

void BM_BareMeCabParse(benchmark::State& state)
{
    const QByteArray utf8 = japaneseText().toUtf8();
    JapaneseWordTokenizer& tokenizer = JapaneseWordTokenizer::shared();
    for (auto _ : state) {
        const std::lock_guard guard(tokenizer.lock());
        qsizetype count = 0;
        for (const MeCab::Node* node = tokenizer.tagger()->parseToNode(utf8.constData(), size_t(utf8.size())); node;
             node = node->next)
            count += node->length;
        benchmark::DoNotOptimize(count);
    }
}

// The first call loads the dictionary; both measure warm runs.
BENCHMARK(BM_BareMeCabParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OcrTokenRanges)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareMeCabParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OcrTokenRanges)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
