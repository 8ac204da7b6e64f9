// The context of a mined video word (twelve exact frames and a one-second
// AAC clip) from a 10 s 1080p H.264 file with one key frame, taken 6 s in:
// one seek and a decode forward through 7.25 s. Beside it, the ffmpeg
// command doing the same decoding work: the window's frames scaled to
// 960 × 540 as twelve JPEGs, and the same second of audio as an m4a (two
// runs of the program, with its start-up).

#include "mining/VideoContextExtractor.h"
#include "mining/VideoContextTimes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace korvanel;

namespace {

constexpr double atTime = 6.0;
constexpr double lineStart = 5.5;
constexpr double lineEnd = 6.5;

bool run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

const QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& clip()
{
    static const QString path = [] {
        QString file = folder().filePath(QStringLiteral("long-gop-1080p.mp4"));
        if (!run({QStringLiteral("-f"),        QStringLiteral("lavfi"),
                  QStringLiteral("-i"),        QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=10"),
                  QStringLiteral("-f"),        QStringLiteral("lavfi"),
                  QStringLiteral("-i"),        QStringLiteral("sine=frequency=440:duration=10"),
                  QStringLiteral("-c:v"),      QStringLiteral("libx264"),
                  QStringLiteral("-preset"),   QStringLiteral("veryfast"),
                  QStringLiteral("-g"),        QStringLiteral("250"),
                  QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p"),
                  QStringLiteral("-c:a"),      QStringLiteral("aac"),
                  QStringLiteral("-shortest"), file}))
            std::abort();
        return file;
    }();
    return path;
}

void BM_VideoContext(benchmark::State& state)
{
    const QString& file = clip();
    for (auto _ : state) {
        MiningCapture capture = VideoContextExtractor::extract(file, atTime, lineStart, lineEnd, {});
        benchmark::DoNotOptimize(capture);
    }
}

void BM_FfmpegCommandSameWork(benchmark::State& state)
{
    const QString& file = clip();
    const VideoContextTimes times = VideoContextTimes::make(10, atTime, lineStart, lineEnd);
    const QString rate = QString::number(11 / times.span, 'f', 6);
    for (auto _ : state) {
        const bool frames = run({QStringLiteral("-ss"), QString::number(times.firstFrame), QStringLiteral("-i"), file,
                                 QStringLiteral("-vf"), QStringLiteral("fps=") + rate + QStringLiteral(",scale=960:540"),
                                 QStringLiteral("-frames:v"), QStringLiteral("12"), QStringLiteral("-q:v"), QStringLiteral("5"),
                                 folder().filePath(QStringLiteral("frame-%02d.jpg"))});
        const bool audio = run({QStringLiteral("-ss"), QString::number(times.audioStart), QStringLiteral("-i"), file,
                                QStringLiteral("-t"), QString::number(times.audioEnd - times.audioStart), QStringLiteral("-vn"),
                                QStringLiteral("-c:a"), QStringLiteral("aac"), folder().filePath(QStringLiteral("clip.m4a"))});
        if (!frames || !audio)
            state.SkipWithError("ffmpeg failed");
    }
}

BENCHMARK(BM_FfmpegCommandSameWork)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VideoContext)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
