// Screen mining on an X server (run under Xvfb, for example
// `xvfb-run -a -s "-screen 0 1920x1080x24" bench_screen_mining`):
//   BareGetImage/<w>/<h>    one xcb_get_image of the rectangle (the floor);
//   MonitorTick/<w>/<h>     one tick of the screen monitor: the capture of
//                           the region (own windows excluded) and its signature;
//                           800×200 and the whole 1920×1080 screen;
//   TesseractCommand        the `tesseract` program on a 1200×120 strip of
//                           Japanese text with the languages jpn+rus (the reference);
//   WarmRecognition         the same strip through the warm engine: the
//                           Japanese pass, the Russian pass and the merge;
//   OnePass/jpn, OnePass/rus  each pass alone on the prepared strip.

#include "base/Clock.h"
#include "core/ScreenImageSignature.h"
#include "mining/OCRImagePreparation.h"
#include "mining/TesseractTextRecognition.h"
#include "mining/X11ScreenCapture.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace korvanel;

namespace {

QRectF regionOf(const benchmark::State& state)
{
    return {0, 0, static_cast<double>(state.range(0)), static_cast<double>(state.range(1))};
}

void BareGetImage(benchmark::State& state)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QRectF rect = regionOf(state);
    for (auto _ : state) {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0,
                                              static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), ~0U),
                                nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
}

void MonitorTick(benchmark::State& state)
{
    X11ScreenCapture capture(Clock::system());
    const ScreenCaptureRegion region{ScreenCaptureRegion::displayIDOf(QGuiApplication::primaryScreen()), regionOf(state)};
    for (auto _ : state) {
        // Without own windows over the region the capture never suspends.
        QCoro::Task<QImage> task = capture.captureImage(region, true);
        QImage image;
        auto run = [&]() -> QCoro::Task<void> { image = co_await std::move(task); };
        run();
        if (image.isNull()) {
            state.SkipWithError("the capture did not complete at once");
            return;
        }
        benchmark::DoNotOptimize(ScreenImageSignature::make(image));
    }
}

QImage strip()
{
    QImage image(1200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(30, 80), QStringLiteral("今日は東京タワーの近くでラーメンを食べました"));
    return image;
}

void TesseractCommand(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("strip.png"));
    strip().save(path);
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("tesseract"),
                      {path, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("jpn+rus")});
        process.waitForFinished(60000);
        if (process.exitCode() != 0) {
            state.SkipWithError("tesseract failed");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
}

void WarmRecognition(benchmark::State& state)
{
    const QImage image = strip();
    // Warms this thread's engines.
    if (!TesseractTextRecognition::recognizeResult(image)) {
        state.SkipWithError("nothing recognised");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TesseractTextRecognition::recognizeResult(image));
}

// The passes alone, on the prepared strip.
void OnePass(benchmark::State& state, const char* language)
{
    const OCRImagePreparation prepared = OCRImagePreparation::prepare(strip(), false);
    const QString code = QString::fromLatin1(language);
    TesseractTextRecognition::recognizeLines(prepared, code);
    for (auto _ : state)
        benchmark::DoNotOptimize(TesseractTextRecognition::recognizeLines(prepared, code));
}

BENCHMARK(BareGetImage)->Args({800, 200})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(MonitorTick)->Args({800, 200})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(TesseractCommand)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(WarmRecognition)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(OnePass, jpn, "jpn")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(OnePass, rus, "rus")->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("bench_screen_mining needs an X server (DISPLAY)\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
