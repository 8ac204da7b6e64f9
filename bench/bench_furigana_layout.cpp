// Layout and paint of the furigana text for a 5,000-character gloss with
// 500 ruby groups, at widths 300, 600 and 1200, beside QTextLayout of the
// same plain text (the reference) in the same run.
//
//   FuriganaRelayout/<width>   a resize: new lines for the width (the width
//                              alternates by one pixel so no line is kept),
//                              then a paint of the whole text
//   FuriganaLinesOnly/<width>  the same resize without the paint
//   FuriganaFirstLayout/<width> a new text: clean-up, parsing, measuring,
//                              lines and paint
//   TextLayoutReference/<width> QTextLayout of the text without markup:
//                              lines for the width, then a draw
//
// And a 500-character example (50 ruby groups) from nothing to pixels,
// beside one QPainter::drawText of the same characters (the reference):
//
//   ShortTextCleanUp           the clean-up alone
//   ShortTextSegments          the segments of the cleaned text alone
//   ShortTextWhole/<width>     a new text: clean-up, segments, measuring,
//                              lines and paint
//   ShortTextDrawText/<width>  QPainter::drawText of the text without markup,
//                              word-wrapped in the same width
//   ShortTextUnseen/300        the whole way for texts whose characters no
//                              furigana text has measured or shaped before
//   ShortTextUnseenDrawText/300 drawText of the same texts (the reference;
//                              building the text is counted on both sides)
//
// The "widgets" counter shows that the whole text is one widget.

#include "BenchWidgetsMain.h"
#include "base/SettingsStore.h"
#include "presentation/FuriganaText.h"
#include "ui/KorvanelStyles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <memory>

using namespace korvanel;

namespace {

// `chunks` chunks of ten characters each: a ruby group of one or two bases
// and plain Japanese, Latin and Cyrillic text.
QString gloss(int chunks = 500)
{
    static const QString groups[] = {
        QStringLiteral("{語|ご}"),         QStringLiteral("{日本|にほん}"), QStringLiteral("{食|た}"),
        QStringLiteral("{学校|がっこう}"), QStringLiteral("{猫|ねこ}"),     QStringLiteral("{友達|ともだち}"),
    };
    static const QString fillers[] = {
        QStringLiteral("べる、есть еду"), QStringLiteral("の本を読む book"), QStringLiteral("へ行く idti!"),
        QStringLiteral("です。слово."),   QStringLiteral("が好きです okay"), QStringLiteral("と遊ぶ ask me"),
    };
    QString text;
    for (int i = 0; i < chunks; ++i) {
        const QString& group = groups[i % 6];
        const bool twoBases = group.indexOf(QChar(u'|')) == 3;
        text += group + fillers[(i * 5) % 6].left(twoBases ? 8 : 9);
    }
    return text;
}

struct Fixture {
    QTemporaryDir directory;
    SettingsStore settings{directory.filePath(QStringLiteral("settings.json"))};
    Fixture() { settings.set(QStringLiteral("furiganaDisplayMode"), QStringLiteral("above")); }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

QFont glossFont()
{
    return KorvanelStyles::font(KorvanelFont::body);
}

void FuriganaRelayout(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText text(fixture().settings, gloss());
    text.setFont(glossFont());
    const int tallest = text.heightForWidth(width - 1);
    QImage image(width, tallest, QImage::Format_ARGB32_Premultiplied);
    int flip = 0;
    for (auto _ : state) {
        const int w = width - (flip ^= 1);
        text.resize(w, text.heightForWidth(w));
        image.fill(Qt::white);
        text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    state.counters["widgets"] = double(1 + text.findChildren<QWidget*>().size());
    state.counters["characters"] = double(text.displayedText().size());
    state.counters["height"] = double(text.height());
}

void FuriganaLinesOnly(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText text(fixture().settings, gloss());
    text.setFont(glossFont());
    int flip = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.heightForWidth(width - (flip ^= 1)));
}

void FuriganaFirstLayout(benchmark::State& state)
{
    const int width = int(state.range(0));
    const QString texts[] = {gloss(), gloss() + QStringLiteral("。")};
    FuriganaText text(fixture().settings);
    text.setFont(glossFont());
    text.setValue(texts[1]);
    QImage image(width, text.heightForWidth(width), QImage::Format_ARGB32_Premultiplied);
    int flip = 0;
    for (auto _ : state) {
        text.setValue(texts[flip ^= 1]);
        text.resize(width, text.heightForWidth(width));
        image.fill(Qt::white);
        text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void TextLayoutReference(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText source(fixture().settings, gloss());
    const QString plain = source.displayedText();
    const QFont font = glossFont();
    QImage image(width, 4000, QImage::Format_ARGB32_Premultiplied);
    int flip = 0;
    for (auto _ : state) {
        const int w = width - (flip ^= 1);
        QTextLayout layout(plain, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(w);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(0, 0));
    }
}

// The 500-character example, and a second one that differs in one place so
// that each iteration starts from a new text.
const QString& shortText(int which)
{
    static const QString texts[] = {gloss(50), gloss(50).replace(QStringLiteral("{猫|ねこ}"), QStringLiteral("{犬|いぬ}"))};
    return texts[which];
}

void ShortTextCleanUp(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FuriganaText::sanitized(shortText(0)));
    state.counters["characters"] = double(FuriganaText(fixture().settings, shortText(0)).displayedText().size());
}

void ShortTextSegments(benchmark::State& state)
{
    const QString cleaned = FuriganaText::sanitized(shortText(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FuriganaText::segments(cleaned));
    state.counters["segments"] = double(FuriganaText::segments(cleaned).size());
}

void ShortTextWhole(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText text(fixture().settings);
    text.setFont(glossFont());
    text.setValue(shortText(1));
    QImage image(width, text.heightForWidth(width) + 40, QImage::Format_ARGB32_Premultiplied);
    int flip = 0;
    for (auto _ : state) {
        text.setValue(shortText(flip ^= 1));
        text.resize(width, text.heightForWidth(width));
        image.fill(Qt::white);
        text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    state.counters["height"] = double(text.height());
}

void ShortTextDrawText(benchmark::State& state)
{
    const int width = int(state.range(0));
    const QString plain = FuriganaText(fixture().settings, shortText(0)).displayedText();
    const QFont font = glossFont();
    QImage image(width, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, width, 1000), Qt::TextWordWrap | Qt::TextWrapAnywhere, plain);
    }
}

// 500-character texts whose bases the furigana texts have not drawn before:
// each one takes 450 ideographs of its own, in turn, from the 20,902 of the
// unified block, so nothing of it is measured or shaped yet.
// `plain`, when given, receives the text without its markup.
QString unseenText(int& next, QString* plain = nullptr)
{
    QString text;
    for (int chunk = 0; chunk < 50; ++chunk) {
        const auto ideograph = [&] {
            const QChar c(char16_t(0x4E00 + next));
            next = (next + 1) % 20902;
            return QString(c);
        };
        const QString base = ideograph();
        text += u'{' + base + QStringLiteral("|かん}");
        if (plain)
            *plain += base;
        for (int i = 0; i < 8; ++i) {
            const QString c = ideograph();
            text += c;
            if (plain)
                *plain += c;
        }
        text += u'。';
        if (plain)
            *plain += u'。';
    }
    return text;
}

void ShortTextUnseen(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText text(fixture().settings);
    text.setFont(glossFont());
    QImage image(width, 2000, QImage::Format_ARGB32_Premultiplied);
    int next = 0;
    for (auto _ : state) {
        text.setValue(unseenText(next));
        text.resize(width, text.heightForWidth(width));
        image.fill(Qt::white);
        text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void ShortTextUnseenLinesOnly(benchmark::State& state)
{
    const int width = int(state.range(0));
    FuriganaText text(fixture().settings);
    text.setFont(glossFont());
    int next = 0;
    for (auto _ : state) {
        text.setValue(unseenText(next));
        benchmark::DoNotOptimize(text.heightForWidth(width));
    }
}

void ShortTextUnseenDrawText(benchmark::State& state)
{
    const int width = int(state.range(0));
    const QFont font = glossFont();
    QImage image(width, 2000, QImage::Format_ARGB32_Premultiplied);
    int next = 10450; // glyphs the furigana benchmarks have not drawn
    for (auto _ : state) {
        QString plain;
        unseenText(next, &plain);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, width, 2000), Qt::TextWordWrap | Qt::TextWrapAnywhere, plain);
    }
}

} // namespace

// Twenty texts each, so that every one of them is new to its side.
BENCHMARK(ShortTextUnseen)->Arg(300)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextUnseenLinesOnly)->Arg(300)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextUnseenDrawText)->Arg(300)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextCleanUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextSegments)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextWhole)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortTextDrawText)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(FuriganaRelayout)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(FuriganaLinesOnly)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(FuriganaFirstLayout)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLayoutReference)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return korvanel::bench::runWidgetBenchmarks(argc, argv);
}
