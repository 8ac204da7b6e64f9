// The service client's own cost per read, against the stand-in service on
// loopback (HTTPS, kept-alive connection): a read that misses the read cache
// and goes to the network, a read answered from the cache, and beside them
// a bare QNetworkAccessManager GET of the same URL in the same run.
//
// Needs a Secret Service for the token; run it as
//   tests/support/with-keyring.sh build/dev/bench/bench_client_read
// The client's log lines are switched off (as they are unless enabled), so
// that writing them to a terminal is not what is measured.

#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "client/ServiceEndpoint.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

using namespace korvanel;

namespace {

const QString path = QStringLiteral("/api/v1/overview");

struct Rig {
    StandInService service;
    KeychainTokenStore store;
    KorvanelAPIClient client{store};
    QNetworkAccessManager bare;
    QUrl url;

    Rig()
    {
        QByteArray body = R"({"items":[)";
        for (int i = 0; i < 40; ++i)
            body +=
                (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"word":"日本語","reading":"にほんご"})";
        body += "]}";
        service.route("GET", path.toLatin1(), StandInResponse::json(body));
        ServiceEndpointTestSeam::pointAt(service);
        store.save(QStringLiteral("bench-token"));
        url = QUrl(service.baseUrl().toString() + path);
    }
};

Rig* rig = nullptr;

struct Run {
    std::optional<QByteArray> body;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
    bool done = false;
};

QCoro::Task<void> drive(QCoro::Task<QByteArray> task, Run& run)
{
    try {
        run.body = co_await std::move(task);
    } catch (...) {
        run.error = std::current_exception();
    }
    run.done = true;
    if (run.loop)
        run.loop->quit();
}

// One read through the client. An event loop runs only while the read
// waits (QCoro::waitFor would run one also for a read answered at once).
QByteArray clientRead()
{
    Run run;
    drive(rig->client.request(path), run);
    if (!run.done) {
        QEventLoop loop;
        run.loop = &loop;
        loop.exec();
    }
    if (run.error)
        std::rethrow_exception(run.error);
    return *run.body;
}

void BM_BareQNetworkAccessManagerGet(benchmark::State& state)
{
    QNetworkRequest request(rig->url);
    request.setSslConfiguration(ServiceEndpoint::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer bench-token");
    request.setRawHeader("Accept", "application/json");
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(rig->bare.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError || body.isEmpty())
            state.SkipWithError("bare GET failed");
        benchmark::DoNotOptimize(body);
    }
}

void BM_ClientReadCacheMiss(benchmark::State& state)
{
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        QByteArray body = clientRead();
        benchmark::DoNotOptimize(body);
    }
}

void BM_ClientReadCacheHit(benchmark::State& state)
{
    KorvanelAPIClient::invalidateReads();
    clientRead();
    for (auto _ : state) {
        QByteArray body = clientRead();
        benchmark::DoNotOptimize(body);
    }
}

// Alternating, so that both see the same machine state.
BENCHMARK(BM_BareQNetworkAccessManagerGet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ClientReadCacheMiss)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareQNetworkAccessManagerGet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ClientReadCacheMiss)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ClientReadCacheHit)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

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
            // Warm both connections before measuring.
            clientRead();
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_client_read: %s\n", error.what());
            status = 1;
        }
        rig = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
