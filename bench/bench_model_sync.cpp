// The full sync's wall time against the stand-in service with each of its
// six reads answered after 50 ms, beside each read alone through the client
// in the same run: the slowest single read is the floor a sync with
// parallel reads approaches (sequential reads would cost six times it).
//
// Needs a Secret Service for the token; run it as
//   tests/support/with-keyring.sh build/dev/bench/bench_model_sync

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Measures a full model sync against a local service that delays every answer, and each of the six
// requests alone. This table drives both sides: the rig registers a route per row, and the
// single-read benchmark picks a row by its index. Main creates the rig, publishes it through a
// global pointer, runs one untimed sync and then the benchmarks. Coroutines are brought to
// completion from ordinary code by a nested event loop, which also carries their exceptions back
// to the caller.
const QList<std::pair<QByteArray, QByteArray>> reads{
    {"/api/v1/me", "{\"name\":\"Аня\",\"vocabPerDay\":20}"},
    {"/api/v1/overview", "{\"name\":\"Аня\",\"targetLevel\":\"N3\"}"},
    {"/api/v1/stats", "{\"days\":90,\"streak\":4}"},
    {"/api/v1/stats/today", "{\"cards\":12}"},
    {"/api/v1/due", "{\"grammar\":1,\"vocab\":2,\"total\":3}"},
    {"/api/v1/vocab/decks", "{\"decks\":[{\"id\":\"a\",\"name\":\"A\"},{\"id\":\"b\",\"name\":\"B\"}]}"},
};

// Members are constructed in the order declared: the folder must come before the settings, whose
// file path lies inside it. The model is left empty until the constructor body has prepared
// everything else.
struct Rig {
    QTemporaryDir dir;
    StandInService service;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store;
    std::unique_ptr<KorvanelModel> model;

    // Routes, the service address and the token are all in place before the model is created.
    Rig()
    {
        for (const auto& [path, body] : reads)
            service.route("GET", path, StandInResponse::json(body).delayedBy(50ms));
        ServiceEndpointTestSeam::pointAt(service);
        store.save(QStringLiteral("bench-token"));
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
    }
};

Rig* rig = nullptr;

// The references point at the caller's locals, which stay valid because the caller does not return
// before done is set. Any exception is stored there, since the task returned from here is not
// awaited.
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
    // The task may finish without suspending, and its quit then comes before the loop runs and has
    // no effect. Entering the loop after that would wait for a quit that has already been given.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The client is a local of the coroutine, so it stays alive until the request completes.
QCoro::Task<void> oneRead(QString path)
{
    const KorvanelAPIClient client(rig->store);
    co_await client.request(path);
}

void BM_SingleRead(benchmark::State& state)
{
    const QString path = QString::fromLatin1(reads[state.range(0)].first);
    state.SetLabel(path.toStdString());
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        runToEnd(oneRead(path));
    }
}

void BM_FullSync(benchmark::State& state)
{
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        runToEnd(rig->model->sync());
        // Success is recognised by the exact status text, so changing that message in the model
        // makes this benchmark report a failure.
        if (rig->model->status() != QStringLiteral("Данные синхронизированы."))
            state.SkipWithError("sync failed");
    }
}

// Registered both before and after the single reads, so drift during the run shows as a difference
// between the two figures. Wall time is used because most of each iteration is spent waiting, not
// computing.
BENCHMARK(BM_FullSync)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SingleRead)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_FullSync)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("local.korvanel.app.API.info=false\n"
                                                    "local.korvanel.app.API.warning=false"));
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        // This scope ends the rig's life while the application object still exists.
        Rig setUp;
        rig = &setUp;
        try {
            runToEnd(rig->model->sync()); // opens the connections
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_model_sync: %s\n", error.what());
            status = 1;
        }
        // Destroys the model while the service, settings and token store are still alive, then
        // clears the pointer before the rig itself goes.
        rig->model.reset();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
