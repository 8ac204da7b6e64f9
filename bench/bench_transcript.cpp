// Showing the transcript of 20,000 subtitle lines (the list model, its
// plain-text delegate with wrapped rows, the first layout and paint) beside
// a bare QListView over a string model of the same rows, on the offscreen
// platform.

#include "video/SubtitleTranscriptView.h"

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korvanel;

namespace {

// Times creating, laying out and painting a SubtitleTranscriptView, and a plain QListView given
// the same size and the same sequence of calls. The cues and the strings are made before the timed
// loops, while each iteration builds a fresh view, so nothing laid out earlier is reused.
constexpr int lines = 20000;

VideoSubtitleTrack track()
{
    VideoSubtitleTrack cues;
    for (int i = 0; i < lines; ++i) {
        // Cues start 2.5 s apart and last 2 s: cue 3 runs from 7.5 to 9.5. Every third one has the
        // longer text.
        cues.append({QUuid::createUuid(), i * 2.5, i * 2.5 + 2,
                     i % 3 == 0 ? QStringLiteral("今日はいい天気ですね。駅まで一緒に歩いて行きましょう。")
                                : QStringLiteral("また明日。")});
    }
    return cues;
}

KorvanelModel& model()
{
    // Statics are destroyed in reverse order, so the model goes before the settings and tokens it
    // was given.
    static QTemporaryDir folder;
    static SettingsStore settings(folder.filePath(QStringLiteral("settings.json")));
    static KeychainTokenStore tokens;
    static KorvanelModel instance(settings, Clock::system(), tokens);
    return instance;
}

void transcriptShown(benchmark::State& state)
{
    const VideoSubtitleTrack cues = track();
    for (auto _ : state) {
        SubtitleTranscriptView view(model());
        view.resize(290, 340);
        view.setCues(cues);
        view.show();
        // Forces the layout now; no event loop runs here to do it later. grab() then paints the
        // view into a pixmap.
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.grab());
    }
}

void bareListShown(benchmark::State& state)
{
    QStringList rows;
    for (const VideoSubtitleCue& cue : track())
        rows.append(SubtitleTranscriptModel::formatTime(cue.start) + QStringLiteral("  ") + cue.text);
    for (auto _ : state) {
        // Declared before the view, which does not own its model, so it outlives the view.
        QStringListModel strings(rows);
        QListView view;
        view.setWordWrap(true);
        view.resize(290, 340);
        view.setModel(&strings);
        view.show();
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.grab());
    }
}

} // namespace

BENCHMARK(transcriptShown)->Unit(benchmark::kMillisecond);
BENCHMARK(bareListShown)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
