// The model's dictionary search of a romaji query with thirteen candidates
// ("tabek": twelve kana forms and the romaji) against the stand-in service
// with every answer given after 50 ms, beside the bare client sending the
// same requests in the same run: the candidates three at a time (the next
// one as soon as one answers) and the batched lookup beside them. The
// resolver's own cost is the difference.
//
// Needs a Secret Service for the token; run it as
//   tests/support/with-keyring.sh build/dev/bench/bench_dictionary_search

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "base/TaskGroup.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "lookup/DictionarySearchResolver.h"
#include "lookup/SearchQueryNormalizer.h"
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

const QString query = QStringLiteral("tabek");

struct Rig {
    QTemporaryDir dir;
    StandInService service;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<KorvanelModelTestPeer> peer;

    Rig()
    {
        service.route("GET", "/api/v1/dict", [](const StandInRequest&) {
            return StandInResponse::json(
                       "{\"query\":\"q\",\"hits\":[{\"jp\":\"食べ\",\"kana\":\"たべ\",\"ru\":\"еда\",\"jitenRank\":900}]}")
                .delayedBy(50ms);
        });
        service.route("GET", "/api/v1/lookup", [](const StandInRequest&) {
            return StandInResponse::json("{\"queries\":[],\"hits\":{}}").delayedBy(50ms);
        });
        ServiceEndpointTestSeam::pointAt(service);
        store.save(QStringLiteral("bench-token"));
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
    }
};

Rig* rig = nullptr;

template<class T>
QCoro::Task<void> drive(QCoro::Task<T> task, bool& done, std::exception_ptr& error, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

template<class T>
void runToEnd(QCoro::Task<T> task)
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

QCoro::Task<int> oneSearch(QString candidate)
{
    const KorvanelAPIClient client(rig->store);
    co_await client.dictionary(std::move(candidate));
    co_return 0;
}

QCoro::Task<int> oneBatch(QList<QString> words)
{
    const KorvanelAPIClient client(rig->store);
    co_await client.lookupBatch(std::move(words), true);
    co_return 1;
}

// The same requests through the bare client: three searches at a time and the batch.
QCoro::Task<void> bareRequests()
{
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(query);
    TaskGroup<int> group;
    int next = 0;
    for (; next < 3 && next < candidates.size(); ++next)
        group.spawn(oneSearch(candidates[next]));
    group.spawn(oneBatch(DictionarySearchResolver::batchForms(query)));
    // Each answered search starts the next candidate; the batch starts none.
    while (const std::optional<int> kind = co_await group.next()) {
        if (*kind == 0 && next < candidates.size())
            group.spawn(oneSearch(candidates[next++]));
    }
}

void BM_BareClient(benchmark::State& state)
{
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        runToEnd(bareRequests());
    }
    state.counters["requests"] = double(SearchQueryNormalizer::lookupCandidates(query).size() + 1);
}

void BM_SearchDictionary(benchmark::State& state)
{
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        runToEnd(rig->peer->searchDictionary(query));
    }
}

BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SearchDictionary)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SearchDictionary)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("local.korvanel.app.API.info=false\n"
                                                    "local.korvanel.app.API.warning=false"));
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        Rig setUp;
        rig = &setUp;
        try {
            KorvanelAPIClient::invalidateReads();
            runToEnd(bareRequests()); // opens the connections
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_dictionary_search: %s\n", error.what());
            status = 1;
        }
        rig->peer.reset();
        rig->model.reset();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
