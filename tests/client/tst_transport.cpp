// The transport against the stand-in service: the capped body, the status
// mapping and its messages, 429, redirects, the address check, the request
// line, cancellation, transport failures and the time limits.

#include "support/Waits.h"
#include "client/APIRequestMetrics.h"
#include "client/KorvanelAPIClient.h"
#include "model/CardActionRecords.h"
#include "support/KorvanelAPIClientTestSeam.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/RequestBarrier.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include "base/TaskOutcome.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Sends requests through KorvanelAPIClient::performNetwork() to a scripted StandInService and
// checks the body or typed error the caller gets together with the lines written to the log. A
// network test points the client at its service, starts a LogCapture, calls send() and lets the
// event loop run until the shared outcome is finished. errorOf() then unpacks the failure and
// verifyRequestLine() checks the one request line. Error messages, route templates and decoding
// are tested by direct calls without a network. Endpoint, time limits and gate clock outlive a
// single test, so cleanup() has to reset them.
constexpr qint64 cap = KorvanelAPIClient::maximumResponseBytes;

APIRequest requestTo(const QUrl& url, const QString& method = QStringLiteral("GET"),
                     std::optional<QByteArray> body = std::nullopt)
{
    APIRequest request;
    request.network = QNetworkRequest(url);
    // This value is a marker: writesOneIdentifierFreeLinePerTransfer() searches the log for it.
    request.network.setRawHeader("Authorization", "Bearer secret-token");
    request.method = method;
    // An absent body stays nullopt, which is distinct from a body that is present but empty.
    request.body = std::move(body);
    return request;
}

QUrl at(const QUrl& base, const QByteArray& target)
{
    return QUrl(base.toString() + QString::fromLatin1(target), QUrl::StrictMode);
}

std::shared_ptr<TaskOutcome<QByteArray>> send(const APIRequest& request, CancelToken token = {})
{
    // The default token belongs to no CancelSource in the test, so a call without one runs to its
    // own end. The outcome is shared between the running task and the test, which polls it.
    return watch(KorvanelAPIClient::performNetwork(request, std::move(token)));
}

// The lines of the capture that start with `prefix` ("" for the request lines, which start with a method).
QStringList linesOf(const LogCapture& log, const QString& kind)
{
    QStringList lines;
    for (const QString& line : log.texts()) {
        const bool metrics = line.startsWith(QLatin1String("timing ")) || line.startsWith(QLatin1String("transport "));
        // With an empty kind, a line counts as a request line when it starts with none of "timing
        // ", "transport " and "decode ". Any other captured text would be counted as well and
        // upset the checks on the number of lines.
        if (kind.isEmpty() ? !metrics && !line.startsWith(QLatin1String("decode ")) : line.startsWith(kind))
            lines.append(line);
    }
    return lines;
}

// One request line, with the timings left free.
void verifyRequestLine(const LogCapture& log, const QString& method, const QString& route, const QString& result, qint64 bytes)
{
    const QStringList lines = linesOf(log, {});
    // Exactly one request line may be in the capture, so a test with several transfers has to
    // clear the log in between. The check also protects first() below: on an empty list the helper
    // returns here.
    QCOMPARE(lines.size(), 1);
    // Route and result are escaped to match as plain text. The pattern is anchored at both ends;
    // otherwise an expected bytes=5 would also accept a line ending in bytes=50.
    const QRegularExpression format(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(method + QLatin1Char(' ') + route + QStringLiteral(" result=") + result)
        + QStringLiteral(" queued_ms=\\d+ ms=\\d+ bytes=") + QString::number(bytes)));
    QVERIFY2(format.match(lines.first()).hasMatch(), qPrintable(lines.first()));
}

// Turns the stored exception back into a value by rethrowing it and catching E. A task that
// succeeded, or failed with an unrelated type, leaves no E to return, so qFatal() ends the whole
// run. The null check comes first because std::rethrow_exception() must not be given an empty
// pointer.
template<typename E>
E errorOf(const TaskOutcome<QByteArray>& outcome)
{
    try {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const E& error) {
        return error;
    } catch (...) {
    }
    qFatal("the task did not fail with the expected error");
}

} // namespace

// The rate gate is tested on a FakeClock that moves only when a test advances it, so waits can be
// checked to the millisecond. The idle and whole-transfer limits run in real time with short
// values.
class TransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed QCOMPARE returns from the test at once, so resets at the end of a test body would
    // be skipped; this slot runs either way. It also matters for the gate clock: the FakeClock is
    // a local of the test and is already gone here.
    void cleanup()
    {
        ServiceEndpointTestSeam::reset();
        KorvanelAPIClientTestSeam::resetSessionTimeouts();
        KorvanelAPIClientTestSeam::resetGateClock();
    }

    void capsTheBody_data()
    {
        QTest::addColumn<StandInResponse>("response");
        QTest::addColumn<bool>("passes");
        const QByteArray full(cap, 'x');
        // Two halves add up to the cap only while the cap is even; with an odd one the chunked
        // rows would fall a byte short.
        const QByteArray half(cap / 2, 'x');
        // An announced length can be judged from the head, while a chunked one is known only by
        // counting what arrives. Both ways must accept a body of exactly the cap.
        QTest::newRow("exactly the cap, announced") << StandInResponse(200, full) << true;
        QTest::newRow("exactly the cap, chunked") << StandInResponse().withChunks({half, half}) << true;
        QTest::newRow("one byte over, chunked") << StandInResponse().withChunks({half, half, "y"}) << false;
        // The head announces more than the cap and nothing follows: only a
        // client that refuses before reading gets to an end.
        QTest::newRow("one byte over, announced")
            << StandInResponse(200, full + "y").withHeader("Content-Length", QByteArray::number(cap + 1)).stalledAfter(0)
            << false;
        // The body stops one byte past the cap and stays open: the client
        // must refuse at that byte, not wait for the rest.
        const qsizetype framing = QByteArray::number(half.size(), 16).size() + 4;
        // The stall position counts framing too. 2 * framing + cap covers both halves. The third
        // chunk opens with "3e8" and CRLF, five bytes, so the sixth is its first 'y', the one byte
        // over the cap.
        QTest::newRow("one byte over, the rest withheld")
            << StandInResponse().withChunks({half, half, QByteArray(1000, 'y')}).stalledAfter(2 * framing + cap + 6) << false;
    }

    void capsTheBody()
    {
        QFETCH(StandInResponse, response);
        QFETCH(bool, passes);
        StandInService service;
        // The client must know the endpoint before it sends, as it refuses addresses on another
        // host.
        ServiceEndpointTestSeam::pointAt(service);
        service.route("GET", "/api/v1/overview", response);
        LogCapture log;

        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/overview")));
        // These rows move up to a whole cap of data over TLS, so they have a wait of their own
        // instead of kNetworkWait.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 20000);
        if (passes) {
            QVERIFY(outcome->succeeded());
            QCOMPARE(outcome->value->size(), cap);
            verifyRequestLine(log, "GET", "/api/v1/overview", "200", cap);
        } else {
            QCOMPARE(errorOf<KorvanelError>(*outcome).kind(), KorvanelError::Kind::responseTooLarge);
            // The status is still 200 because the head had arrived before the refusal. The byte
            // count is 0 because no body was handed to the caller.
            verifyRequestLine(log, "GET", "/api/v1/overview", "200", 0);
            // The reply was aborted: the stand-in sees the connection go
            // while it still had bytes to send (or had sent them all).
            QTRY_VERIFY_WITH_TIMEOUT(service.outcome(0) != StandInService::Outcome::pending, kNetworkWait);
        }
    }

    void mapsErrorMessages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString longText(3000, QLatin1Char('m'));
        QString accented; // 1100 user-perceived characters of two code points each
        for (int i = 0; i < 1100; ++i)
            accented += QStringLiteral("e\u0301");
        QTest::newRow("message") << QByteArray(R"({"message":"Not found","error":"no"})") << "Not found";
        // A field of the wrong type is passed over as if it were missing, so "error" is used next.
        QTest::newRow("message not a text, error") << QByteArray(R"({"message":5,"error":"Bad deck"})") << "Bad deck";
        // With neither field present the whole body becomes the message, unchanged.
        QTest::newRow("neither") << QByteArray(R"({"code":7})") << R"({"code":7})";
        QTest::newRow("empty object") << QByteArray("{}") << "{}";
        QTest::newRow("an array") << QByteArray(R"(["message"])") << R"(["message"])";
        QTest::newRow("not JSON") << QByteArray("Bad gateway") << "Bad gateway";
        QTest::newRow("empty body") << QByteArray() << "";
        // The byte 0xFF never occurs in UTF-8, so this body cannot be shown as text and a fixed
        // message takes its place.
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe oops") << "Неизвестная ошибка";
        // Keys are sorted at each level: "a" moves before "b", and inside it "c" before "d".
        QTest::newRow("details sorted, slash escaped")
            << QByteArray(R"({"message":"Invalid","details":{"b":"x/y","a":{"d":1,"c":[2]}}})")
            << QString::fromUtf8(R"(Invalid — {"a":{"c":[2],"d":1},"b":"x\/y"})");
        // The same text appears in two forms. As the message the body stays as received, with
        // "a/b"; as details it is written anew, with the slash escaped.
        QTest::newRow("details on the whole body")
            << QByteArray(R"({"details":[1,"a/b"]})") << QString::fromUtf8(R"({"details":[1,"a/b"]} — [1,"a\/b"])");
        // Details that are a text or null add nothing to the message; the rows above append an
        // object and an array.
        QTest::newRow("details a text") << QByteArray(R"({"message":"m","details":"more"})") << "m";
        QTest::newRow("details null") << QByteArray(R"({"message":"m","details":null})") << "m";
        QTest::newRow("message cut to 1024") << (R"({"message":")" + longText.toUtf8() + R"("})") << longText.left(1024);
        // Each accented letter takes two QChars. The cut keeps 1024 letters, which makes 2048
        // QChars; cutting at 1024 QChars would leave just 512 letters.
        QTest::newRow("cut counts characters, not code points")
            << (R"({"message":")" + accented.toUtf8() + R"("})") << accented.left(2048);
        // The limit applies to the details as JSON text. The opening bracket and quote use two of
        // the 512 characters, 510 letters follow, and the closing quote and bracket are cut off.
        QTest::newRow("details cut to 512") << (R"({"message":"m","details":[")" + longText.toUtf8() + R"("]})")
                                            << QStringLiteral("m — [\"") + longText.left(510);
    }

    void mapsErrorMessages()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(KorvanelAPIClient::errorMessage(body), message);
    }

    void mapsStatusesOutside200To299_data()
    {
        QTest::addColumn<StandInResponse>("response");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("404 with a message") << StandInResponse::json(R"({"message":"Not found"})", 404) << 404 << "Not found";
        QTest::newRow("401") << StandInResponse(401, "no token") << 401 << "no token";
        QTest::newRow("500, empty") << StandInResponse(500) << 500 << "";
        QTest::newRow("418") << StandInResponse(418, "teapot") << 418 << "teapot";
        // The rule is the range 200 to 299 and nothing else, so a 304 is reported as an error like
        // a 404.
        QTest::newRow("304") << StandInResponse(304) << 304 << "";
        QTest::newRow("201 passes") << StandInResponse(201, "made") << 201 << "made";
    }

    void mapsStatusesOutside200To299()
    {
        QFETCH(StandInResponse, response);
        QFETCH(int, status);
        QFETCH(QString, message);
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        service.route("POST", "/api/v1/review", response);
        LogCapture log;

        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/review"), "POST", QByteArray("{}")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        if (status == 201) {
            QCOMPARE(*outcome->value, message.toUtf8());
            // The size of message counts QChars. It equals the number of body bytes because "made"
            // is plain ASCII, four of each.
            verifyRequestLine(log, "POST", "/api/v1/review", "201", message.size());
            return;
        }
        const auto error = errorOf<KorvanelError>(*outcome);
        QCOMPARE(error.kind(), KorvanelError::Kind::http);
        QCOMPARE(error.status(), status);
        // The detail is the text taken out of the body: the JSON row yields "Not found", not the
        // whole object.
        QCOMPARE(error.detail(), message);
        verifyRequestLine(log, "POST", "/api/v1/review", QString::number(status), 0);
        // An answer is no failed transfer.
        QCOMPARE(linesOf(log, "transport ").size(), 0);
    }

    void followsNoRedirect()
    {
        StandInService service;
        StandInService elsewhere;
        ServiceEndpointTestSeam::pointAt(service);
        // The target is a service that is really listening, so a redirect that was followed would
        // show up in its records. It shares the host with the first one and differs in the port,
        // so comparing hosts would not be enough to stop it.
        const QByteArray target = at(elsewhere.baseUrl(), "/api/v1/overview").toEncoded();
        service.route("GET", "/api/v1/overview", StandInResponse(302, "moved").withHeader("Location", target));
        service.route("GET", "/api/v1/decks", StandInResponse(307, "moved").withHeader("Location", target));

        for (const QByteArray path : {"/api/v1/overview", "/api/v1/decks"}) {
            const auto outcome = send(requestTo(at(service.baseUrl(), path)));
            QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
            const auto error = errorOf<KorvanelError>(*outcome);
            QCOMPARE(error.kind(), KorvanelError::Kind::http);
            QVERIFY(error.status() == 302 || error.status() == 307);
            QCOMPARE(error.detail(), QStringLiteral("moved"));
        }
        // A count of zero means something only after a barrier; checked right away, a request
        // still on its way would be missed.
        QCOMPARE(requestsBeforeSentinel(elsewhere), 0);
    }

    void sendsOnlyHttpsToTheServiceHost_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("passes");
        // Both names usually reach the same machine and the port is the same, but the client
        // compares the host as written and refuses.
        QTest::newRow("another host") << "https://127.0.0.1:%1"
                                      << "https://localhost:%1/api/v1/overview?q=1" << false;
        // Host and port match here; the scheme alone causes the refusal.
        QTest::newRow("plain http") << "https://127.0.0.1:%1"
                                    << "http://127.0.0.1:%1/api/v1/overview" << false;
        QTest::newRow("no URL") << "https://127.0.0.1:%1"
                                << "" << false;
        // Host names ignore letter case, and QUrl lower-cases them when it parses, so this address
        // counts as the same host.
        QTest::newRow("host in other letter case") << "https://localhost:%1"
                                                   << "https://LocalHost:%1/api/v1/overview" << true;
    }

    void sendsOnlyHttpsToTheServiceHost()
    {
        QFETCH(QString, base);
        QFETCH(QString, target);
        QFETCH(bool, passes);
        StandInService service;
        ServiceEndpointTestSeam::pointAt(QUrl(base.arg(service.port())));
        service.route("GET", "/api/v1/overview", StandInResponse(200, "ok"));
        LogCapture log;

        // Qt warns when arg() finds no %1 to replace, so an empty target skips the call and
        // becomes an empty URL.
        const QUrl url = target.isEmpty() ? QUrl() : QUrl(target.arg(service.port()));
        const auto outcome = send(requestTo(url));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        if (passes) {
            QVERIFY(outcome->succeeded());
            QCOMPARE(service.requestCount(), 1);
            return;
        }
        QCOMPARE(errorOf<KorvanelError>(*outcome).kind(), KorvanelError::Kind::invalidResponse);
        // A refused request still gets its request line. For the empty URL the route is empty too,
        // which leaves two spaces between the method and "result=".
        verifyRequestLine(log, "GET", target.isEmpty() ? "" : "/api/v1/overview", "transport-error", 0);
        // Nothing was sent: no timing line, and the stand-in saw nothing.
        QCOMPARE(linesOf(log, "timing ").size(), 0);
        QCOMPARE(requestsBeforeSentinel(service), 0);
    }

    void routeTemplates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route");
        // An id is whatever stands between the slashes, a space included, and not digits only.
        QTest::newRow("deck cards") << "/api/v1/vocab/decks/d 1/cards"
                                    << "/api/v1/vocab/decks/:id/cards";
        QTest::newRow("bulk") << "/api/v1/vocab/decks/7/bulk"
                              << "/api/v1/vocab/decks/:id/bulk";
        QTest::newRow("a deck") << "/api/v1/vocab/decks/7"
                                << "/api/v1/vocab/decks/:id";
        QTest::newRow("deck list") << "/api/v1/vocab/decks"
                                   << "/api/v1/vocab/decks";
        // "upload" has no template of its own and is replaced like any media name.
        QTest::newRow("media upload") << "/api/media/upload"
                                      << "/api/media/:id";
        QTest::newRow("media name") << "/api/media/abc.png"
                                    << "/api/media/:id";
        // "lookup" and "check" are fixed words and stay as they are; another last segment, such as
        // "te-form" below, becomes :slug.
        QTest::newRow("grammar lookup") << "/api/v1/grammar/lookup"
                                        << "/api/v1/grammar/lookup";
        QTest::newRow("grammar check") << "/api/v1/grammar/check"
                                       << "/api/v1/grammar/check";
        QTest::newRow("grammar point") << "/api/v1/grammar/te-form"
                                       << "/api/v1/grammar/:slug";
        QTest::newRow("overview") << "/api/v1/overview"
                                  << "/api/v1/overview";
    }

    void routeTemplates()
    {
        QFETCH(QString, path);
        QFETCH(QString, route);
        QCOMPARE(KorvanelAPIClient::routeTemplate(path), route);
    }

    void writesOneIdentifierFreeLinePerTransfer()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        // The id contains an encoded slash. If the path were decoded before it is split, "xw"
        // would become a segment of its own and the line would no longer show :id/cards.
        service.route("GET", "/api/v1/vocab/decks/dqz%2Fxw/cards", StandInResponse(200, "cards"));
        LogCapture log;

        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/vocab/decks/dqz%2Fxw/cards?cursor=pqv")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(outcome->succeeded());
        verifyRequestLine(log, "GET", "/api/v1/vocab/decks/:id/cards", "200", 5);
        QCOMPARE(linesOf(log, "timing ").size(), 1);
        QVERIFY(linesOf(log, "timing ").first().startsWith("timing /api/v1/vocab/decks/:id/cards "));
        // The search covers the whole capture, not just the request line: both halves of the id,
        // the cursor's name and value, the token and the encoded slash.
        for (const QString& line : log.texts()) {
            for (const char* secret : {"dqz", "xw", "pqv", "cursor", "secret-token", "%2F"})
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
        }
    }

    void a429PostponesItsBucket()
    {
        FakeClock clock;
        // Set before the first request, because the postponement after the 429 is measured on this
        // clock.
        KorvanelAPIClientTestSeam::setGateClock(clock);
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        // The header holds a fraction of a second, and it must not be rounded: the gate is
        // expected to wait 600 ms.
        service.route("GET", "/api/v1/audio", StandInResponse(429, "slow down").withHeader("Retry-After", "0.6"));
        service.route("GET", "/api/v1/overview", StandInResponse(200, "ok"));
        LogCapture log;

        const auto limited = send(requestTo(at(service.baseUrl(), "/api/v1/audio?q=a")));
        QTRY_VERIFY_WITH_TIMEOUT(limited->finished, kNetworkWait);
        const auto error = errorOf<KorvanelError>(*limited);
        QCOMPARE(error.status(), 429);
        QCOMPARE(error.detail(), QStringLiteral("slow down"));
        verifyRequestLine(log, "GET", "/api/v1/audio", "429", 0);
        // Later checks count request lines, so the one of the first 429 has to go.
        log.clear();

        // A waiter of the same bucket that is cancelled at the gate leaves no trace.
        CancelSource cancel;
        const auto cancelled = send(requestTo(at(service.baseUrl(), "/api/v1/audio?q=c")), cancel.token());
        // Shows that the request really waits at the gate; otherwise the cancel would hit a
        // transfer.
        QVERIFY(!cancelled->finished);
        cancel.cancel();
        // No event loop runs between the cancel and this check, so the task must settle within the
        // call to cancel().
        QVERIFY(cancelled->cancelled());

        // The audio bucket waits out its 0.6 s; another bucket goes straight through.
        const auto sameBucket = send(requestTo(at(service.baseUrl(), "/api/v1/audio?q=b")));
        const auto otherBucket = send(requestTo(at(service.baseUrl(), "/api/v1/overview")));
        // The clock has not moved since the 429, so the full wait is left, and the cancelled
        // waiter has added nothing to it.
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(600ms));
        QTRY_VERIFY_WITH_TIMEOUT(otherBucket->finished, kNetworkWait);
        QVERIFY(otherBucket->succeeded());
        clock.advance(599ms);
        // One millisecond before the end the service has seen the first audio request and the
        // overview, and no more.
        QCOMPARE(requestsBeforeSentinel(service), 2);
        QVERIFY(!sameBucket->finished);
        clock.advance(1ms);
        QTRY_VERIFY_WITH_TIMEOUT(sameBucket->finished, kNetworkWait);
        // The route still answers 429, so this status proves that the waiting request was sent in
        // the end.
        QCOMPARE(errorOf<KorvanelError>(*sameBucket).status(), 429);
        // The four are the first audio request, the overview, the barrier's sentinel at index 2
        // and the postponed audio request at index 3.
        QCOMPARE(service.requestCount(), 4);
        QCOMPARE(service.request(1).path(), QByteArray("/api/v1/overview"));
        QCOMPARE(service.request(3).query(), QByteArray("q=b"));
        // The overview went straight through; the audio request counted its wait.
        const QStringList lines = linesOf(log, {});
        QCOMPARE(lines.size(), 3);
        const QRegularExpression queued(QStringLiteral("queued_ms=(\\d+) "));
        // The first line belongs to the overview, which finished before the clock moved, and the
        // last to the audio request. The wait is exactly 600 because it is taken from the fake
        // clock.
        QCOMPARE(queued.match(lines.first()).captured(1), QStringLiteral("0"));
        QCOMPARE(queued.match(lines.last()).captured(1), QStringLiteral("600"));
    }

    // Two pages of the same card list must start 1100 ms apart, while a lookup by ids on the same
    // path passes without waiting. The split at 1099 ms plus 1 ms pins the interval exactly.
    void ordersCardPagesBehindTheRateGate()
    {
        FakeClock clock;
        KorvanelAPIClientTestSeam::setGateClock(clock);
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        service.route("GET", "/api/v1/cards", StandInResponse(200, "page"));
        const QByteArray page = "/api/v1/cards?deckId=7&sort=created&dir=desc&limit=200";

        const auto first = send(requestTo(at(service.baseUrl(), page)));
        const auto second = send(requestTo(at(service.baseUrl(), page + "&cursor=2")));
        const auto byIds = send(requestTo(at(service.baseUrl(), "/api/v1/cards?ids=1,2&limit=2")));
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(1100ms));
        // Both finish before the clock is advanced, which shows that neither was queued.
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && byIds->finished, kNetworkWait);
        clock.advance(1099ms);
        QCOMPARE(requestsBeforeSentinel(service), 2);
        QVERIFY(!second->finished);
        clock.advance(1ms);
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, kNetworkWait);
        QVERIFY(first->succeeded() && second->succeeded() && byIds->succeeded());
        // Indexes 0 and 1 belong to the first page and the lookup, in either order, and 2 to the
        // sentinel. The second page is therefore at 3.
        QCOMPARE(service.request(3).query(), QByteArray("deckId=7&sort=created&dir=desc&limit=200&cursor=2"));
    }

    void cancelsDuringTheTransfer()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        service.route("GET", "/api/v1/overview", StandInResponse(200, "late").heldUntilReleased());
        LogCapture log;

        CancelSource cancel;
        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/overview")), cancel.token());
        // Waiting for the hold makes sure that the request has reached the service, so the cancel
        // hits a running transfer and not the gate.
        QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, kNetworkWait);
        cancel.cancel();
        QVERIFY(outcome->cancelled());
        // The caller is told at once, but the service learns of the closed connection later,
        // through the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(service.outcome(0), StandInService::Outcome::clientClosed, kNetworkWait);
        verifyRequestLine(log, "GET", "/api/v1/overview", "transport-error", 0);
        // A cancel is logged as -999 and a time limit as -1001, although Qt reports both as the
        // same error. Other failures are logged with Qt's own number.
        QCOMPARE(linesOf(log, "transport "), QStringList{QStringLiteral("transport /api/v1/overview error_code=-999")});
    }

    // An already cancelled token ends the call before anything else. Even a refused address writes
    // a request line, so an empty log shows that the token is looked at before the address.
    void aCancelledCallerNeverReachesTheGates()
    {
        LogCapture log;
        CancelSource cancel;
        cancel.cancel();
        const auto outcome = send(requestTo(QUrl("https://127.0.0.1:1/api/v1/overview")), cancel.token());
        QVERIFY(outcome->cancelled());
        QVERIFY(log.texts().isEmpty());
    }

    void passesTransportErrorsOn()
    {
        // A port with no listener.
        QTcpServer closed;
        // Without a port number listen() takes a free one from the system. Closing the server then
        // leaves a port where a connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The endpoint must name the closed port's address as well; otherwise the client could
        // refuse the request itself and no connection would be tried.
        ServiceEndpointTestSeam::pointAt(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)));
        LogCapture log;

        const auto refused = send(requestTo(QUrl(QStringLiteral("https://127.0.0.1:%1/api/v1/overview").arg(port))));
        QTRY_VERIFY_WITH_TIMEOUT(refused->finished, kNetworkWait);
        const auto error = errorOf<TransportError>(*refused);
        QCOMPARE(error.code(), QNetworkReply::ConnectionRefusedError);
        // No abort reason is set, which tells a network failure from a cancel and from a time
        // limit.
        QCOMPARE(error.abortReason(), AbortReason::none);
        verifyRequestLine(log, "GET", "/api/v1/overview", "transport-error", 0);
        QCOMPARE(linesOf(log, "transport "),
                 QStringList{
                     QStringLiteral("transport /api/v1/overview error_code=%1").arg(int(QNetworkReply::ConnectionRefusedError))});
    }

    void passesABrokenBodyOn()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        // Ten bytes are announced, three are sent and the connection closes. The broken transfer
        // outweighs the status: the caller gets a TransportError and no HTTP error, while the
        // request line keeps the 500.
        service.route("GET", "/api/v1/stats", StandInResponse(500, "abc", {{"Content-Length", "10"}}).closingAfter());
        LogCapture log;

        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/stats")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(errorOf<TransportError>(*outcome).code(), QNetworkReply::RemoteHostClosedError);
        verifyRequestLine(log, "GET", "/api/v1/stats", "500", 0);
    }

    void limitsIdleAndWholeTransferTime_data()
    {
        QTest::addColumn<StandInResponse>("response");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("wholeMs");
        QTest::addColumn<QString>("result");
        // The head and two bytes, then silence.
        QTest::newRow("idle") << StandInResponse(200, "abcdef").stalledAfter(2) << 300 << 20000 << "200";
        // No answer at all within the whole limit (the idle limit is longer).
        QTest::newRow("whole transfer") << StandInResponse(200, "late").heldUntilReleased() << 20000 << 400 << "transport-error";
    }

    void limitsIdleAndWholeTransferTime()
    {
        QFETCH(StandInResponse, response);
        QFETCH(int, idleMs);
        QFETCH(int, wholeMs);
        QFETCH(QString, result);
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        service.route("GET", "/api/v1/overview", response);
        // Has to come before send(), so that the transfer starts with these limits.
        KorvanelAPIClientTestSeam::setSessionTimeouts(std::chrono::milliseconds(idleMs), std::chrono::milliseconds(wholeMs));
        LogCapture log;

        const auto outcome = send(requestTo(at(service.baseUrl(), "/api/v1/overview")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 5000);
        const auto error = errorOf<TransportError>(*outcome);
        QCOMPARE(error.code(), QNetworkReply::OperationCanceledError);
        // The Qt error code above is the same for a cancel, so this flag is what marks a time
        // limit.
        QVERIFY(error.timedOut());
        verifyRequestLine(log, "GET", "/api/v1/overview", result, 0);
        QCOMPARE(linesOf(log, "transport "), QStringList{QStringLiteral("transport /api/v1/overview error_code=-1001")});
    }

    void decodesRecordsAndTurnsEveryFailureIntoInvalidResponse()
    {
        LogCapture log;
        const auto record = KorvanelAPIClient::decode<BasicActionResponse>(R"({"ok":true,"id":"d1"})");
        QVERIFY(record.ok);
        QCOMPARE(record.id, std::optional<QString>("d1"));
        // Three ways to fail: a required field is missing, the text is not JSON, and a field has
        // the wrong type. All of them must look the same to the caller.
        for (const QByteArray& bytes : {QByteArray("{}"), QByteArray("not JSON"), QByteArray(R"({"ok":"yes"})")}) {
            try {
                KorvanelAPIClient::decode<BasicActionResponse>(bytes);
                // Reached only when decode() returns although it should throw; the bytes name the
                // input that got through.
                QFAIL(bytes.constData());
            } catch (const KorvanelError& error) {
                QCOMPARE(error.kind(), KorvanelError::Kind::invalidResponse);
            }
        }
        const QRegularExpression line(QRegularExpression::anchoredPattern("decode BasicActionResponse ms=\\d+"));
        // One line for the successful record and one for each of the three failures: the time is
        // logged even when decoding throws.
        QCOMPARE(log.texts().size(), 4);
        for (const LogCapture::Message& message : log.messages()) {
            QVERIFY2(line.match(message.text).hasMatch(), qPrintable(message.text));
            QCOMPARE(message.type, QtDebugMsg);
        }
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
