// Start-up to the first painted frame: this program starts itself again as a
// child, and each iteration times from the moment the child is started to the
// moment it reports, on its standard output, that its window's first frame is
// painted. Two children, in the same run:
//   BareWindowFirstPaint     a QApplication with a bare QMainWindow holding one label (the floor);
//   KorvanelWindowFirstPaint what main() builds: the model, signed in from a
//                            stored token with a 12,000-card deck-cards cache
//                            file, and the main window showing the main content.
// Each reports the median, lowest and highest of its runs ("ms_median",
// "ms_min", "ms_max"); the second also starts a floor child before each of its
// own and reports the spread of the paired ratios ("ratio_to_bare_median",
// "_min", "_max"), whichever benchmarks a filter selects.
// The token lives in the Secret Service, so run it inside the keyring fixture,
// on an X server (or the offscreen platform), on an optimised build:
//   tests/shell/xvfb/with-xvfb.sh build/rel/bench/bench_window_start
//   QT_QPA_PLATFORM=offscreen tests/support/with-keyring.sh build/rel/bench/bench_window_start
// The children send their requests to a closed port on loopback, never to the service.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/ServiceEndpoint.h"
#include "BenchDeckCards.h"
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"
#include "shell/ContentView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/KorvanelMainWindow.h"
#include "ui/KorvanelSymbol.h"
#include "shell/PlatformChoice.h"
#include "support/ServiceEndpointTestSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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
constexpr const char* paintedLine = "first-paint\n";

// ---- the children ----

// Reports the first frame of `window`: its paint event starts the frame, and
// the event loop's next turn comes after the whole frame is painted and flushed.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                std::fputs(paintedLine, stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

int runBareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Korvanel")));
    window.resize(1100, 720);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}

// What main() builds, with the requests sent to a closed port on loopback.
int runWindowChild(int argc, char** argv)
{
    PlatformChoice::apply(argc, argv);
    KeychainTokenStore tokenStore;
    tokenStore.prefetch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));
    ServiceEndpoint::prepareInBackground();
    KorvanelSymbol::prepareInBackground();
    SettingsStore& settings = SettingsStore::shared();
    InterfaceLanguageFollower language(settings);
    KorvanelModel model(settings, Clock::system(), tokenStore);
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

// Starts the child in `mode` and gives the seconds until it reported its first frame.
double timeChild(const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{QString::fromLatin1(childFlag) + QString::fromLatin1(mode)};
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray output;
    while (!output.contains(paintedLine)) {
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "the %s child reported no frame (exit %d)\n", mode, child.exitCode());
            std::exit(1);
        }
        output += child.readAllStandardOutput();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!child.waitForFinished(30000))
        child.kill();
    return seconds;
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
    for (auto _ : state) {
        const double bare = floor ? timeChild("bare") : 0;
        const double seconds = timeChild(mode);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        if (floor)
            ratios.push_back(seconds / bare);
        (void)_;
    }
    reportSpread(state, "ms", spreadOf(times), 1000);
    if (floor)
        reportSpread(state, "ratio_to_bare", spreadOf(ratios), 1);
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

} // namespace

BENCHMARK(BareWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(KorvanelWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], childFlag, std::strlen(childFlag)) != 0)
            continue;
        const char* mode = argv[i] + std::strlen(childFlag);
        int childArgc = 1;
        char* childArgv[] = {argv[0], nullptr};
        if (std::strcmp(mode, "bare") == 0)
            return runBareChild(childArgc, childArgv);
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
