// Opening a manga of 500 pages of 1800 × 2600 JPEGs to its first page
// shown (the listing on the thread pool, the first page read and decoded
// there, the page view's first paint), beside the floor in the same run:
// libzip's listing of the archive plus one QImageReader decode of that page
// at the same size. Goal: at most 1.5 times the floor. Also a turn to a
// cached page (the new page view painted) beside one paint of the same
// picture in a bare widget, and the longest gap of a 1 ms timer on the main
// thread while pages are decoded (counter "longestGapMs"); indication for
// both: under 16 ms.

#include "base/ThreadPoolWork.h"
#include "library/LocalMangaArchive.h"
#include "manga/MangaPageCanvas.h"
#include "manga/MangaPageView.h"
#include "manga/MangaReaderState.h"
#include "support/ZipBuilder.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <vector>
#include <zip.h>

using namespace korvanel;

namespace {

// Times how long a manga takes to reach its first painted page, then times the parts of that work
// separately. One 500-page archive is built on first use and shared by the whole run. A listing
// coroutine hands the page paths to a reader state, the canvas on that state provides page views,
// and the main thread pumps events until the wanted view holds an image. Grabbing a view then
// paints it synchronously, so the paint falls inside the measured time. The application object
// must exist before any benchmark runs, because they create widgets.
QByteArray pageJPEG()
{
    QImage page(1800, 2600, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Bars start at varying x so the JPEG has edges to encode: y = 40 gives 100 + 280 % 300 = 380,
    // and y = 80 gives 100 + 560 % 300 = 360. The offset never passes 280, so a bar ends at x =
    // 1580 at the latest, inside the 1800 pixel width.
    for (int y = 0; y < 2600; y += 40)
        painter.fillRect(100 + (y * 7) % 300, y, 1200, 18, QColor(30, 30, 30));
    // Ends painting before the image is handed to the writer.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(page);
    return buffer.data();
}

const QString& archive()
{
    // Declared before the path because the lambda below writes into this folder. As a static it
    // lasts until the program exits, and the directory is then removed with the archive in it.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QByteArray jpeg = pageJPEG();
        test::ZipBuilder zip;
        // All 500 entries carry the same JPEG bytes, so whichever page a benchmark reads costs the
        // same to decode. They are stored uncompressed, which keeps inflating out of the read
        // time.
        for (int page = 1; page <= 500; ++page)
            zip.file(QStringLiteral("Том 1/p%1.jpg").arg(page), jpeg, test::ZipBuilder::Compression::stored);
        QString made = folder.filePath(QStringLiteral("pages.cbz"));
        if (!zip.write(made))
            qFatal("cannot write the archive");
        return made;
    }();
    return path;
}

LocalMediaItem singleItem()
{
    LocalMediaItem item;
    item.id = QUuid::createUuid();
    item.kind = LocalMediaKind::manga;
    item.mangaMode = MangaReadingMode::single;
    return item;
}

// The path is taken by value so that the coroutine frame owns it across the suspension. The state
// is only referenced, so it must outlive the task; callers declare the reader before the task for
// that reason.
QCoro::Task<void> listInto(MangaReaderState& state, QString path)
{
    const auto listing = [path] { return LocalMangaArchive::pagePaths(path); };
    QCoro::Task<QStringList> running = onThreadPool(listing);
    state.setPagePaths(co_await std::move(running));
}

// The window the canvases are shown in, as the reader is in the main window.
QWidget& host()
{
    // Created on the first call rather than at static initialisation, since a widget may only be
    // constructed once the application object exists.
    static QWidget* window = [] {
        auto* made = new QWidget;
        made->resize(1000, 800);
        made->show();
        return made;
    }();
    return *window;
}

// Runs the event loop in short slices and tests the condition before each one, so a condition that
// already holds returns without processing anything. There is no time limit: the call ends only
// when the condition becomes true. Work that reports back through the main thread's events can
// finish only because of this pumping.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Each iteration builds a fresh reader state and canvas, so no page held by the previous ones can
// shorten the next open. The archive is requested before the loop, which keeps building it out of
// the timing.
void BM_OpenToFirstPage(benchmark::State& state)
{
    const QString& path = archive();
    for (auto _ : state) {
        MangaReaderState reader;
        MangaPageCanvas canvas(reader, nullptr, path, {});
        canvas.resize(1000, 800);
        canvas.show();
        canvas.show();
        canvas.setItem(singleItem());
        auto listing = listInto(reader, path);
        // The view may not exist yet while the listing is running, so value(0) can give null. Both
        // the view and a non-null image are required before going on.
        waitFor([&] {
            MangaPageView* view = canvas.pageViews().value(0);
            return view && !view->image().isNull();
        });
        MangaPageView* view = canvas.pageViews().value(0);
        // The view gets its preferred size first, so the grab paints the page at the size the view
        // asks for.
        view->resize(view->sizeHint());
        benchmark::DoNotOptimize(view->grab().size());
    }
}

// The lower bound for an open: plain libzip and QImageReader calls on one thread, without reader
// state, canvas or painting.
void BM_FloorListingAndDecode(benchmark::State& state)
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
            // The sum gives the loop a result that is later passed to DoNotOptimize, so the
            // listing work cannot be dropped.
            total += stat.size;
        }
        zip_stat_t first;
        zip_stat_index(zip, 0, 0, &first);
        // Left uninitialised because the read below fills the buffer; clearing it first would add
        // work to the floor.
        QByteArray bytes(qsizetype(first.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, 0, 0);
        zip_fread(file, bytes.data(), first.size);
        zip_fclose(file);
        // Closes the archive without writing anything back, and only after the entry's own handle
        // has been closed.
        zip_discard(zip);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Asks for the page's own dimensions, 1800 by 2600, so the decode is a full-size one.
        reader.setScaledSize(reader.size());
        benchmark::DoNotOptimize(reader.read().size());
        benchmark::DoNotOptimize(total);
    }
}

// The two steps of an open that run on the thread pool, each alone.
void BM_PartListing(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalMangaArchive::pagePaths(archive()).size());
}

// The first page's path is looked up before the loop, so only the read and decode of that page are
// timed.
void BM_PartDecode(benchmark::State& state)
{
    const QString first = LocalMangaArchive::pagePaths(archive()).first();
    for (auto _ : state)
        benchmark::DoNotOptimize(MangaReaderState::decodePage(archive(), first).size());
}

// Measures a page change when both pages have already been decoded. Reader and canvas live outside
// the loop, so what they hold is kept from one turn to the next.
void BM_TurnToCachedPage(benchmark::State& state)
{
    const QString& path = archive();
    MangaReaderState reader;
    MangaPageCanvas canvas(reader, nullptr, path, {}, &host());
    canvas.resize(1000, 800);
    canvas.show();
    canvas.setItem(singleItem());
    auto listing = listInto(reader, path);
    waitFor([&] { return !reader.pagePaths().isEmpty(); });
    // Visits page 1 and then page 0, waiting for each image, so both are loaded before timing
    // starts. It ends on page 0, which is where the counter below begins.
    for (qint64 page : {1, 0}) {
        reader.setPageIndex(page);
        waitFor([&] {
            MangaPageView* view = canvas.pageViews().value(page);
            return view && !view->image().isNull();
        });
    }
    qint64 page = 0;
    for (auto _ : state) {
        // Alternates between the two pages: 0 becomes 1, then 1 becomes 0. Every iteration is
        // therefore a real change of page.
        page = 1 - page;
        reader.setPageIndex(page);
        // There is no wait here: the loop relies on the view being available as soon as the index
        // is set.
        MangaPageView* view = canvas.pageViews().value(page);
        benchmark::DoNotOptimize(view->grab().size());
    }
}

// The same picture at the same size painted once in a bare widget.
class BarePicture : public QWidget {
public:
    QPixmap pixmap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap);
    }
};

// The canvas is used only to obtain the decoded page and the size its view would take. The timed
// loop then paints that picture in a widget with no page logic.
void BM_BarePaintOfThePage(benchmark::State& state)
{
    MangaReaderState reader;
    MangaPageCanvas canvas(reader, nullptr, archive(), {}, &host());
    canvas.resize(1000, 800);
    canvas.show();
    canvas.setItem(singleItem());
    auto listing = listInto(reader, archive());
    waitFor([&] {
        MangaPageView* view = canvas.pageViews().value(0);
        return view && !view->image().isNull();
    });
    const QSize size = canvas.pageViews().value(0)->sizeHint();
    BarePicture bare;
    bare.resize(size);
    // Scaled once before the loop to exactly the widget's size, so the paint is a plain pixmap
    // copy with no scaling in it.
    bare.pixmap =
        QPixmap::fromImage(canvas.pageViews().value(0)->image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.grab().size());
}

// Four pages are read at once while a 1 ms timer ticks on the main thread. Whatever blocks that
// thread delays a tick and shows up as a longer gap.
void BM_MainThreadGapWhileDecoding(benchmark::State& state)
{
    const QString& path = archive();
    const QStringList pages = LocalMangaArchive::pagePaths(path);
    qint64 longest = 0;
    int next = 0;
    for (auto _ : state) {
        MangaReaderState reader;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        // With ticks at 1, 2 and 9 ms the gaps are 1, 1 and 7, so 7 is kept. The first gap counts
        // from the clock's start, and the maximum carries over all iterations of the run.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        probe.start();
        int finished = 0;
        // The lambda captures nothing and takes what it needs as parameters, because a coroutine's
        // parameters live in its frame while captures would live in the closure object.
        const auto read = [](MangaReaderState& from, QString archivePath, QString page, int& count) -> QCoro::Task<void> {
            co_await from.image(archivePath, page);
            ++count;
        };
        std::vector<QCoro::Task<void>> reads;
        reads.reserve(4);
        // The index runs on between iterations, taking pages 0 to 3, then 4 to 7, and wraps after
        // the last page. The tasks are kept in the vector until all four have finished.
        for (int i = 0; i < 4; ++i)
            reads.push_back(read(reader, path, pages.at((next++) % pages.size()), finished));
        waitFor([&] { return finished == 4; });
        probe.stop();
    }
    state.counters["longestGapMs"] = double(longest);
}

} // namespace

BENCHMARK(BM_OpenToFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorListingAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnToCachedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePaintOfThePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainThreadGapWhileDecoding)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before the application is constructed, because that is when Qt picks its
    // platform plugin. No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
