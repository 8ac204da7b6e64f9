// The background refresh draining 10 dirty decks (200 cards each: one
// details page and one listing page) against the stand-in service, beside
// the sum of the 10 single-deck fetches in the same run. The listing's
// 1.1 s spacing runs on a clock whose sleeps pass at once, so both figures
// are the model's own work plus the transfers; the drain should stay
// within 1.1 times the sum and write the cache file once per deck.
//
// Needs a Secret Service for the token; run it as
//   tests/support/with-keyring.sh build/dev/bench/bench_deck_refresh

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "support/KorvanelAPIClientTestSeam.h"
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

constexpr int deckCount = 10;
constexpr int cardsPerDeck = 200;

// Time that moves only when someone sleeps: every sleep passes at once.
class InstantClock final : public Clock {
public:
    QDateTime now() const override
    {
        return m_start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_offset).count());
    }
    MonotonicTime monotonicNow() const override { return std::chrono::hours(1) + m_offset; }
    QCoro::Task<void> sleep(Duration duration, const CancelToken& token) override
    {
        token.throwIfCancelled();
        if (duration > Duration::zero())
            m_offset += duration;
        co_return;
    }

private:
    QDateTime m_start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    Duration m_offset{0};
};

QString deckID(int index)
{
    return QStringLiteral("d%1").arg(index);
}

QByteArray detailsBody(int deck)
{
    QByteArray cards;
    for (int i = 0; i < cardsPerDeck; ++i) {
        const QByteArray id = "d" + QByteArray::number(deck) + "-" + QByteArray::number(i);
        cards += (i ? "," : "") + QByteArray("{\"cardId\":\"") + id + "\",\"front\":\"語" + QByteArray::number(i)
            + "\",\"back\":\"слово\",\"reading\":\"ご\"}";
    }
    return "{\"cards\":[" + cards + "],\"page\":1,\"pageCount\":1}";
}

QByteArray listingBody(int deck)
{
    QByteArray cards;
    for (int i = 0; i < cardsPerDeck; ++i)
        cards += (i ? "," : "") + QByteArray("{\"cardId\":\"d") + QByteArray::number(deck) + "-" + QByteArray::number(i)
            + "\",\"createdAt\":\"2026-01-01T00:00:00Z\",\"jitenRank\":" + QByteArray::number(i + 1) + "}";
    return "{\"cards\":[" + cards + "],\"hasMore\":false}";
}

struct Rig {
    QTemporaryDir dir;
    StandInService service;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    InstantClock clock;
    KeychainTokenStore store;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<KorvanelModelTestPeer> peer;

    Rig()
    {
        QList<Deck> decks;
        QMap<QString, QByteArray> listings;
        for (int i = 0; i < deckCount; ++i) {
            service.route("GET", "/api/v1/vocab/decks/" + deckID(i).toUtf8() + "/cards", StandInResponse::json(detailsBody(i)));
            listings.insert(deckID(i), listingBody(i));
            Deck deck;
            deck.id = deckID(i);
            deck.name = deck.id;
            decks.append(deck);
        }
        service.route("GET", "/api/v1/cards", [listings](const StandInRequest& request) {
            const QByteArray query = request.query();
            const qsizetype start = query.indexOf("deckId=") + 7;
            const QString id = QString::fromUtf8(query.mid(start, query.indexOf('&', start) - start));
            return StandInResponse::json(listings.value(id));
        });
        ServiceEndpointTestSeam::pointAt(service);
        KorvanelAPIClientTestSeam::setGateClock(clock);
        store.save(QStringLiteral("bench-token"));
        model = std::make_unique<KorvanelModel>(settings, clock, store);
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
        peer->decks = decks;
    }
    ~Rig()
    {
        peer.reset();
        model.reset();
        KorvanelAPIClientTestSeam::resetGateClock();
    }
};

Rig* rig = nullptr;

QCoro::Task<void> drive(QCoro::Task<QList<DeckCard>> task, bool& done, std::exception_ptr& error, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

void fetchToEnd(const QString& id)
{
    bool done = false;
    std::exception_ptr error;
    QEventLoop loop;
    drive(rig->peer->fetchOrderedDeckCards(id), done, error, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

void BM_TenSingleFetches(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < deckCount; ++i) {
            KorvanelAPIClient::invalidateReads();
            fetchToEnd(deckID(i));
        }
    }
}

void BM_DrainTenDirtyDecks(benchmark::State& state)
{
    QSet<QString> all;
    for (int i = 0; i < deckCount; ++i)
        all.insert(deckID(i));
    quint64 writes = 0;
    for (auto _ : state) {
        KorvanelAPIClient::invalidateReads();
        const quint64 before = DeckCardsCacheStore::saveCount();
        rig->peer->scheduleDeckCardsCacheRefresh(all);
        while (rig->peer->isRefreshingDeckCards())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writes = DeckCardsCacheStore::saveCount() - before;
        if (rig->peer->cachedDeckCardsByID().size() != deckCount)
            state.SkipWithError("not every deck was cached");
    }
    state.counters["file_writes_per_deck"] = double(writes) / deckCount;
}

// The part of the drain the single fetches do not have: ten writes of the
// whole cache map (all ten decks), one per drained deck.
void BM_TenWholeMapWrites(benchmark::State& state)
{
    const DeckCardsCacheStore::Cache cache = rig->peer->cachedDeckCardsByID();
    for (auto _ : state) {
        for (int i = 0; i < deckCount; ++i)
            DeckCardsCacheStore::save(cache, QStringLiteral("bench-token"));
    }
    state.counters["cached_decks"] = double(cache.size());
}

BENCHMARK(BM_TenSingleFetches)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DrainTenDirtyDecks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_TenSingleFetches)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_TenWholeMapWrites)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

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
            fetchToEnd(deckID(0)); // opens the connections
            benchmark::RunSpecifiedBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_deck_refresh: %s\n", error.what());
            status = 1;
        }
        rig = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
