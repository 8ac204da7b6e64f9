// Entering a subtitle word whose hit the screen already holds, to the
// lookup card painted beside it: the screen's hover handler (pause, draft,
// state, the cached hit), the card layer placed and its LookupResultCard
// showing the new hit, and one paint of the layer; against building the
// same LookupResultCard alone at the same width, showing it (which starts
// its loads, as on the picture) and painting it once. Two
// cached words alternate, so every enter shows another hit. The figure is
// "ratio" (hover ÷ card alone, per enter). The hits come once from the
// sample account on the stand-in service.
//
// Run it inside tests/support/with-keyring.sh (the model keeps its token there).

#include "BenchWidgetsMain.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "presentation/LookupResultCard.h"
#include "video/LocalVideoPlayerState.h"
#include "video/PlaybackBackend.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoScreenState.h"

#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <ctime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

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

// Playback that stands still at 1.5 s: the screen only reads it.
class StillBackend : public PlaybackBackend {
public:
    quint64 load(const QString&, double) override { return ++m_loads; }
    void unload() override {}
    bool hasItem() const override { return true; }
    void setPaused(bool) override {}
    void seek(double, SeekMode) override {}
    void setVolume(double) override {}
    std::optional<double> position() const override { return 1.5; }
    bool isPaused() const override { return false; }
    std::optional<double> duration() const override { return 12.0; }

private:
    quint64 m_loads = 0;
};

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void paintInto(QWidget& widget, QImage& image)
{
    if (image.size() != widget.size())
        image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter);
}

struct Rig {
    QTemporaryDir folder;
    StandInService service;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore tokens;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    std::unique_ptr<LocalVideoPlayerState> player;
    VideoModuleValues values;
    QWidget window;
    VideoModuleView* screen = nullptr;

    Rig()
    {
        SampleAccount::install(service);
        ServiceEndpointTestSeam::pointAt(service);
        KorvanelAPIClient::invalidateReads();
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        tokens.save(SampleAccount::token());
        PlatformServices platform;
        platform.captureTools = std::make_shared<DesktopMiningCaptureTools>();
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), tokens, platform);
        library = std::make_unique<LocalMediaLibrary>(folder.filePath(QStringLiteral("library")));
        player = std::make_unique<LocalVideoPlayerState>(settings, std::make_unique<StillBackend>());
        values.setSubtitles({{QUuid::createUuid(), 1.0, 3.0, QStringLiteral("猫が本を食べる")}});
        values.setVideoPath(folder.filePath(QStringLiteral("clip.mp4")));
        player->setSubtitleCues(values.subtitles());
        player->load(*values.videoPath(), false, 0);
        screen = new VideoModuleView(*model, *library, *player, values, settings, {});
        new QVBoxLayout(&window);
        window.layout()->addWidget(screen);
        window.resize(1280, 900);
        window.show();
        player->updatePlaybackState();
    }
    ~Rig()
    {
        delete screen;
        player.reset();
        model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }
};

void HoverCard(benchmark::State& state)
{
    Rig rig;
    const QStringList words{QStringLiteral("猫"), QStringLiteral("本")};
    const QRectF frame(420, 480, 40, 36);
    for (const QString& word : words) {
        rig.screen->handleWordHover(word, true, frame);
        if (!waitFor([&] { return rig.screen->hoverHitCache().contains(word); })) {
            state.SkipWithError("the sample account did not answer");
            return;
        }
    }
    VideoLookupLayer* layer = rig.screen->lookupLayer();
    QImage hoverImage;
    QImage cardImage;
    qint64 hoverNs = 0;
    qint64 cardNs = 0;
    qint64 enters = 0;
    qint64 enterNs = 0;
    qint64 postedNs = 0;
    qint64 paintNs = 0;
    for (auto _ : state) {
        const QString& word = words[enters % 2];
        qint64 started = processCpuNs();
        rig.screen->handleWordHover(word, true, frame);
        const qint64 t1 = processCpuNs();
        // The layout requests and deferred deletes the event loop would run:
        // outside any loop, deferred deletes go only when asked for by name.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 t2 = processCpuNs();
        paintInto(*layer, hoverImage);
        enterNs += t1 - started;
        postedNs += t2 - t1;
        paintNs += processCpuNs() - t2;
        hoverNs += processCpuNs() - started;

        started = processCpuNs();
        {
            LookupResultCard card(*rig.model, rig.settings, *rig.screen->screenState().hoveredHit(),
                                  LookupResultCard::Options{false, true, true});
            const int width = layer->width() - 20;
            card.resize(width, card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height());
            card.show(); // shown, it starts its loads as the card over the picture does
            QCoreApplication::sendPostedEvents();
            paintInto(card, cardImage);
        }
        QCoreApplication::sendPostedEvents();
        cardNs += processCpuNs() - started;
        ++enters;
    }
    state.counters["hoverUs"] = double(hoverNs) / double(enters) / 1000.0;
    state.counters["cardUs"] = double(cardNs) / double(enters) / 1000.0;
    state.counters["ratio"] = double(hoverNs) / double(cardNs);
    // Where the hover's time goes: the handler, the posted events (layouts,
    // deletions, the window's repaint), the layer's paint.
    state.counters["enterUs"] = double(enterNs) / double(enters) / 1000.0;
    state.counters["postedUs"] = double(postedNs) / double(enters) / 1000.0;
    state.counters["paintUs"] = double(paintNs) / double(enters) / 1000.0;
    state.counters["widgets"] = double(layer->findChildren<QWidget*>().size());
}

} // namespace

BENCHMARK(HoverCard)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return korvanel::bench::runWidgetBenchmarks(argc, argv);
}
