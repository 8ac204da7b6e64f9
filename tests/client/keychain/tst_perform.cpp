// The road of every request through the read cache, against the stand-in
// service: shared and cached reads, writes that empty the cache, and the
// last waiter leaving. Runs against a real Secret Service (see
// tests/support/with-keyring.sh).

#include "support/Waits.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "support/LogCapture.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include "base/TaskOutcome.h"

#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

// Each test sets routes on a fresh service, makes reads and writes through call(), and tells a
// cached answer from a transferred one by the service's request count.
class PerformTest : public QObject {
    Q_OBJECT

    KeychainTokenStore m_store;
    // Built from m_store, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    KorvanelAPIClient m_client{m_store};
    std::unique_ptr<StandInService> m_service;

    std::shared_ptr<TaskOutcome<QByteArray>> call(const QString& path, const QString& method = QStringLiteral("GET"),
                                                  CancelToken token = {})
    {
        // A GET goes out without a body, every other method with an empty JSON object.
        const std::optional<QByteArray> body = method == QLatin1String("GET") ? std::nullopt : std::optional<QByteArray>("{}");
        return watch(m_client.request(path, method, {}, body, std::move(token)));
    }

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<StandInService>();
        ServiceEndpointTestSeam::pointAt(*m_service);
        // The read cache is reached through a static function and is not tied to m_client, so
        // answers kept by one test would otherwise be served to the next.
        KorvanelAPIClient::invalidateReads();
        m_store.save(QStringLiteral("token-a"));
    }

    void cleanup()
    {
        // The endpoint is reset first, so it does not point at a service that has already been
        // destroyed.
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    void sharesAndKeepsReads()
    {
        int served = 0;
        m_service->route("GET", "/api/v1/overview", [&served](const StandInRequest&) {
            // The counter numbers the answers, so the text shows which transfer a result came
            // from. The delay keeps the first transfer open long enough for the second call to
            // join it.
            return StandInResponse(200, "overview " + QByteArray::number(++served)).delayedBy(50ms);
        });
        LogCapture log;

        const auto first = call(QStringLiteral("/api/v1/overview"));
        const auto second = call(QStringLiteral("/api/v1/overview"));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, kNetworkWait);
        QCOMPARE(*first->value, QByteArray("overview 1"));
        QCOMPARE(*second->value, QByteArray("overview 1"));
        QCOMPARE(m_service->requestCount(), 1);
        QCOMPARE(log.texts().size(), 2); // one timing line, one request line

        // Kept: answered without a transfer and without a line.
        const auto third = call(QStringLiteral("/api/v1/overview"));
        QTRY_VERIFY_WITH_TIMEOUT(third->finished, kNetworkWait);
        QCOMPARE(*third->value, QByteArray("overview 1"));
        QCOMPARE(m_service->requestCount(), 1);
        QCOMPARE(log.texts().size(), 2);

        // Another token is another read.
        m_store.save(QStringLiteral("token-b"));
        // Same path, new token: "overview 2" shows that the kept answer belongs to the token it
        // was read with.
        const auto other = call(QStringLiteral("/api/v1/overview"));
        QTRY_VERIFY_WITH_TIMEOUT(other->finished, kNetworkWait);
        QCOMPARE(*other->value, QByteArray("overview 2"));
        QCOMPARE(m_service->requestCount(), 2);
    }

    void writesEmptyTheCache()
    {
        m_service->route("GET", "/api/v1/vocab/decks", StandInResponse(200, "decks"));
        m_service->route("POST", "/api/v1/vocab/decks", StandInResponse(201, "made"));
        m_service->route("DELETE", "/api/v1/vocab/decks/7", StandInResponse(500, "broken"));

        const QString decks = QStringLiteral("/api/v1/vocab/decks");
        // Each call is awaited before the next, so the reads cannot share a transfer. Had the
        // writes left the cache alone, the second and third GET would be answered from it and the
        // service would count 3 requests; if only the failed DELETE did so, it would count 4.
        for (const auto& [path, method] : QList<std::pair<QString, QString>>{
                 {decks, "GET"}, {decks, "POST"}, {decks, "GET"}, {decks + "/7", "DELETE"}, {decks, "GET"}}) {
            const auto outcome = call(path, method);
            QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        }
        // Every read after a write, failed or not, went to the service.
        QCOMPARE(m_service->requestCount(), 5);
        QCOMPARE(m_service->request(4).method, QByteArray("GET"));
    }

    void theLastWaiterLeavingCancelsTheTransfer()
    {
        m_service->route("GET", "/api/v1/stats", StandInResponse(200, "late").heldUntilReleased());
        LogCapture log;

        CancelSource cancel;
        const auto outcome = call(QStringLiteral("/api/v1/stats"), QStringLiteral("GET"), cancel.token());
        // Waits until the service holds the request. Cancelling earlier could end the call before
        // there is a transfer to close.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->heldCount(), 1, kNetworkWait);
        cancel.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(outcome->cancelled());
        // The waiter can finish before the connection is closed and the line is logged, so both
        // are polled for.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->outcome(0), StandInService::Outcome::clientClosed, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(log.texts().contains(QStringLiteral("transport /api/v1/stats error_code=-999")), kNetworkWait);
        const QStringList lines = log.texts();
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.startsWith(QLatin1String("GET /api/v1/stats result=transport-error "));
        }));

        // Nothing was kept: the next read goes to the service.
        m_service->route("GET", "/api/v1/stats", StandInResponse(200, "stats"));
        const auto again = call(QStringLiteral("/api/v1/stats"));
        QTRY_VERIFY_WITH_TIMEOUT(again->finished, kNetworkWait);
        QCOMPARE(*again->value, QByteArray("stats"));
        QCOMPARE(m_service->requestCount(), 2);
    }
};

QTEST_GUILESS_MAIN(PerformTest)
#include "tst_perform.moc"
