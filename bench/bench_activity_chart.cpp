// The activity heat map's frames against the floor of painting its squares:
//   BarePainterSquares       a bare QPainter loop filling the 371 rounded squares
//                            of 53 weeks into the same image (the floor);
//   ActivityChartPaint       one paint of ActivityChart at its full width
//                            (53 weeks): labels and squares, with the weeks
//                            and scale it keeps for unchanged records;
//   ActivityChartPaintNewRecords  the same after new records each frame, so
//                            the calendar, the index and the scale are made again;
//   ActivityChartEvaluation  the calendar, the index and the scale alone;
//   ActivityChartHoverMoves  100 pointer moves over different squares, each
//                            followed by a paint of the chart with its tooltip.
// Each chart benchmark runs with 10,000 activity records, either one per day
// over 27 years (spread: the calendar's 371 days hold one each) or all inside
// the chart's year (dense: about 27 records per square, the later winning),
// and reports "ratio_to_floor" (its mean frame over the floor's) and
// "frame_ms", to hold against the 16.7 ms frame budget.
// Run it on an optimised build, on the offscreen platform (set by default):
//   build/rel/bench/bench_activity_chart

#include "model/AccountRecords.h"
#include "shell/ActivityChart.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace korvanel;

namespace {

const QDate today(2025, 1, 15);
constexpr int recordCount = 10000;
constexpr int hoverMoves = 100;
const QSize chartSize(1462, 205); // 53 weeks

QList<ActivityDay> records(bool dense)
{
    QList<ActivityDay> days;
    days.reserve(recordCount);
    for (int i = 0; i < recordCount; ++i) {
        ActivityDay day;
        const int daysAgo = dense ? i % 371 : i;
        day.date = today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
        day.reviewsDone = (i * 7919) % 60;
        day.newVocab = i % 5;
        day.newGrammar = i % 3;
        days.append(day);
    }
    return days;
}

QImage frameImage()
{
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

double& floorMean()
{
    static double mean = 0;
    return mean;
}

void report(benchmark::State& state, double totalSeconds, qint64 frames)
{
    const double mean = totalSeconds / double(frames);
    state.counters["frame_ms"] = mean * 1000;
    if (floorMean() > 0)
        state.counters["ratio_to_floor"] = mean / floorMean();
}

void BarePainterSquares(benchmark::State& state)
{
    QImage image = frameImage();
    const QColor fill(217, 66, 33, 160);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        for (int column = 0; column < 53; ++column) {
            for (int row = 0; row < 7; ++row)
                painter.drawRoundedRect(ActivityChart::cellRect(column, row), 4, 4);
        }
        painter.end();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    floorMean() = total / double(state.iterations());
    state.counters["frame_ms"] = floorMean() * 1000;
}

void ActivityChartPaint(benchmark::State& state)
{
    FakeClock clock(today.startOfDay(Qt::UTC).addSecs(3600));
    ActivityChart chart(clock);
    chart.setDays(records(state.range(0) != 0));
    chart.resize(chartSize);
    QImage image = frameImage();
    chart.render(&image); // polished, fonts loaded
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chart.render(&image);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    report(state, total, state.iterations());
}

// New records each frame, as when the statistics are published: the
// evaluation (calendar, index, scale) is made again before the paint.
void ActivityChartPaintNewRecords(benchmark::State& state)
{
    FakeClock clock(today.startOfDay(Qt::UTC).addSecs(3600));
    ActivityChart chart(clock);
    const QList<ActivityDay> days = records(state.range(0) != 0);
    chart.resize(chartSize);
    QImage image = frameImage();
    chart.render(&image);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chart.setDays(days);
        chart.render(&image);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    report(state, total, state.iterations());
}

// The evaluation alone (calendar, index, scale), without painting.
void ActivityChartEvaluation(benchmark::State& state)
{
    const QList<ActivityDay> days = records(state.range(0) != 0);
    for (auto _ : state) {
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks(days, today);
        benchmark::DoNotOptimize(ActivityChart::maximumValue(weeks));
    }
}

void ActivityChartHoverMoves(benchmark::State& state)
{
    FakeClock clock(today.startOfDay(Qt::UTC).addSecs(3600));
    ActivityChart chart(clock);
    chart.setDays(records(state.range(0) != 0));
    chart.resize(chartSize);
    QImage image = frameImage();
    chart.render(&image);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int move = 0; move < hoverMoves; ++move) {
            const QPointF point = ActivityChart::cellRect(move % 53, move % 7).center();
            QMouseEvent event(QEvent::MouseMove, point, chart.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&chart, &event);
            chart.render(&image);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (chart.tooltip()->isHidden())
        state.SkipWithError("the tooltip did not open");
    report(state, total, state.iterations() * hoverMoves);
}

} // namespace

BENCHMARK(BarePainterSquares)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(ActivityChartPaint)->Arg(0)->Arg(1)->ArgName("dense")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(ActivityChartPaintNewRecords)->Arg(0)->Arg(1)->ArgName("dense")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(ActivityChartEvaluation)->Arg(0)->Arg(1)->ArgName("dense")->Unit(benchmark::kMicrosecond);
BENCHMARK(ActivityChartHoverMoves)->Arg(0)->Arg(1)->ArgName("dense")->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
