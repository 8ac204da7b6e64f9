// A change of the current subtitle line on the picture: the subtitle layer
// given the next line (MeCab's split, the word views, the flow layout, the
// box placed and its frames reported) and painted, against the floor of
// MeCab parsing the same line plus one paint of the whole line in a QLabel
// of the same font. Two lines alternate, so every change is a new text.
// The figure is "ratio" of process CPU time (layer ÷ floor, per change).
//
// Run it inside tests/support/with-keyring.sh (the model reads its token).

#include "BenchWidgetsMain.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "lookup/JapaneseWordTokenizer.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <ctime>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

using namespace korvanel;

namespace {

// CPU time of the whole process (all its threads), in nanoseconds: the
// figures of a shared, loaded machine, where wall time counts other programs.
qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

const QStringList lines{QStringLiteral("駅まで一緒に歩いて行きましょう。"), QStringLiteral("この映画はとても面白かったです。")};

struct Rig {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore tokens;
    KorvanelModel model{settings, Clock::system(), tokens};
    VideoScreenState state;
    QWidget canvas;
    VideoSubtitleLayer* layer = nullptr;

    Rig()
    {
        canvas.setObjectName(VideoOverlayLayout::coordinateSpace.toString());
        canvas.resize(960, 540);
        layer = new VideoSubtitleLayer(state, model, settings, &canvas);
        canvas.show();
    }
};

void paintInto(QWidget& widget, QImage& image)
{
    if (image.size() != widget.size())
        image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter);
}

void CueChange(benchmark::State& state)
{
    Rig rig;
    QImage layerImage;
    QImage labelImage;
    QLabel label;
    QFont font;
    font.setPixelSize(28);
    font.setWeight(QFont::Medium);
    label.setFont(font);
    label.setTextFormat(Qt::PlainText);
    qint64 layerNs = 0;
    qint64 floorNs = 0;
    qint64 changes = 0;
    for (auto _ : state) {
        const QString& line = lines[changes % 2];
        qint64 started = processCpuNs();
        rig.layer->setText(line);
        QCoreApplication::sendPostedEvents(); // the layout requests and deferred deletes the event loop would run
        paintInto(*rig.layer, layerImage);
        layerNs += processCpuNs() - started;

        started = processCpuNs();
        const QList<TextRange> tokens = JapaneseWordTokenizer::shared().tokens(line);
        benchmark::DoNotOptimize(tokens.size());
        label.setText(line);
        label.adjustSize();
        QCoreApplication::sendPostedEvents();
        paintInto(label, labelImage);
        floorNs += processCpuNs() - started;
        ++changes;
    }
    state.counters["layerUs"] = double(layerNs) / double(changes) / 1000.0;
    state.counters["floorUs"] = double(floorNs) / double(changes) / 1000.0;
    state.counters["ratio"] = double(layerNs) / double(floorNs);
}

} // namespace

BENCHMARK(CueChange)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return korvanel::bench::runWidgetBenchmarks(argc, argv);
}
