// Listing the pages of a 2,000-entry CBZ in reading order, beside bare
// libzip listing the same archive (the same open flags, zip_stat_index per
// entry) in the same run. The listing should stay within 1.2 times the floor.

#include "library/LocalMangaArchive.h"
#include "support/ZipBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

using namespace korvanel;
using namespace korvanel::test;

namespace {

// Compares the library's page listing with a bare libzip walk over the same shuffled archive of
// 2,000 small entries. The archive is built once, on the first request, and lives in a temporary
// folder until the program exits. Both benchmarks fetch its path before their loops, so building
// it is never timed. The difference between them is what the library adds on top of reading the
// entry table, such as putting pages in order.
const QString& archive()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        QString made = folder.filePath(QStringLiteral("pages.cbz"));
        QList<QString> names;
        for (int chapter = 1; chapter <= 20; ++chapter) {
            for (int page = 1; page <= 100; ++page)
                names.append(QStringLiteral("Том 1/Глава %1/p%2.jpg").arg(chapter).arg(page));
        }
        // Archives are rarely in reading order.
        QRandomGenerator random(3);
        // A Fisher-Yates shuffle: i runs from 1999 down to 1 and swaps with an index from 0 to i
        // inclusive. The fixed seed gives the same order on every run, so results stay comparable.
        for (qsizetype i = names.size() - 1; i > 0; --i)
            names.swapItemsAt(i, random.bounded(int(i + 1)));
        ZipBuilder zip;
        // Each entry holds only 64 bytes, since listing depends on the number of entries and not
        // on page contents.
        for (const QString& name : names)
            zip.file(name, QByteArray(64, 'x'), ZipBuilder::Compression::stored);
        if (!zip.write(made))
            qFatal("cannot write the archive");
        return made;
    }();
    return path;
}

void BM_PagePaths(benchmark::State& state)
{
    const QString& path = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalMangaArchive::pagePaths(path).size());
}

// Opens and closes the archive in every iteration, because the cost of opening belongs to the
// floor as well.
void BM_BareListing(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(archive());
    for (auto _ : state) {
        int error = 0;
        zip_t* zip = zip_open(path.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        zip_uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
            total += stat.size;
        }
        zip_discard(zip);
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_PagePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareListing)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
