// Opening a book at its first page through the page index the import
// writes, on EPUBs of 10, 100 and 1,000 chapters of equal size, beside the
// floor in the same run: bare libzip opening the archive (the same flags)
// and inflating the first chapter, then that chapter's text and pages.
// The open should stay within twice the floor at every length. Also the
// full load of the longest book, and the text of a chapter with ten
// thousand unclosed script tags.

#include "library/LocalBookLoader.h"
#include "library/LocalBookPages.h"
#include "support/ZipBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <map>

using namespace korvanel;
using namespace korvanel::test;

namespace {

struct Book {
    QString path;
    QString index;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// About three pages of Japanese and Russian text per chapter.
QString chapterBody(int chapter)
{
    QString body;
    for (int p = 0; p < 12; ++p)
        body += QStringLiteral("<p>第%1章 — абзац %2. 吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
                               "Это обычный абзац текста, чтобы страница была похожа на книгу.</p>\n")
                    .arg(chapter)
                    .arg(p);
    return body;
}

const Book& book(int chapters)
{
    static std::map<int, Book> books;
    auto found = books.find(chapters);
    if (found != books.end())
        return found->second;
    EpubBuilder epub;
    epub.container(QStringLiteral("OEBPS/content.opf")).package(QStringLiteral("OEBPS/content.opf"), QStringLiteral("Книга"));
    for (int c = 0; c < chapters; ++c)
        epub.chapter(QStringLiteral("c%1").arg(c), QStringLiteral("OEBPS/Text/ch%1.xhtml").arg(c), chapterBody(c));
    Book made{folder().filePath(QStringLiteral("book-%1.epub").arg(chapters)),
              folder().filePath(QStringLiteral("book-%1.json").arg(chapters))};
    if (!epub.write(made.path))
        qFatal("cannot write the book");
    LocalBookPages::checkWhole(made.path, made.index); // what the import leaves
    return books.emplace(chapters, made).first->second;
}

void BM_OpenAtFirstPage(benchmark::State& state)
{
    const Book& fixture = book(int(state.range(0)));
    for (auto _ : state) {
        const LocalBookPages::Opening opening = LocalBookPages::open(fixture.path, fixture.index, 0);
        if (!opening.needsCheck || !opening.page(0))
            state.SkipWithError("not opened from the index");
        benchmark::DoNotOptimize(opening.page(0)->size());
    }
}

// The floor: what any open must do to show the first page.
void BM_BareFirstChapter(benchmark::State& state)
{
    const Book& fixture = book(int(state.range(0)));
    const QByteArray path = QFile::encodeName(fixture.path);
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(path.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        const zip_int64_t index = zip_name_locate(archive, "OEBPS/Text/ch0.xhtml", 0);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        QByteArray bytes;
        char buffer[16384];
        for (zip_int64_t read; (read = zip_fread(file, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, qsizetype(read));
        zip_fclose(file);
        zip_discard(archive);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString html = decoder.decode(bytes);
        const QStringList pages = LocalBookLoader::paginate(LocalBookLoader::htmlToText(html));
        benchmark::DoNotOptimize(pages.first().size());
    }
}

void BM_FullLoad(benchmark::State& state)
{
    const Book& fixture = book(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalBookLoader::load(fixture.path).document.pages.size());
}

void BM_UnclosedScripts(benchmark::State& state)
{
    QString html = QStringLiteral("<p>start</p>");
    for (int i = 0; i < 10'000; ++i)
        html += QStringLiteral("<script>x ");
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalBookLoader::htmlToText(html).size());
}

} // namespace

BENCHMARK(BM_OpenAtFirstPage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFirstChapter)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullLoad)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedScripts)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
