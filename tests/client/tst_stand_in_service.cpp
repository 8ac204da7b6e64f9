// The stand-in service answers as scripted and records what clients send.

#include "support/Waits.h"
#include "support/StandInService.h"
#include "support/TestCertificates.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// Declared before the test tables first use the type.
Q_DECLARE_METATYPE(korvanel::StandInResponse)

using namespace korvanel;
using namespace std::chrono_literals;

// Drives a real QNetworkAccessManager over HTTPS against StandInService and compares both ends of
// the exchange: what the client receives and what the service has recorded. A test creates its own
// service, scripts a route before it sends, and then waits on the state of the reply or the
// service while the event loop runs. The manager is shared between the tests through send(), so
// cleanup() drops its connections before the next test starts. Where a test has to show that no
// answer came, it lets a second request pass through sentinelAnswered() first.
class StandInServiceTest : public QObject {
    Q_OBJECT

    // Its kept-alive connections are dropped after each function and the
    // manager itself at the end of the run, not at exit: otherwise
    // LeakSanitizer now and then reports OpenSSL state of its worker thread.
    std::unique_ptr<QNetworkAccessManager> m_network;

    // The caller owns the returned reply. The tests hold it in a unique_ptr declared after the
    // service, so the reply is destroyed while the service still exists.
    QNetworkReply* send(const QUrl& url, const QByteArray& method = "GET", const QByteArray& body = {},
                        const HeaderList& headers = {})
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(TestCertificates::instance().clientConfiguration());
        // With the manual policy the manager sends no follow-up request by itself, so the requests
        // the service counts are those the tests sent.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // setRawHeader() replaces a value already set under the same name, so a name listed twice
        // in headers goes out once, with its last value.
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        return m_network->sendCustomRequest(request, method, body);
    }

    static QUrl at(const StandInService& service, const QByteArray& target)
    {
        // The target is joined as text, not set as a path, so that an escape such as %2F stays
        // encoded. Strict parsing turns a malformed target into an invalid URL instead of quietly
        // repairing it.
        return QUrl(service.baseUrl().toString() + QString::fromLatin1(target), QUrl::StrictMode);
    }

    // A barrier instead of a sleep: a sentinel request through the same
    // manager, answered after everything the service got before it, so an
    // answer it wrongly gave earlier would have been written by then.
    bool sentinelAnswered(StandInService& service)
    {
        service.route("GET", "/sentinel", StandInResponse(200, "sentinel").closingAfter()); // leaves no open connection
        // The sentinel is recorded like other requests and takes the next index. Callers therefore
        // wait until their own request has arrived, which keeps it at index 0.
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/sentinel")));
        return QTest::qWaitFor([&] { return reply->isFinished(); }, kNetworkWait) && reply->readAll() == "sentinel";
    }

private Q_SLOTS:
    void initTestCase() { m_network = std::make_unique<QNetworkAccessManager>(); }
    void cleanup() { m_network->clearConnectionCache(); }
    void cleanupTestCase() { m_network.reset(); }

    void answersAsScriptedAndRecordsTheRequest()
    {
        StandInService service;
        QCOMPARE(service.baseUrl().toString(), QStringLiteral("https://127.0.0.1:%1").arg(service.port()));
        // The route has no query, but the request below carries one and still matches: lookup uses
        // the path alone, with %2F left encoded.
        service.route("POST", "/api/v1/decks/a%2Fb",
                      StandInResponse(429, "slow down", {{"Retry-After", "5"}, {"Set-Cookie", "a=1"}})
                          .withHeader("Location", "https://elsewhere.example/"));

        // Taken before sending, so that arrivedAt must lie between this moment and the time of the
        // check.
        const auto before = std::chrono::steady_clock::now();
        // The query holds an escaped non-ASCII character and a bare plus sign. Both must arrive
        // byte for byte; decoding or re-encoding on the way would break the comparison of target.
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/api/v1/decks/a%2Fb?q=%E3%81%82&x=a+b"), "POST", "{\"k\":1}",
                                                  {{"Authorization", "Bearer t0ken"}, {"X-Korvanel-Probe", "two"}}));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 429);
        QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("5"));
        QCOMPARE(reply->rawHeader("Set-Cookie"), QByteArray("a=1"));
        QCOMPARE(reply->rawHeader("Location"), QByteArray("https://elsewhere.example/"));
        QCOMPARE(reply->readAll(), QByteArray("slow down"));

        QCOMPARE(service.requestCount(), 1);
        const StandInRequest request = service.request(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/v1/decks/a%2Fb?q=%E3%81%82&x=a+b"));
        QCOMPARE(request.path(), QByteArray("/api/v1/decks/a%2Fb"));
        QCOMPARE(request.query(), QByteArray("q=%E3%81%82&x=a+b"));
        QCOMPARE(request.body, QByteArray("{\"k\":1}"));
        // The lower-case name finds the header sent as "Authorization", so this lookup ignores
        // case.
        QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Bearer t0ken"));
        QCOMPARE(request.headerCount("Authorization"), 1);
        QVERIFY(request.arrivedAt >= before && request.arrivedAt <= std::chrono::steady_clock::now());
        // Headers keep their order and spelling.
        qsizetype authorization = -1, probe = -1;
        for (qsizetype i = 0; i < request.headers.size(); ++i) {
            if (request.headers[i].first == "Authorization")
                authorization = i;
            if (request.headers[i].first == "X-Korvanel-Probe")
                probe = i;
        }
        // The loop compares the spelling exactly, unlike header(). An index left at -1 means that
        // the name was missing or arrived in other letter case, and the check fails.
        QVERIFY(authorization >= 0 && probe > authorization);
        QCOMPARE(service.outcome(0), StandInService::Outcome::answered);

        // An unscripted path gets the fallback, on the same kept-alive connection.
        std::unique_ptr<QNetworkReply> second(send(at(service, "/nowhere")));
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kNetworkWait);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // Reuse can be expected because the first exchange was complete before the second request
        // was sent.
        QCOMPARE(service.request(1).connection, service.request(0).connection);
        QCOMPARE(service.connectionCount(), 1);
    }

    void framesBodiesAsScripted_data()
    {
        QTest::addColumn<StandInResponse>("response");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::addColumn<bool>("fails");
        // In HTTP a chunk of size zero ends the body, so the empty entry must not go out as one:
        // "cde" after it is still expected.
        QTest::newRow("chunked") << StandInResponse().withChunks({"ab", "", "cde"}) << QByteArray("abcde") << false;
        // Ten bytes are announced and three sent. Closing ends the wait for the other seven: the
        // client keeps "abc" but reports an error.
        QTest::newRow("length longer than the body, then closed")
            << StandInResponse(200, "abc", {{"Content-Length", "10"}}).closingAfter() << QByteArray("abc") << true;
        // The client takes two of the six bytes and is content. Closing keeps the other four from
        // being read as the start of a next answer.
        QTest::newRow("length shorter than the body")
            << StandInResponse(200, "abcdef", {{"Content-Length", "2"}}).closingAfter() << QByteArray("ab") << false;
        QTest::newRow("raw bytes") << StandInResponse::fromRaw("HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nxyz")
                                   << QByteArray("xyz") << false;
    }

    void framesBodiesAsScripted()
    {
        QFETCH(StandInResponse, response);
        QFETCH(QByteArray, expectedBody);
        QFETCH(bool, fails);
        StandInService service;
        service.route("GET", "/body", response);
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/body")));
        QByteArray received;
        // Bytes are gathered as they come and once more after the end, so a transfer that fails
        // still shows what it delivered.
        connect(reply.get(), &QIODevice::readyRead, this, [&] { received += reply->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        received += reply->readAll();
        QCOMPARE(received, expectedBody);
        QCOMPARE(reply->error() != QNetworkReply::NoError, fails);
    }

    void holdsAnAnswerUntilReleased()
    {
        StandInService service;
        service.route("GET", "/held", StandInResponse(200, "late").heldUntilReleased());
        QSignalSpy held(&service, &StandInService::requestHeld);
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/held")));
        QTRY_COMPARE_WITH_TIMEOUT(service.heldCount(), 1, kNetworkWait);
        QCOMPARE(held.count(), 1);
        QVERIFY(sentinelAnswered(service));
        QVERIFY(!reply->isFinished());
        QCOMPARE(service.outcome(0), StandInService::Outcome::pending);

        // A held request can be released once; the second call finds nothing held and returns
        // false.
        QVERIFY(service.release(0));
        QVERIFY(!service.release(0));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        QCOMPARE(reply->readAll(), QByteArray("late"));
        QCOMPARE(service.heldCount(), 0);
        // The client may finish before the service has noted the outcome, hence a wait and not a
        // plain comparison.
        QTRY_COMPARE_WITH_TIMEOUT(service.outcome(0), StandInService::Outcome::answered, kNetworkWait);
    }

    void seesAClientCloseBeforeTheAnswerIsComplete_data()
    {
        QTest::addColumn<StandInResponse>("response");
        QTest::addColumn<bool>("headArrives");
        QTest::newRow("held") << StandInResponse().heldUntilReleased() << false;
        QTest::newRow("delayed") << StandInResponse().delayedBy(60s) << false;
        // The count covers body bytes only: with 0 the head still goes out, so headArrives is
        // true.
        QTest::newRow("stalled after the head") << StandInResponse(200, "0123456789").stalledAfter(0) << true;
        QTest::newRow("stalled inside the body") << StandInResponse(200, "0123456789").stalledAfter(4) << true;
    }

    void seesAClientCloseBeforeTheAnswerIsComplete()
    {
        QFETCH(StandInResponse, response);
        QFETCH(bool, headArrives);
        StandInService service;
        service.route("GET", "/slow", response);
        QSignalSpy closedEarly(&service, &StandInService::clientClosedEarly);
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/slow")));
        bool head = false;
        connect(reply.get(), &QNetworkReply::metaDataChanged, this, [&] { head = true; });
        QTRY_COMPARE_WITH_TIMEOUT(service.requestCount(), 1, kNetworkWait);
        // Only an expected head can be waited for. That none came in the other rows is checked
        // after the sentinel.
        if (headArrives)
            QTRY_VERIFY_WITH_TIMEOUT(head, kNetworkWait);
        QVERIFY(sentinelAnswered(service));
        QVERIFY(!reply->isFinished());
        QCOMPARE(head, headArrives);

        reply->abort();
        QTRY_COMPARE_WITH_TIMEOUT(service.outcome(0), StandInService::Outcome::clientClosed, kNetworkWait);
        QCOMPARE(closedEarly.count(), 1);
        // The signal carries the index of the request, 0 here because the sentinel came second.
        QCOMPARE(closedEarly.first().first().value<qsizetype>(), 0);
        QCOMPARE(service.heldCount(), 0);
        // The sentinel's connection was closed by its own answer and the other by abort(), so none
        // is left.
        QCOMPARE(service.openConnectionCount(), 0);
    }

    void delaysAnAnswer()
    {
        StandInService service;
        service.route("GET", "/later", StandInResponse(200, "x").delayedBy(150ms));
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<QNetworkReply> reply(send(at(service, "/later")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        // Only the lower bound is checked; an upper one would depend on how busy the machine is.
        QVERIFY(std::chrono::steady_clock::now() - start >= 150ms);
        QCOMPARE(reply->readAll(), QByteArray("x"));
    }
};

// Runs the slots under a QCoreApplication, which gives the network code its event loop without a
// GUI. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(StandInServiceTest)
#include "tst_stand_in_service.moc"
