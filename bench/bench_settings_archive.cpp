// Importing a settings archive: 50 stored covers of about 0.9 MiB each
// (45 MiB) read, checked and written into the covers folder, beside the floor
// of bare libzip reading the same entries into memory in the same run (and,
// for the writing, bare libzip plus QSaveFile writing the same files); and
// refusing 1 GiB of zeros (declared truly, and declared as 100 bytes) beside
// bare libzip reading one 1 MiB entry; and an archive of many empty entries:
// 500,000 (ZIP64) refused, and 10,000 (the entry limit) read, beside bare
// libzip opening the same 10,000 with its consistency check.

#include "../tests/shell/support/ZipFixtures.h"

#include "base/SettingsStore.h"
#include "deckviews/DeckCoverStore.h"
#include "shell/SettingsArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Times SettingsArchive::read and DeckCoverStore::importCoverFiles on generated zip archives, each
// set against plain libzip loops over archives from the same fixtures. fixtures() and
// manyEntries() build the archives on first call and keep them in statics, so the benchmarks share
// the files. The refusing benchmarks go through refuse(), which counts a thrown exception as
// success. Throughput is based on coverBytes for import and floor alike, so those rates compare
// directly. main() has to redirect the data folder before a benchmark runs.
constexpr int coverCount = 50;

// The strings are paths inside dir, so they stay usable only as long as this object lives:
// destroying dir deletes the archives.
struct Fixtures {
    QTemporaryDir dir;
    QString covers;     // 50 stored covers
    QString zeros;      // settings.json of 1 GiB of zeros, declared truly
    QString lyingZeros; // the same, declaring 100 bytes
    QString oneMiB;     // one stored 1 MiB entry
    // Sum of the JPEG sizes put into the covers archive, without settings.json; the throughput
    // figures multiply it by the iteration count.
    qint64 coverBytes = 0;
};

// A noisy photo-like JPEG of about 0.9 MiB.
QByteArray coverJPEG()
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    // The fixed seed gives the same noise, and so the same picture, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        // RGB32 keeps a pixel in 32 bits, the size of a QRgb, which lets a row be filled through
        // this pointer.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The mask wraps the gradient to one byte: x = 250 with noise 10 gives 260 & 255 = 4. The
        // noise keeps the JPEG from shrinking to almost nothing, as a smooth picture would.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + random.bounded(64)) & 255, (y + random.bounded(64)) & 255, random.bounded(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The keys of covers are deck names and its values bare file names, without the deck-covers/
// folder their archive entries have. An empty object gives a settings file that names no covers.
QByteArray settingsJSON(const QJsonObject& covers)
{
    return QJsonDocument(QJsonObject{{"formatVersion", 13},
                                     {"themeMode", "dark"},
                                     {"accentMode", "brand"},
                                     {"customAccentHex", "#D94322"},
                                     {"interfaceLanguage", "ru"},
                                     {"autoOCR", false},
                                     {"deckCoverFiles", covers}})
        .toJson();
}

Fixtures& fixtures()
{
    // Freed at exit, so the fixtures' folder goes with the program.
    static const std::unique_ptr<Fixtures> made = [] {
        auto f = std::make_unique<Fixtures>();
        const QByteArray jpeg = coverJPEG();
        QJsonObject map;
        // The settings entry comes first but is empty for now: its JSON needs the map that the
        // loop below fills, so entries[0] gets its data afterwards.
        QList<ZipEntry> entries{{"settings.json", {}}, {"deck-covers/", {}, true}};
        for (int i = 0; i < coverCount; ++i) {
            // For i = 0 the map says deck-0 is COVER-0.jpg, and the entry is
            // deck-covers/COVER-0.jpg. The two must agree, or a cover has no deck. The same JPEG
            // is used for each cover.
            const QString name = QStringLiteral("COVER-%1.jpg").arg(i);
            map.insert(QStringLiteral("deck-%1").arg(i), name);
            entries.append({("deck-covers/" + name).toUtf8(), jpeg});
            f->coverBytes += jpeg.size();
        }
        entries[0].data = settingsJSON(map);
        entries[0].stored = false;
        f->covers = f->dir.filePath(QStringLiteral("covers.zip"));
        makeZip(f->covers, entries);

        ZipEntry zeros{"settings.json"};
        // 1 << 30 is 1,073,741,824 bytes. With stored off the entry is compressed, so the archive
        // itself stays far smaller than its contents.
        zeros.zeros = qint64(1) << 30;
        zeros.stored = false;
        f->zeros = f->dir.filePath(QStringLiteral("zeros.zip"));
        makeZip(f->zeros, {zeros});
        f->lyingZeros = f->dir.filePath(QStringLiteral("lying-zeros.zip"));
        // The size is changed in a copy, so zeros.zip keeps its true declaration for the other
        // benchmark.
        QFile::copy(f->zeros, f->lyingZeros);
        declareSize(f->lyingZeros, "settings.json", 100);

        f->oneMiB = f->dir.filePath(QStringLiteral("one-mib.zip"));
        makeZip(f->oneMiB, {{"settings.json", QByteArray(1024 * 1024, ' ')}});
        return f;
    }();
    return *made;
}

// Bare libzip: every entry of the archive read into memory.
qint64 readAllEntries(const QString& path)
{
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks to the opening, so their cost is
    // part of the floor.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // Left uninitialised because zip_fread fills it; clearing about 0.9 MiB per cover first
        // would add work to the floor.
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            continue;
        total += zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Closes the archive without writing anything back. Each opened entry has been closed by then.
    zip_discard(archive);
    return total;
}

void BM_ImportCoversArchive(benchmark::State& state)
{
    Fixtures& f = fixtures();
    QTemporaryDir storeDir;
    // One store serves all iterations, so from the second one on the same covers are imported
    // again into a store that has already received them.
    SettingsStore store(storeDir.filePath(QStringLiteral("settings.json")));
    for (auto _ : state) {
        SettingsArchive::Contents contents = SettingsArchive::read(f.covers);
        // Dereferencing deckCoverFiles relies on the settings file having that key, which
        // settingsJSON() always writes.
        DeckCoverStore::importCoverFiles(contents.coverFiles, *contents.configuration.deckCoverFiles, store);
        if (contents.coverFiles.size() != coverCount)
            state.SkipWithError("covers were skipped");
    }
    state.SetBytesProcessed(state.iterations() * f.coverBytes);
}
// Wall-clock time is used because waiting for the disk would not show up in CPU time.
BENCHMARK(BM_ImportCoversArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading without the import: the gap between this and BM_ImportCoversArchive is the share of
// writing the covers.
void BM_ImportCoversArchive_ReadOnly(benchmark::State& state)
{
    Fixtures& f = fixtures();
    for (auto _ : state) {
        SettingsArchive::Contents contents = SettingsArchive::read(f.covers);
        benchmark::DoNotOptimize(contents.coverFiles.size());
    }
    state.SetBytesProcessed(state.iterations() * f.coverBytes);
}
BENCHMARK(BM_ImportCoversArchive_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_LibzipReadCovers(benchmark::State& state)
{
    Fixtures& f = fixtures();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAllEntries(f.covers));
    state.SetBytesProcessed(state.iterations() * f.coverBytes);
}
BENCHMARK(BM_Floor_LibzipReadCovers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writing floor: the same entries read by bare libzip and each written
// with QSaveFile (which syncs the file to disk before its rename).
void BM_Floor_LibzipReadAndSaveFiles(benchmark::State& state)
{
    Fixtures& f = fixtures();
    QTemporaryDir target;
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(f.covers).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t stat;
            zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            // The folder entry has size 0 and is passed over, but its handle still has to be
            // closed. Of the 52 entries, settings.json and the 50 covers are written, as files 0
            // and 2 to 51.
            if (!file || stat.size == 0) {
                if (file)
                    zip_fclose(file);
                continue;
            }
            QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
            // Named by entry index, so later iterations replace the same 51 files and the folder
            // does not grow. Nothing appears under the final name until commit().
            QSaveFile out(target.filePath(QString::number(i)));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        }
        zip_discard(archive);
    }
    state.SetBytesProcessed(state.iterations() * f.coverBytes);
}
BENCHMARK(BM_Floor_LibzipReadAndSaveFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time includes throwing and catching the exception. An archive that is read without one marks
// the benchmark as failed.
void refuse(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        try {
            SettingsArchive::read(path);
            state.SkipWithError("the archive was accepted");
        } catch (const std::exception&) {
        }
    }
}

void BM_ImportZeros_Declared(benchmark::State& state)
{
    refuse(state, fixtures().zeros);
}
BENCHMARK(BM_ImportZeros_Declared)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ImportZeros_DeclaredAs100Bytes(benchmark::State& state)
{
    refuse(state, fixtures().lyingZeros);
}
BENCHMARK(BM_ImportZeros_DeclaredAs100Bytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Floor_LibzipReadOneMiB(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readAllEntries(fixtures().oneMiB));
}
BENCHMARK(BM_Floor_LibzipReadOneMiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Archives of many empty entries beside a settings file, made on first use.
struct ManyEntries {
    QTemporaryDir dir;
    QString tooMany;    // 500,000 entries: libzip ends it with a ZIP64 record
    QString atTheLimit; // SettingsArchive::maximumEntryCount entries
};

// Separate from fixtures(), so a run filtered to the cover benchmarks does not build half a
// million entries.
ManyEntries& manyEntries()
{
    static const std::unique_ptr<ManyEntries> made = [] {
        auto m = std::make_unique<ManyEntries>();
        const auto make = [](const QString& path, qint64 count) {
            QList<ZipEntry> entries{{"settings.json", settingsJSON({})}, {"deck-covers/", {}, true}};
            // Counting starts at 2, since the settings file and the folder are already listed;
            // count is thus the total. For 500,000 the names run from extra/2 to extra/499999.
            for (qint64 i = entries.size(); i < count; ++i)
                entries.append({"extra/" + QByteArray::number(i)});
            makeZip(path, entries);
        };
        m->tooMany = m->dir.filePath(QStringLiteral("too-many.zip"));
        // Well above 65,535, the most entries the classic 16-bit end record can count.
        make(m->tooMany, 500000);
        m->atTheLimit = m->dir.filePath(QStringLiteral("at-the-limit.zip"));
        make(m->atTheLimit, SettingsArchive::maximumEntryCount);
        return m;
    }();
    return *made;
}

void BM_RefuseHalfAMillionEntries(benchmark::State& state)
{
    refuse(state, manyEntries().tooMany);
}
BENCHMARK(BM_RefuseHalfAMillionEntries)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadArchiveAtTheEntryLimit(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsArchive::read(manyEntries().atTheLimit));
}
BENCHMARK(BM_ReadArchiveAtTheEntryLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens and discards without reading an entry, so it shows the cost of the directory and its
// checks alone.
void BM_Floor_LibzipOpenAtTheEntryLimit(benchmark::State& state)
{
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(manyEntries().atTheLimit).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        benchmark::DoNotOptimize(archive);
        zip_discard(archive);
    }
}
BENCHMARK(BM_Floor_LibzipOpenAtTheEntryLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    // Points the XDG data location at a temporary folder before any store is used, which keeps the
    // imported covers out of the user's own data. The folder is removed when main() returns.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
