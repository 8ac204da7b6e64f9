// A page turn of the book reader: from turnPage(+1) to the first painted
// frame of a page of 2,400 Japanese characters in about 20 paragraphs (the
// paragraphs restyled and tokenized, laid out in the page column, painted),
// beside its floor in the same run: MeCab parsing the same text plus one
// QTextLayout of it at the column's width and font. Goal: at most 2x.
//
// Run: bench_book_page_turn --benchmark_repetitions=5
//      --benchmark_enable_random_interleaving=true

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "library/BookNativeTextView.h"
#include "library/BookReaderState.h"
#include "library/BooksModuleView.h"
#include "library/LocalMediaLibrary.h"
#include "lookup/JapaneseWordTokenizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextLayout>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace korvanel;

namespace {

// About 120 characters of Japanese prose.
QString paragraph(int number)
{
    static const QStringList sentences{QStringLiteral("吾輩は猫である。"), QStringLiteral("名前はまだ無い。"),
                                       QStringLiteral("どこで生れたかとんと見当がつかぬ。"),
                                       QStringLiteral("何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"),
                                       QStringLiteral("吾輩はここで始めて人間というものを見た。")};
    QString text;
    for (int i = number; text.size() < 112; ++i)
        text += sentences[i % sentences.size()];
    return text.left(112);
}

// Twenty paragraphs of 112 characters: 2,240 characters and the separators,
// so that each page of the loader holds exactly one such block.
QString pageText(int page)
{
    QStringList paragraphs;
    for (int p = 0; p < 20; ++p)
        paragraphs.append(paragraph(page * 20 + p));
    return paragraphs.join(QStringLiteral("\n\n"));
}

template<typename T>
std::optional<T> run(QCoro::Task<T> task)
{
    std::optional<T> result;
    const auto done = std::make_shared<bool>(false);
    auto driver = [](QCoro::Task<T> inner, std::optional<T>& into, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        into = co_await std::move(inner);
        *finished = true;
    };
    auto running = driver(std::move(task), result, done);
    while (!*done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result;
}

struct Fixture {
    QTemporaryDir directory;
    SettingsStore settings{directory.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    BookReaderState state;
    std::unique_ptr<BooksModuleView> view;

    Fixture()
    {
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), tokenStore);
        model->setSelectedModule(KorvanelModule::books);
        library = std::make_unique<LocalMediaLibrary>(directory.filePath(QStringLiteral("library")));
        auto loading = library->load();
        const auto loaded = std::make_shared<bool>(false);
        auto waitLoad = [](QCoro::Task<void> inner, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            co_await std::move(inner);
            *finished = true;
        };
        auto waiting = waitLoad(std::move(loading), loaded);
        while (!*loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QStringList pages;
        for (int p = 0; p < 10; ++p)
            pages.append(pageText(p));
        const QString path = directory.filePath(QStringLiteral("猫.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("no book file");
        file.write(pages.join(QStringLiteral("\n\n")).toUtf8());
        file.close();
        const std::optional<std::optional<LocalMediaItem>> item = run(library->importFile(path, LocalMediaKind::book));
        if (!item || !*item)
            qFatal("no import");
        view = std::make_unique<BooksModuleView>(state, *library, *model, settings);
        view->resize(1200, 900);
        view->show();
        view->openBook(**item);
        while (state.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (state.pageCount() < 2)
            qFatal("the book has %lld pages", state.pageCount());
    }
};

// Made on first use and ended before the application object.
std::unique_ptr<Fixture> sharedFixture;

Fixture& fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

void paint(QWidget& view, QImage& image)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    image.fill(Qt::white);
    view.render(&image);
}

void PageTurn(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
    paint(*f.view, image);
    qint64 step = +1;
    QElapsedTimer timer;
    qint64 turning = 0;
    qint64 count = 0;
    for (auto _ : state) {
        // Back and forth between two pages: each turn shows new text.
        timer.start();
        f.view->turnPage(step);
        turning += timer.nsecsElapsed();
        paint(*f.view, image);
        step = -step;
        ++count;
    }
    // The turn itself (new text, layout, the stored position) without the paint.
    state.counters["turnMs"] = count ? double(turning) / 1e6 / double(count) : 0;
    state.counters["paragraphs"] = double(f.view->paragraphViews().size());
    state.counters["characters"] = double(f.view->currentPageParagraphs().join(QString()).size());
}

void MeCabAndOneLayout(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString text = *f.state.page(0);
    QFont font = QApplication::font();
    font.setPixelSize(BookNativeTextView::fontPixelSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(JapaneseWordTokenizer::shared().tokens(text));
        QTextLayout layout(text, font);
        layout.beginLayout();
        qreal y = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(BooksModuleView::pageColumnWidth);
            line.setPosition(QPointF(0, y));
            y += line.height() + BookNativeTextView::lineSpacing;
        }
        layout.endLayout();
        benchmark::DoNotOptimize(y);
    }
    state.counters["characters"] = double(text.size());
}

} // namespace

BENCHMARK(PageTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(MeCabAndOneLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedFixture.reset();
    return 0;
}
