// The word overlay's redraw with 300 framed words over a 1920×1080 screen
// (run under Xvfb, for example
// `xvfb-run -a -s "-screen 0 1920x1080x24" bench_ocr_overlay`):
//   RoundedRectsFloor      300 rounded rectangles (fill and 2 px outline,
//                          antialiased) painted into a cleared QImage of the
//                          screen's size: the floor;
//   OverlayPaint/filled    the overlay's own paint of the same frames into
//                          the same image, as under a compositing manager;
//   OverlayPaint/outlines  its paint without one (outlines only) and the
//                          window shape of those outlines;
//   OverlayShow            show() of the real window with the 300 tokens on
//                          this X server (no compositing manager: outlines
//                          and shape) up to its redraw, flushed and received
//                          by the server; the CPU time is the work, the wall
//                          time also holds Qt's idle wait before a redraw.

#include "mining/OCRTextOverlayView.h"
#include "mining/X11OCRTextOverlay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

using namespace korvanel;

namespace {

const QSize screenSize(1920, 1080);

// 300 words of a page: 15 columns of 20 lines.
QList<OCROverlayToken> pageTokens()
{
    QList<OCROverlayToken> tokens;
    for (int line = 0; line < 20; ++line) {
        for (int column = 0; column < 15; ++column) {
            const QRectF rect(40 + column * 124, 30 + line * 51, 60 + (line * 7 + column * 13) % 50, 40);
            const QString text = QStringLiteral("語%1").arg(line * 15 + column);
            tokens.append({text + QStringLiteral("-%1-%2").arg(qRound(rect.x())).arg(qRound(rect.y())), text, rect});
        }
    }
    return tokens;
}

void RoundedRectsFloor(benchmark::State& state)
{
    const QList<OCROverlayToken> tokens = pageTokens();
    QImage image(screenSize, QImage::Format_ARGB32_Premultiplied);
    const QColor fill(52, 199, 89, 28);
    const QColor stroke(52, 199, 89, 242);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(stroke, 2));
        painter.setBrush(fill);
        for (const OCROverlayToken& token : tokens)
            painter.drawRoundedRect(token.rect, 4, 4);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void OverlayPaint(benchmark::State& state, bool outlinesOnly)
{
    const QList<OCROverlayToken> tokens = pageTokens();
    QImage image(screenSize, QImage::Format_ARGB32_Premultiplied);
    const QRect screen(QPoint(0, 0), screenSize);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(screen, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        OCRTextOverlayView::paintFrames(painter, tokens, QPointF(0, 0), screen, outlinesOnly);
        painter.end();
        if (outlinesOnly) {
            const QList<QRect> shape = OCRTextOverlayView::outlineRectangles(tokens, QPointF(0, 0), 1.0, screen);
            benchmark::DoNotOptimize(shape.constData());
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Counts the window's redraws: the update requests it handles.
class RedrawCounter final : public QObject {
public:
    const QObject* window = nullptr;
    int redraws = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose))
            ++redraws;
        return false;
    }
};

void OverlayShow(benchmark::State& state)
{
    QList<OCROverlayToken> tokens = pageTokens();
    X11OCRTextOverlay overlay;
    RedrawCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    int round = 0;
    for (auto _ : state) {
        // A different list every time, as the screen monitor sends it.
        tokens.first().rect.translate((++round % 2) ? 1 : -1, 0);
        const int before = counter.redraws;
        overlay.show(tokens, [](const OCROverlayToken&) {});
        counter.window = overlay.view();
        // Qt redraws on its next update tick (a few milliseconds of idle
        // time, in the wall time only); then the server has the frame.
        while (counter.redraws == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    overlay.hide();
    QCoreApplication::instance()->removeEventFilter(&counter);
}

} // namespace

BENCHMARK(RoundedRectsFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(OverlayPaint, filled, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(OverlayPaint, outlines, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OverlayShow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("bench_ocr_overlay needs an X server (DISPLAY)\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
