// The books grid of the library screen with 500 items whose covers are in
// the cover cache: the first painted frame of the screen (made, shown, laid
// out and drawn once), beside a bare QListView in icon mode with 500 rows
// of the grid's cell size in the same viewport. The goal is at most 1.5
// times the bare view.

#include "library/LocalMediaCoverView.h"
#include "library/LocalMediaFiles.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "library/LocalMediaManifest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvanel;

namespace {

constexpr int itemCount = 500;
const QSize windowSize(1000, 800);

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<LocalMediaLibrary> library;
    QStringList titles;

    Rig()
    {
        const QString root = dir.filePath(QStringLiteral("library"));
        QDir().mkpath(root);
        LocalMediaManifest manifest;
        QImage cover(200, 300, QImage::Format_RGB32);
        for (int i = 0; i < itemCount; ++i) {
            LocalMediaItem item;
            item.id = QUuid::createUuid();
            item.kind = LocalMediaKind::book;
            item.title = QStringLiteral("Книга %1").arg(i + 1);
            item.fileName = QStringLiteral("media.txt");
            item.addedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
            item.pageCount = 100;
            manifest.items.append(item);
            titles.append(item.title);
            const QString folder = QDir(root).filePath(item.idText());
            QDir().mkpath(folder);
            QFile media(QDir(folder).filePath(item.fileName));
            media.open(QIODevice::WriteOnly);
            media.write("本");
            cover.fill(QColor::fromHsv(i * 7 % 360, 160, 200));
            LocalMediaFiles::writeJPEG(cover, QDir(folder).filePath(QStringLiteral("cover.jpg")));
        }
        QFile file(QDir(root).filePath(QStringLiteral("library.json")));
        file.open(QIODevice::WriteOnly);
        file.write(manifest.encode());
        file.close();
        library = std::make_unique<LocalMediaLibrary>(root);
        auto load = library->load();
        while (!library->hasLoaded() || library->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Every cover decoded as the screen decodes it, and kept.
        for (const LocalMediaItem& item : library->items()) {
            const QString path = library->coverPath(item);
            LocalMediaCoverCache::shared().insert(LocalMediaCoverView::keyOf(path, item.coverVersion),
                                                  LocalMediaCoverView::decode(path));
        }
    }
};

Rig* rig = nullptr;

void render(QWidget& widget)
{
    QImage frame(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    widget.render(&painter);
}

// The cell and viewport of the grid in this window, read from one screen.
struct GridGeometry {
    QSize cell;
    QRect viewport;
};

GridGeometry gridGeometry()
{
    QWidget window;
    window.resize(windowSize);
    auto* view = new LocalMediaLibraryView(*rig->library, LocalMediaKind::book, {}, &window);
    view->resize(windowSize);
    window.show();
    const QRect cell = view->cellRect(0);
    QWidget* viewport = view->gridArea()->viewport();
    return {cell.size() + QSize(LocalMediaLibraryView::spacing, LocalMediaLibraryView::spacing),
            QRect(viewport->mapTo(&window, QPoint(0, 0)), viewport->size())};
}

void BM_BareListFirstFrame(benchmark::State& state)
{
    const GridGeometry geometry = gridGeometry();
    for (auto _ : state) {
        QWidget window;
        window.resize(windowSize);
        QListView view(&window);
        QStringListModel model(rig->titles);
        view.setViewMode(QListView::IconMode);
        view.setGridSize(geometry.cell);
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.setGeometry(geometry.viewport);
        window.show();
        render(window);
    }
    state.counters["cell"] = geometry.cell.width();
}

void BM_LibraryGridFirstFrame(benchmark::State& state)
{
    int cards = 0;
    int decodes = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(windowSize);
        auto* view = new LocalMediaLibraryView(*rig->library, LocalMediaKind::book, {}, &window);
        view->resize(windowSize);
        window.show();
        render(window);
        cards = int(view->cards().size());
        for (LocalMediaLibraryCard* card : view->cards())
            decodes += card->coverView()->decodeCount();
    }
    state.counters["cards"] = cards;
    state.counters["decodes"] = decodes;
}

// The screen without cards (the manga grid of a books-only library): the
// share of the title, search, sort and empty panel in the figure above.
void BM_EmptyScreenFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(windowSize);
        auto* view = new LocalMediaLibraryView(*rig->library, LocalMediaKind::manga, {}, &window);
        view->resize(windowSize);
        window.show();
        render(window);
    }
}
BENCHMARK(BM_EmptyScreenFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK(BM_BareListFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LibraryGridFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig setUp;
        rig = &setUp;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
