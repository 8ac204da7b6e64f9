// Start-up to the first painted frame: each iteration starts a child process
// and times from the moment it is started to the moment it reports, on its
// standard output, that its window is exposed and its first frame painted and
// flushed to the display server (the report waits for a round trip to the
// server). Children, in the same run:
//   BareWindowFirstPaint     bench_window_start_floor, a program of its own
//                            (a QApplication with a bare QMainWindow holding
//                            one label, linked with Qt Widgets alone): the floor;
//   KorvanelWindowFirstPaint this program started again, building what main()
//                            builds: the model with the platform's services,
//                            signed in from a stored token with a 12,000-card
//                            deck-cards cache file, and the main window showing
//                            the main content; it also reports its resident
//                            memory at that frame and its peak so far
//                            ("rss_mib_*", "peak_mib_*");
//   EngineFirstOpen/<engine> a process that opens one engine's module (and so
//                            its libraries) the first time: the cost a feature
//                            pays on its first use ("open_ms_*", timed inside
//                            the child); "web" with the shared OpenGL context
//                            made first, as the application does, and "gl" the
//                            first widget drawn through OpenGL (a video picture)
//                            entering a window already shown: the OpenGL
//                            driver's load, the shared context, the window's
//                            new native window, up to the picture's first frame;
//                            the token store's module ("secret") is opened at
//                            every start, on the thread that reads the token.
// Each reports the median, lowest and highest of its runs ("ms_median",
// "ms_min", "ms_max"); the window also starts a floor child before each of its
// own and reports the spread of the paired ratios ("ratio_to_bare_median",
// "_min", "_max"), whichever benchmarks a filter selects.
// The token lives in the Secret Service, so run it inside the keyring fixture,
// on an X server (or the offscreen platform), on an optimised build:
//   tests/shell/xvfb/with-xvfb.sh build/rel/bench/bench_window_start
//   QT_QPA_PLATFORM=offscreen tests/support/with-keyring.sh build/rel/bench/bench_window_start
// The children send their requests to a closed port on loopback, never to the service.

#include "base/Clock.h"
#include "base/LazyModule.h"
#include "base/engines/AtspiEngine.h"
#include "base/engines/AvEngine.h"
#include "base/engines/HeifEngine.h"
#include "base/engines/MecabEngine.h"
#include "base/engines/MpvEngine.h"
#include "base/engines/SecretEngine.h"
#include "base/engines/TesseractEngine.h"
#include "base/engines/WebViews.h"
#include "base/engines/ZipEngine.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/ServiceEndpoint.h"
#include "BenchDeckCards.h"
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"
#include "mining/MiningPlatform.h"
#include "mining/X11GlobalHotKey.h"
#include "presentation/WordVideoProcess.h"
#include "presentation/mpv/MpvRenderWidget.h"
#include "shell/ContentView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/KorvanelMainWindow.h"
#include "ui/KorvanelApplicationStyle.h"
#include "ui/KorvanelSymbol.h"
#include "ui/KorvanelSystemAppearance.h"
#include "shell/PlatformChoice.h"
#include "support/ServiceEndpointTestSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace korvanel;

namespace {

constexpr int deckCount = 12;
constexpr int cardsPerDeck = 1000;
const QString benchToken = QStringLiteral("kv_benchmark_token_5f2c9e71");
constexpr const char* childFlag = "--first-paint-child=";
constexpr const char* paintedLine = "first-paint";

constexpr const char* engineFlag = "--engine-child=";

// ---- the children ----

// A line of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Reports the window's first frame, the same way as the floor program
// (bench/window_start_floor/main.cpp): once the window is exposed and has
// had its first paint event, the event loop's next turn comes after the
// frame is flushed; a round trip to the X server then makes sure the server
// has it. Adds the resident memory and its peak.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        if (m_reported)
            return;
        if (!m_window->windowHandle() || !m_window->windowHandle()->isExposed()) {
            QTimer::singleShot(0, this, [this] { report(); });
            return;
        }
        m_reported = true;
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
        std::printf("first-paint %.1f %.1f\n", statusMiB("VmRSS"), statusMiB("VmHWM"));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QWidget* m_window;
    bool m_painted = false;
    bool m_reported = false;
};

// Opens one engine's module and reports the milliseconds it took.
template<class Table>
int openEngine(const Table* (*open)() = &lazyTable<Table>)
{
    QElapsedTimer timer;
    timer.start();
    const Table* table = open();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!table) {
        std::fprintf(stderr, "%s did not open: %s\n", Table::moduleName, qPrintable(LazyModule::failure(Table::moduleName)));
        return 2;
    }
    std::printf("first-paint %.3f\n", ms);
    std::fflush(stdout);
    return 0;
}

// A window without OpenGL, shown; then the first video picture enters it.
int firstOpenGLWidget()
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Korvanel")));
    window.resize(640, 400);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    auto* picture = new MpvRenderWidget(window.centralWidget());
    bool drawn = false;
    QObject::connect(picture, &QOpenGLWidget::frameSwapped, picture, [&drawn] { drawn = true; });
    picture->setGeometry(0, 0, 320, 180);
    picture->show();
    while (!drawn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("first-paint %.3f\n", double(timer.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    return 0;
}

int runEngineChild(int argc, char** argv, const char* engine)
{
    // As main() starts.
    WordVideoProcess::prepare();
    QApplication app(argc, argv);
    if (std::strcmp(engine, "mpv") == 0)
        return openEngine<MpvEngine>();
    if (std::strcmp(engine, "av") == 0)
        return openEngine<AvEngine>();
    if (std::strcmp(engine, "tesseract") == 0)
        return openEngine<TesseractEngine>();
    if (std::strcmp(engine, "mecab") == 0)
        return openEngine<MecabEngine>();
    if (std::strcmp(engine, "heif") == 0)
        return openEngine<HeifEngine>();
    if (std::strcmp(engine, "zip") == 0)
        return openEngine<ZipEngine>();
    if (std::strcmp(engine, "atspi") == 0)
        return openEngine<AtspiEngine>();
    if (std::strcmp(engine, "secret") == 0)
        return openEngine<SecretEngine>();
    if (std::strcmp(engine, "web") == 0)
        return openEngine<WebViews>(&WordVideoProcess::webViews);
    if (std::strcmp(engine, "gl") == 0)
        return firstOpenGLWidget();
    std::fprintf(stderr, "unknown engine %s\n", engine);
    return 2;
}

// What main() builds, with the requests sent to a closed port on loopback.
int runWindowChild(int argc, char** argv)
{
    KorvanelSymbol::startFontconfig();
    PlatformChoice::apply(argc, argv);
    WordVideoProcess::prepare();
    KeychainTokenStore tokenStore;
    tokenStore.prefetch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));
    ServiceEndpoint::prepareInBackground();
    KorvanelSymbol::prepareInBackground();
    KorvanelSystemAppearance::prefetch();
    KorvanelApplicationStyle::install();
    SettingsStore& settings = SettingsStore::shared();
    InterfaceLanguageFollower language(settings);
    KorvanelModel model(settings, Clock::system(), tokenStore, MiningPlatform::services());
    model.setHotKey(std::make_unique<X11GlobalHotKey>(model.globalShortcutKeyCode(), model.globalShortcutModifiers(),
                                                      [&model] { model.handleHotKeyPress(); }));
    if (!model.isAuthenticated()) {
        std::fputs("the child is not signed in: run inside tests/support/with-keyring.sh\n", stderr);
        return 2;
    }
    KorvanelMainWindow window(model, settings);
    if (!window.contentView()->mainContent()) {
        std::fputs("the child's window does not show the main content\n", stderr);
        return 2;
    }
    new FirstPaintReporter(&window);
    // Before the first request, made when the window appears (the TLS
    // configuration is first used there, as in the application).
    ServiceEndpointTestSeam::redirectOnly(QUrl(QStringLiteral("https://127.0.0.1:9")));
    window.show();
    return app.exec();
}

// ---- the parent ----

struct Fixture {
    QTemporaryDir home;
    KeychainTokenStore tokenStore;
};

Fixture& fixture()
{
    static Fixture* f = [] {
        auto* made = new Fixture;
        // The children inherit these: their settings and cache file live here.
        qputenv("XDG_DATA_HOME", made->home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", made->home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", made->home.filePath(QStringLiteral("cache")).toLocal8Bit());
        try {
            made->tokenStore.save(benchToken);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "no Secret Service (%s): run inside tests/support/with-keyring.sh\n", error.what());
            std::exit(1);
        }
        DeckCardsCacheStore::save(bench::makeDeckCardsCache(deckCount, cardsPerDeck), benchToken);
        if (!QFileInfo::exists(DeckCardsCacheStore::fileURL(benchToken)->toLocalFile())) {
            std::fputs("the deck-cards cache file was not written\n", stderr);
            std::exit(1);
        }
        return made;
    }();
    return *f;
}

// What a child reported: the seconds from its start to its report, and the
// figures on its report line.
struct ChildRun {
    double seconds = 0;
    QList<double> figures;
};

// Starts a child ("bare": the floor program; "window"; "engine:<name>") and
// waits for its report line.
ChildRun runChild(const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments;
    if (std::strcmp(mode, "bare") == 0)
        program = QStringLiteral(KORVANEL_WINDOW_START_FLOOR);
    else if (std::strncmp(mode, "engine:", 7) == 0)
        arguments << QString::fromLatin1(engineFlag) + QString::fromLatin1(mode + 7);
    else
        arguments << QString::fromLatin1(childFlag) + QString::fromLatin1(mode);
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    QByteArray output;
    while (!output.contains('\n')) {
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "the %s child reported no frame (exit %d)\n", mode, child.exitCode());
            std::exit(1);
        }
        output += child.readAllStandardOutput();
    }
    ChildRun run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray line = output.left(output.indexOf('\n'));
    if (!line.startsWith(QByteArray(paintedLine).trimmed())) {
        std::fprintf(stderr, "the %s child reported %s\n", mode, line.constData());
        std::exit(1);
    }
    for (const QByteArray& figure : line.split(' ').mid(1))
        run.figures.append(figure.toDouble());
    if (!child.waitForFinished(30000))
        child.kill();
    return run;
}

double timeChild(const char* mode)
{
    return runChild(mode).seconds;
}

// The spread of a run's samples: median, lowest and highest.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spreadOf(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

void reportSpread(benchmark::State& state, const char* name, const Spread& spread, double scale)
{
    const std::string prefix(name);
    state.counters[prefix + "_median"] = spread.median * scale;
    state.counters[prefix + "_min"] = spread.low * scale;
    state.counters[prefix + "_max"] = spread.high * scale;
}

// Times `mode` once per iteration; with `floor`, the bare window is started
// too, just before each measured child, so every sample has a floor sample
// taken under the same load and the ratio is reported however the
// benchmarks are filtered.
void runChildren(benchmark::State& state, const char* mode, bool floor)
{
    fixture();
    timeChild(mode); // once unmeasured, so both start with the libraries in the page cache
    if (floor)
        timeChild("bare");
    std::vector<double> times;
    std::vector<double> ratios;
    std::vector<double> resident;
    std::vector<double> peak;
    for (auto _ : state) {
        const double bare = floor ? timeChild("bare") : 0;
        const ChildRun run = runChild(mode);
        state.SetIterationTime(run.seconds);
        times.push_back(run.seconds);
        if (floor)
            ratios.push_back(run.seconds / bare);
        if (run.figures.size() >= 2) {
            resident.push_back(run.figures[0]);
            peak.push_back(run.figures[1]);
        }
        (void)_;
    }
    reportSpread(state, "ms", spreadOf(times), 1000);
    if (floor)
        reportSpread(state, "ratio_to_bare", spreadOf(ratios), 1);
    if (!resident.empty()) {
        reportSpread(state, "rss_mib", spreadOf(resident), 1);
        reportSpread(state, "peak_mib", spreadOf(peak), 1);
    }
}

void BareWindowFirstPaint(benchmark::State& state)
{
    runChildren(state, "bare", false);
}

void KorvanelWindowFirstPaint(benchmark::State& state)
{
    runChildren(state, "window", true);
    state.counters["cards"] = deckCount * cardsPerDeck;
}

void EngineFirstOpen(benchmark::State& state, const char* engine)
{
    const std::string mode = std::string("engine:") + engine;
    runChild(mode.c_str()); // once unmeasured: the libraries in the page cache
    std::vector<double> opens;
    for (auto _ : state) {
        const ChildRun run = runChild(mode.c_str());
        const double ms = run.figures.value(0);
        state.SetIterationTime(ms / 1000);
        opens.push_back(ms / 1000);
        (void)_;
    }
    reportSpread(state, "open_ms", spreadOf(opens), 1000);
}

} // namespace

BENCHMARK(BareWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(KorvanelWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(EngineFirstOpen, mpv, "mpv")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, av, "av")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, tesseract, "tesseract")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, mecab, "mecab")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, heif, "heif")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, web, "web")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, zip, "zip")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, atspi, "atspi")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, secret, "secret")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(EngineFirstOpen, gl, "gl")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], engineFlag, std::strlen(engineFlag)) == 0) {
            int childArgc = 1;
            char* childArgv[] = {argv[0], nullptr};
            return runEngineChild(childArgc, childArgv, argv[i] + std::strlen(engineFlag));
        }
        if (std::strncmp(argv[i], childFlag, std::strlen(childFlag)) != 0)
            continue;
        const char* mode = argv[i] + std::strlen(childFlag);
        int childArgc = 1;
        char* childArgv[] = {argv[0], nullptr};
        if (std::strcmp(mode, "window") == 0)
            return runWindowChild(childArgc, childArgv);
        std::fprintf(stderr, "unknown child mode %s\n", mode);
        return 2;
    }
    QCoreApplication app(argc, argv);
    // The children's name: the cache file is written where they read it.
    QCoreApplication::setApplicationName(QStringLiteral("Korvanel"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
