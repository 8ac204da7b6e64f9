// The lookup card of a hit with 50 head groups of 5 senses each (and a
// small one of 10 groups of 3 senses), its other matches open, when the
// shared frequency filter changes: the rebuild of the other matches, the
// deletion of the old ones, the layout and the paint of one window-sized
// view of the card in a scroll area. The figure is the ratio to the 16 ms
// budget of one frame ("frameBudgetRatio"); "layoutPasses" is how often
// the card's layout ran per change. Both views carry the application's
// style and appearance, as the readers' panels do.
//
//   CardFilterChange/G/S    G groups of S senses; the filter alternates
//                           between "all" and "hideFrequent" (the unranked
//                           half of the groups)
//   PlainLabelsReference    the same number of widgets as one filter change
//                           builds, as plain wrapping labels in one column,
//                           laid out and painted the same way (the floor of
//                           any widget rebuild of that size)
//   SettingsWriteReference  the write of the settings file that a filter
//                           change makes before the card hears of it (a
//                           key that nothing follows), part of every
//                           CardFilterChange figure
//
// Run it inside tests/support/with-keyring.sh so the model's token read
// finds a Secret Service.

#include "BenchWidgetsMain.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "presentation/LookupResultCard.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

using namespace korvanel;

namespace {

constexpr double frameBudgetMs = 16.0;

LookupHit manyGroups(int groups, int senses)
{
    LookupHit hit;
    hit.jp = QStringLiteral("語0");
    hit.kana = QStringLiteral("ご");
    hit.ru = QStringLiteral("слово");
    for (int g = 0; g < groups; ++g) {
        LookupGroup group;
        group.jp = QStringLiteral("語%1").arg(g);
        group.kana = QStringLiteral("ご%1").arg(g);
        group.accent = g % 3;
        if (g % 2 == 0)
            group.jitenRank = 1000 + 37 * g;
        for (int s = 0; s < senses; ++s) {
            LookupSense sense;
            sense.source = QStringLiteral("jmdict");
            sense.pos = s == 0 ? QStringLiteral("n vs") : QStringLiteral("v5k");
            sense.ru = QStringLiteral("%1. значение номер %1 группы %2\n{日本|にほん}の{語|ご}%2 ∥ пример %1").arg(s + 1).arg(g);
            group.senses.append(sense);
        }
        hit.groups.append(group);
    }
    hit.headGroups = groups;
    return hit;
}

struct Fixture {
    QTemporaryDir directory;
    SettingsStore settings{directory.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore tokenStore;
    KorvanelSystemAppearance system;
    std::unique_ptr<KorvanelModel> model;
    Fixture() { model = std::make_unique<KorvanelModel>(settings, Clock::system(), tokenStore); }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Deferred deletions, the layout, the paint of the whole view into its
// window, and then every other event the change posted, as the event loop
// would deliver them (left in the queue they would pile up from one
// iteration to the next).
void settleAndPaint(QScrollArea& view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.repaint();
    QCoreApplication::sendPostedEvents();
}

// Shows `view` and waits until its window is exposed, so that it paints.
void showExposed(QScrollArea& view)
{
    view.show();
    QElapsedTimer limit;
    limit.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void report(benchmark::State& state, qint64 nanoseconds, qint64 iterations)
{
    const double ms = iterations ? double(nanoseconds) / 1e6 / double(iterations) : 0;
    state.counters["ms"] = ms;
    state.counters["frameBudgetRatio"] = ms / frameBudgetMs;
}

void CardFilterChange(benchmark::State& state)
{
    Fixture& f = fixture();
    f.settings.set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("all"));
    QScrollArea view;
    view.setWidgetResizable(true);
    // The window's appearance and the application's style, as in the readers.
    new KorvanelAppearanceModifier(&view, f.settings, f.system);
    auto* card = new LookupResultCard(*f.model, f.settings, manyGroups(int(state.range(0)), int(state.range(1))), {});
    card->setShowingOtherMatches(true);
    view.setWidget(card);
    view.resize(800, 900);
    showExposed(view);
    settleAndPaint(view);
    const QString filters[] = {QStringLiteral("hideFrequent"), QStringLiteral("all")};
    int flip = 0;
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 rebuild = 0;
    qint64 count = 0;
    const int passesBefore = card->layoutPassCount();
    PaintCounter paints;
    card->installEventFilter(&paints);
    for (auto _ : state) {
        timer.start();
        f.settings.set(QStringLiteral("searchFrequencyFilter"), filters[flip ^= 1]);
        rebuild += timer.nsecsElapsed();
        settleAndPaint(view);
        total += timer.nsecsElapsed();
        ++count;
    }
    report(state, total, count);
    state.counters["rebuildMs"] = count ? double(rebuild) / 1e6 / double(count) : 0;
    state.counters["groupCards"] = double(card->groupAddButtons().size());
    state.counters["otherMatchesBuilds"] = double(card->otherMatchesBuildCount());
    state.counters["cardPaints"] = count ? double(paints.paints) / double(count) : 0;
    state.counters["layoutPasses"] = count ? double(card->layoutPassCount() - passesBefore) / double(count) : 0;
}

void PlainLabelsReference(benchmark::State& state)
{
    // One filter change to "all" builds per group: a card, 13 widgets of its
    // row and divider, and 3 rows per sense (chips, meaning, example) with
    // their parts, about 40 widgets; 50 groups give 2000.
    constexpr int widgets = 2000;
    Fixture& f = fixture();
    QScrollArea view;
    view.setWidgetResizable(true);
    new KorvanelAppearanceModifier(&view, f.settings, f.system);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    view.setWidget(holder);
    view.resize(800, 900);
    showExposed(view);
    QWidget* body = nullptr;
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 count = 0;
    for (auto _ : state) {
        timer.start();
        if (body)
            body->deleteLater();
        body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        for (int i = 0; i < widgets; ++i) {
            auto* label = new QLabel(QStringLiteral("значение номер %1").arg(i));
            label->setWordWrap(true);
            rows->addWidget(label);
        }
        column->addWidget(body);
        settleAndPaint(view);
        total += timer.nsecsElapsed();
        ++count;
    }
    report(state, total, count);
}

void SettingsWriteReference(benchmark::State& state)
{
    Fixture& f = fixture();
    int flip = 0;
    for (auto _ : state)
        f.settings.set(QStringLiteral("benchUnfollowedKey"), flip ^= 1);
}

} // namespace

BENCHMARK(CardFilterChange)->Args({50, 5})->Args({10, 3})->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLabelsReference)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsWriteReference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return korvanel::bench::runWidgetBenchmarks(argc, argv);
}
