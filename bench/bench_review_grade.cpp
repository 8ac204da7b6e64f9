// From a click on "Знаю" to the next card painted on the review screen,
// against the stand-in service, beside the bare client's POST
// /api/v1/review to the same stand-in in the same run: the grade's own
// round trip is the floor the screen approaches. The screen has the
// window's appearance and the application's style, as in the main window;
// the revealed answer is painted before the clock starts; the cards take
// turns among words of different pitch patterns. "Painted" ends
// with the whole screen painted again; "Shown" ends when the layout and the
// paint the grade left pending have run, as the event loop runs them
// (`windowPaints`: paint passes of the window per grade, the one while the
// grade is out included).
//
// Needs a Secret Service for the token; run it as
//   tests/support/with-keyring.sh build/test/bench/bench_review_grade

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "review/ReviewModuleView.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>

using namespace korvanel;

namespace {

// Words of different lengths and pitch patterns, so that each card shows
// another pattern than the one before it.
struct Word {
    const char* jp;
    const char* kana;
    int accent;
};
constexpr Word words[] = {{"辛い", "からい", 2},   {"猫", "ねこ", 1}, {"学校", "がっこう", 0},
                          {"食べる", "たべる", 2}, {"雨", "あめ", 1}, {"日本語", "にほんご", 0}};

QByteArray queueBody(int cards)
{
    QByteArray items;
    for (int i = 0; i < cards; ++i) {
        const Word& word = words[i % std::size(words)];
        items += (i ? "," : "") + QByteArray("{\"id\":\"q") + QByteArray::number(i) + "\",\"cardId\":\"c" + QByteArray::number(i)
            + "\",\"kind\":\"vocab\",\"jp\":\"" + word.jp + "\",\"kana\":\"" + word.kana
            + "\",\"accent\":" + QByteArray::number(word.accent) + ","
            + "\"ru\":\"острый JMdict (ru): острый; пряный Kenrowa: о вкусе\",\"exampleJp\":\"辛い料理が好きです。\","
            + "\"exampleRu\":\"Я люблю острую еду.\"}";
    }
    return "{\"items\":[" + items + "]}";
}

struct Rig {
    QTemporaryDir dir;
    StandInService service;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store;
    KorvanelSystemAppearance system;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<ReviewModuleView> view;

    Rig()
    {
        service.route("POST", "/api/v1/review", StandInResponse::json("{\"ok\":true,\"undo\":{\"token\":\"u\"}}"));
        service.route("GET", "/api/v1/queue", StandInResponse::json(queueBody(20)));
        service.route("GET", "/api/v1/due", StandInResponse::json("{\"grammar\":0,\"vocab\":20,\"total\":20}"));
        service.route("GET", "/api/v1/stats/today", StandInResponse::json("{\"cards\":3,\"minutes\":2}"));
        ServiceEndpointTestSeam::pointAt(service);
        KorvanelLocalization::setSettingsStore(&settings);
        store.save(QStringLiteral("bench-token"));
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
        view = std::make_unique<ReviewModuleView>(*model, settings);
        new KorvanelAppearanceModifier(view.get(), settings, system);
        view->resize(900, 800);
        view->show();
    }
    ~Rig()
    {
        view.reset();
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }
};

Rig* rig = nullptr;

QCoro::Task<void> drive(QCoro::Task<void> task, bool& done, std::exception_ptr& error, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
    drive(std::move(task), done, error, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

QString firstCard()
{
    const QList<QueueItem>& items = rig->model->queueItems();
    return items.isEmpty() ? QString() : items.first().id();
}

// Spins the event loop until `done` holds.
template<class Condition>
void spinUntil(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_BareGrade(benchmark::State& state)
{
    const KorvanelAPIClient client(rig->store);
    ReviewRequest request{QStringLiteral("c1"), 3, 1200, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                          QStringLiteral("self_grade")};
    const auto grade = [&]() -> QCoro::Task<void> { co_await client.review(request); };
    for (auto _ : state)
        runToEnd(grade());
}

// Counts the paint passes of a window.
class PaintCounter : public QObject {
public:
    int passes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++passes;
        return QObject::eventFilter(watched, event);
    }
};

// Grades the first card with "Знаю" and waits for the next one; `painted`
// ends the timed part.
template<class Painted>
void gradeToNextCard(benchmark::State& state, Painted painted)
{
    PaintCounter counter;
    rig->view->installEventFilter(&counter);
    int timedPasses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (rig->model->queueItems().size() < 2) {
            runToEnd(rig->model->loadQueue(true, true));
        }
        if (!rig->view->revealButton()) {
            state.SkipWithError("no card");
            break;
        }
        rig->view->revealButton()->click();
        QCoreApplication::sendPostedEvents(); // the answer is painted before the grade
        const QString before = firstCard();
        QAbstractButton* know = rig->view->knowButton();
        const int passes = counter.passes;
        state.ResumeTiming();

        know->click();
        spinUntil([&] { return !rig->model->isWorking() && firstCard() != before; });
        painted();
        timedPasses += counter.passes - passes;
    }
    rig->view->removeEventFilter(&counter);
    state.counters["windowPaints"] = benchmark::Counter(double(timedPasses), benchmark::Counter::kAvgIterations);
}

void BM_KnowToNextCardPainted(benchmark::State& state)
{
    gradeToNextCard(state, [] { rig->view->repaint(); });
}

void BM_KnowToNextCardShown(benchmark::State& state)
{
    gradeToNextCard(state, [] { QCoreApplication::sendPostedEvents(); });
}

BENCHMARK(BM_BareGrade)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_KnowToNextCardPainted)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_KnowToNextCardShown)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareGrade)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("local.korvanel.app.API.info=false\n"
                                                    "local.korvanel.app.API.warning=false"));
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        Rig setUp;
        rig = &setUp;
        try {
            runToEnd(rig->model->loadQueue(true, true)); // opens the connections
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_review_grade: %s\n", error.what());
            status = 1;
        }
        rig = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
