// The timing line of each transfer, from the reply's connection signals.

#include "support/Waits.h"
#include "client/KorvanelAPIClient.h"
#include "support/LogCapture.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include "base/TaskOutcome.h"

#include <QRegularExpression>
#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Joins base URL and target as text before parsing, so a "?x=1" in the target becomes the query.
// The transfer needs the event loop, so callers wait on the returned outcome with QTRY macros.
std::shared_ptr<TaskOutcome<QByteArray>> get(const StandInService& service, const QByteArray& target)
{
    APIRequest request;
    request.network = QNetworkRequest(QUrl(service.baseUrl().toString() + QString::fromLatin1(target)));
    request.network.setRawHeader("Authorization", "Bearer t");
    return watch(KorvanelAPIClient::performNetwork(request));
}

// The numbers start at -1, which the pattern in parseTiming cannot match, so an unset value never
// looks like a measured 0.
struct Timing {
    QString route;
    int dnsMs = -1, tlsMs = -1, firstByteMs = -1, transactions = -1;
    QString reused;
};

// The pattern is anchored, so the whole line has to fit; a missing field, a negative number or
// trailing text gives nullopt.
std::optional<Timing> parseTiming(const QString& line)
{
    static const QRegularExpression format(QRegularExpression::anchoredPattern(QStringLiteral(
        "timing (\\S+) dns_ms=(\\d+) tls_ms=(\\d+) first_byte_ms=(\\d+) reused=(true|false) transactions=(\\d+)")));
    const auto match = format.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // Captures 6 and 5 are swapped because the struct puts transactions before reused, while the
    // line has them the other way round.
    return Timing{match.captured(1),         match.captured(2).toInt(), match.captured(3).toInt(),
                  match.captured(4).toInt(), match.captured(6).toInt(), match.captured(5)};
}

} // namespace

class RequestMetricsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test, also a failed one, so the endpoint set by pointAt() does not leak
    // into the next.
    void cleanup() { ServiceEndpointTestSeam::reset(); }

    void timesNewAndReusedConnections()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        // Delayed by 60 ms while the checks ask for at least 50, which leaves room for rounding
        // and timer slack.
        service.route("GET", "/api/v1/vocab/decks/7", StandInResponse(404, "gone").delayedBy(60ms));
        LogCapture log;

        // The second request starts only after the first has finished, so the connection is idle
        // and can be reused.
        for (int i = 0; i < 2; ++i) {
            const auto outcome = get(service, "/api/v1/vocab/decks/7?x=1");
            QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        }
        QCOMPARE(service.connectionCount(), 1);
        const QStringList lines = log.texts();
        QCOMPARE(lines.size(), 4); // timing, request, timing, request: no transport line for an answer
        QVERIFY(lines[1].startsWith("GET /api/v1/vocab/decks/:id result=404 "));
        QVERIFY(lines[3].startsWith("GET /api/v1/vocab/decks/:id result=404 "));
        const auto fresh = parseTiming(lines[0]);
        const auto reused = parseTiming(lines[2]);
        // Must come before the dereferences below; it returns from the test when either line did
        // not parse.
        QVERIFY2(fresh && reused, qPrintable(lines.join('\n')));
        QCOMPARE(fresh->route, QStringLiteral("/api/v1/vocab/decks/:id"));
        QCOMPARE(fresh->dnsMs, 0); // never observed
        QCOMPARE(fresh->reused, QStringLiteral("false"));
        QCOMPARE(fresh->transactions, 1);
        QVERIFY(fresh->firstByteMs >= 50);
        QCOMPARE(reused->reused, QStringLiteral("true"));
        // A reused connection has no handshake of its own, so its TLS time is 0.
        QCOMPARE(reused->tlsMs, 0);
        QCOMPARE(reused->transactions, 1);
        QVERIFY(reused->firstByteMs >= 50);
        QCOMPARE(log.messages()[0].type, QtInfoMsg);
    }

    void writesTheTransportLineOnlyForAFailedTransfer()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        // Announces 9 bytes, sends 3 and closes, so the transfer breaks off after a valid 200
        // header.
        service.route("GET", "/api/v1/grammar/te-form", StandInResponse(200, "abc", {{"Content-Length", "9"}}).closingAfter());
        LogCapture log;

        const auto outcome = get(service, "/api/v1/grammar/te-form");
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(outcome->failedWith<TransportError>());
        const QStringList lines = log.texts();
        QCOMPARE(lines.size(), 3);
        QVERIFY(parseTiming(lines[0]));
        QCOMPARE(lines[1],
                 QStringLiteral("transport /api/v1/grammar/:slug error_code=%1").arg(int(QNetworkReply::RemoteHostClosedError)));
        QCOMPARE(log.messages()[1].type, QtWarningMsg);
        // The request line still carries the received status, 200, although the caller gets a
        // TransportError.
        QVERIFY(lines[2].startsWith("GET /api/v1/grammar/:slug result=200 "));
    }
};

QTEST_GUILESS_MAIN(RequestMetricsTest)
#include "tst_request_metrics.moc"
