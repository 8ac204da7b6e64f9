// The region selector on an X server (run under Xvfb, for example
// `xvfb-run -a -s "-screen 0 1920x1080x24" bench_region_selector`):
//   ScreenGrab           the captures of every screen that a selection
//                        starts with (own windows excluded), alone: the
//                        reference;
//   SelectorFirstFrame   from select() to the first frame a selector window
//                        has painted (each screen copied into the kept
//                        pixmap by the X server, with own windows excluded
//                        as for the grab, then the windows), up to the
//                        moment the X server has served every drawing
//                        request of that frame (a round trip after it); the
//                        counter allPainted_us is the time until every
//                        screen's window has painted once, paintsPerWindow
//                        how often each window is drawn whole when it
//                        shows, settled_us the time until those paints
//                        are served as well, keptPixmap_MiB
//                        what the selector keeps on the server between
//                        selections. The selection is then ended by a click,
//                        outside the timing.
//   SelectorFirstFrameSharedMemory  the same under a compositing manager
//                        (its selections owned by a stand-in): the X
//                        server writes each grab straight into the memory
//                        the kept pixmap shares with this process;
//   SelectorFirstFrameHandedOver  the same with the grabs handed to the
//                        selector by a capture of another kind (the
//                        ScreenGrab captures, then copied into the kept
//                        pixmap).

#include "base/Clock.h"
#include "core/ScreenCapture.h"
#include "mining/X11ScreenCapture.h"
#include "mining/X11ScreenRegionSelector.h"
#include "support/CompositingManagerSelections.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

using namespace korvanel;

namespace {

// Runs a task on its own; `done` turns true at its end.
template<typename T>
QCoro::Task<void> runTask(QCoro::Task<T> task, std::shared_ptr<bool> done)
{
    try {
        benchmark::DoNotOptimize(co_await std::move(task));
    } catch (...) {
    }
    *done = true;
}

template<typename T>
std::shared_ptr<bool> start(QCoro::Task<T>&& task)
{
    auto done = std::make_shared<bool>(false);
    runTask<T>(std::move(task), done);
    return done;
}

void ScreenGrab(benchmark::State& state)
{
    X11ScreenCapture capture(Clock::system());
    for (auto _ : state) {
        for (QScreen* screen : QGuiApplication::screens()) {
            const std::shared_ptr<bool> done = start(
                capture.captureImage(ScreenCaptureRegion{ScreenCaptureRegion::displayIDOf(screen), screen->geometry()}, true));
            // Without own windows on the screen the capture never suspends.
            if (!*done) {
                state.SkipWithError("the capture did not complete at once");
                return;
            }
        }
    }
}

// Waits until the X server has served every request sent so far.
void syncWithServer()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Runs the event loop until `done` holds or 10 s have passed.
template<typename Done>
bool spinUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A capture that hands its grab over, as every capture but the X server's
// own does.
class HandingOverCapture final : public ScreenCapture {
public:
    QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) override
    {
        return m_capture.captureImage(region, excludingOwnWindows);
    }

private:
    X11ScreenCapture m_capture{Clock::system()};
};

void firstFrame(benchmark::State& state, std::shared_ptr<ScreenCapture> capture)
{
    X11ScreenRegionSelector selector(std::move(capture), Clock::system());
    const qsizetype screens = QGuiApplication::screens().size();
    double allPainted = 0;
    double paints = 0;
    double settled = 0;
    for (auto _ : state) {
        int frames = 0;
        qint64 firstFrame = 0;
        qint64 lastFrame = 0;
        QElapsedTimer timer;
        const QMetaObject::Connection counting = QObject::connect(&selector, &X11ScreenRegionSelector::framePainted, [&] {
            syncWithServer();
            if (++frames == 1)
                firstFrame = timer.nsecsElapsed();
            if (frames == screens)
                lastFrame = timer.nsecsElapsed();
        });
        timer.start();
        const std::shared_ptr<bool> ended = start(selector.select());
        const bool shown = spinUntil([&] { return frames >= screens; });
        // The paints that follow at once (the X server's Expose of a window
        // just mapped), outside the timing.
        for (int round = 0; shown && round < 3; ++round) {
            syncWithServer();
            QCoreApplication::processEvents();
        }
        settled += double(timer.nsecsElapsed()) / 1e3;
        QObject::disconnect(counting);
        paints += frames;
        if (!shown) {
            state.SkipWithError("the selector did not paint");
            return;
        }
        state.SetIterationTime(double(firstFrame) / 1e9);
        allPainted += double(lastFrame) / 1e3;

        // A click ends the selection with no region.
        QWindow* window = selector.windows().value(0);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!spinUntil([&] { return *ended; })) {
            state.SkipWithError("the selection did not end");
            return;
        }
    }
    state.counters["allPainted_us"] = benchmark::Counter(allPainted, benchmark::Counter::kAvgIterations);
    state.counters["settled_us"] = benchmark::Counter(settled, benchmark::Counter::kAvgIterations);
    state.counters["paintsPerWindow"] =
        benchmark::Counter(paints / double(std::max<qsizetype>(1, screens)), benchmark::Counter::kAvgIterations);
    state.counters["keptPixmap_MiB"] = double(selector.keptPixmapBytes()) / double(1 << 20);
}

void SelectorFirstFrame(benchmark::State& state)
{
    firstFrame(state, std::make_shared<X11ScreenCapture>(Clock::system()));
}

void SelectorFirstFrameSharedMemory(benchmark::State& state)
{
    const CompositingManagerSelections manager;
    firstFrame(state, std::make_shared<X11ScreenCapture>(Clock::system()));
}

void SelectorFirstFrameHandedOver(benchmark::State& state)
{
    firstFrame(state, std::make_shared<HandingOverCapture>());
}

BENCHMARK(ScreenGrab)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(SelectorFirstFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(SelectorFirstFrameSharedMemory)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(SelectorFirstFrameHandedOver)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("bench_region_selector needs an X server (DISPLAY)\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
