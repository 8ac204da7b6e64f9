// Reading a rendered two-column vertical speech bubble with both passes
// and a warm engine, beside the tesseract command line (-l jpn --psm 6) on
// the same PNG in the same run. Goal: at most 0.5 times the command line.

#include "manga/MangaTextRecognition.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korvanel;

namespace {

QImage bubble()
{
    const QStringList columns{QStringLiteral("今日は雨が"), QStringLiteral("降っている")};
    const int size = 48;
    QImage image(2 * (size * 5 / 4) + size, 5 * (size + size / 3) + size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int c = 0; c < 2; ++c) {
        const int x = image.width() - size / 2 - (c + 1) * (size * 5 / 4) + (size / 4) / 2;
        for (int i = 0; i < 5; ++i)
            painter.drawText(QRect(x, size / 2 + i * (size + size / 3), size, size), Qt::AlignCenter, columns.at(c).mid(i, 1));
    }
    return image;
}

void BM_RecognizeBothPasses(benchmark::State& state)
{
    const QImage image = bubble();
    // The engine is warm before the first timed read.
    benchmark::DoNotOptimize(MangaTextRecognition::recognizeNow(image, std::nullopt));
    for (auto _ : state)
        benchmark::DoNotOptimize(MangaTextRecognition::recognizeNow(image, std::nullopt));
}

void BM_TesseractCommandLine(benchmark::State& state)
{
    static QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("bubble.png"));
    bubble().save(png);
    for (auto _ : state) {
        QProcess tesseract;
        tesseract.start(QStringLiteral("tesseract"),
                        {png, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("jpn"), QStringLiteral("--psm"),
                         QStringLiteral("6")});
        tesseract.waitForFinished(60000);
        benchmark::DoNotOptimize(tesseract.readAllStandardOutput().size());
    }
}

} // namespace

BENCHMARK(BM_RecognizeBothPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesseractCommandLine)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
