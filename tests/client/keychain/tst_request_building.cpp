// Requests as the stand-in service receives them: the stored token under the
// token rule, the headers, the raw request targets; and the text helpers
// that endpoint code puts into paths and header lines. Runs against a real
// Secret Service (see tests/support/with-keyring.sh).

#include "support/Waits.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "support/LogCapture.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include "base/TaskOutcome.h"

#include <QTest>

using namespace korvanel;

namespace {

// Rethrows the stored exception to get at its type. No error and an exception of another type both
// give nullopt, so a comparison with an expected kind fails in either case.
std::optional<KorvanelError::Kind> errorKind(const TaskOutcome<QByteArray>& outcome)
{
    try {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const KorvanelError& error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// Repeats a whole string, which QString's fill constructor cannot do: it repeats a single UTF-16
// unit, while "e" with a combining accent has two.
QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// The tests either send a request with sent() and inspect what arrived, or call the static text
// helpers directly. init() gives each row a new service that answers everything with "{}", an
// empty read cache and the token "abc"; a test that needs another token saves it before its call.
class RequestBuildingTest : public QObject {
    Q_OBJECT

    KeychainTokenStore m_store;
    KorvanelAPIClient m_client{m_store};
    std::unique_ptr<StandInService> m_service;

    // The request as it arrived, after a successful call.
    std::optional<StandInRequest> sent(const QString& path, const QString& method = QStringLiteral("GET"),
                                       const KorvanelAPIClient::QueryItems& items = {},
                                       const std::optional<QByteArray>& body = std::nullopt)
    {
        // The count before the call is also the index of the request the call will add.
        const qsizetype before = m_service->requestCount();
        const auto outcome = watch(m_client.request(path, method, items, body));
        // Gives nullopt on a timeout, a failed call, or when the service did not get exactly one
        // new request. A read answered from the cache adds none, so repeating the same GET with
        // the same token in one test would also give nullopt.
        if (!QTest::qWaitFor([&] { return outcome->finished; }, 5000) || !outcome->succeeded()
            || m_service->requestCount() != before + 1)
            return std::nullopt;
        return m_service->request(before);
    }

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<StandInService>();
        m_service->setFallback([](const StandInRequest&) { return StandInResponse(200, "{}"); });
        ServiceEndpointTestSeam::pointAt(*m_service);
        // The cache outlives a single test. Without this, a read of the same path with the same
        // token could be answered from it and not reach the new service.
        KorvanelAPIClient::invalidateReads();
        m_store.save(QStringLiteral("abc"));
    }

    void cleanup()
    {
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    void setsTheHeaders()
    {
        // The spaces and the line break around the token are trimmed before it is put into the
        // header, so "Bearer abc" is expected below.
        m_store.save(QStringLiteral("  abc \n"));
        const auto get = sent(QStringLiteral("/api/v1/overview"));
        QVERIFY(get);
        QCOMPARE(get->method, QByteArray("GET"));
        QCOMPARE(get->header("Authorization"), std::optional<QByteArray>("Bearer abc"));
        QCOMPARE(get->headerCount("Authorization"), 1);
        QCOMPARE(get->header("Accept"), std::optional<QByteArray>("application/json"));
        QCOMPARE(get->headerCount("Content-Type"), 0);
        QCOMPARE(get->headerCount("Cookie"), 0);
        QVERIFY(get->body.isEmpty());

        // The token is read for every request.
        m_store.save(QStringLiteral("def"));
        const auto post = sent(QStringLiteral("/api/v1/review"), QStringLiteral("POST"), {}, QByteArray(R"({"a":1})"));
        QVERIFY(post);
        QCOMPARE(post->method, QByteArray("POST"));
        QCOMPARE(post->header("Authorization"), std::optional<QByteArray>("Bearer def"));
        QCOMPARE(post->header("Accept"), std::optional<QByteArray>("application/json"));
        QCOMPARE(post->header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(post->body, QByteArray(R"({"a":1})"));

        // An empty body is still a body.
        const auto put = sent(QStringLiteral("/api/v1/vocab/decks/7"), QStringLiteral("PUT"), {}, QByteArray());
        QVERIFY(put);
        QCOMPARE(put->header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(put->header("Content-Length"), std::optional<QByteArray>("0"));
    }

    void formsTheRequestTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<KorvanelAPIClient::QueryItems>("items");
        QTest::addColumn<QByteArray>("target");
        using Items = KorvanelAPIClient::QueryItems;
        // This row and the next must give the same target: a missing leading slash is added. The
        // rows after them pass text already encoded by pathSegment, whose percent signs must not
        // be encoded again, so "a/b" arrives as a%2Fb and not as a%252Fb.
        QTest::newRow("leading slash") << "/api/v1/overview" << Items{} << QByteArray("/api/v1/overview");
        QTest::newRow("no leading slash") << "api/v1/overview" << Items{} << QByteArray("/api/v1/overview");
        QTest::newRow("encoded slash arrives once")
            << QStringLiteral("/api/v1/vocab/decks/") + KorvanelAPIClient::pathSegment("a/b") + "/cards" << Items{}
            << QByteArray("/api/v1/vocab/decks/a%2Fb/cards");
        QTest::newRow("encoded percent, space and kana")
            << QStringLiteral("/api/v1/grammar/") + KorvanelAPIClient::pathSegment("100% て形") << Items{}
            << QByteArray("/api/v1/grammar/100%25%20%E3%81%A6%E5%BD%A2");
        // In a value "+", "&" and "=" become %2B, %26 and %3D; left as they are, "&" would start a
        // new item. Items keep their order, and one with an empty value keeps its "=".
        QTest::newRow("query in order, reserved characters intact")
            << "/api/v1/cards" << Items{{"deckId", "a+b&c=d"}, {"sort", "created"}, {"q", "日本 語/?#"}, {"empty", ""}}
            << QByteArray("/api/v1/cards?deckId=a%2Bb%26c%3Dd&sort=created&q=%E6%97%A5%E6%9C%AC%20%E8%AA%9E%2F%3F%23&empty=");
        QTest::newRow("encoded query name") << "/api/v1/lookup" << Items{{"a b", "1"}} << QByteArray("/api/v1/lookup?a%20b=1");
    }

    void formsTheRequestTarget()
    {
        QFETCH(QString, path);
        QFETCH(KorvanelAPIClient::QueryItems, items);
        QFETCH(QByteArray, target);
        // A data row gets its own init(), so the two rows with the same target do not meet in the
        // read cache.
        const auto request = sent(path, QStringLiteral("GET"), items);
        QVERIFY(request);
        QCOMPARE(request->target, target);
    }

    void checksTheToken_data()
    {
        // An optional, so that "nothing stored" and "a blank token stored" are separate rows,
        // although both end in missingToken.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<KorvanelError::Kind>>("error");
        QTest::addColumn<QString>("sent");
        using Kind = KorvanelError::Kind;
        // A typed empty optional, because a row's values must have exactly the type of their
        // column, and a bare std::nullopt does not.
        const auto none = std::optional<Kind>();
        QTest::newRow("none stored") << std::optional<QString>() << std::optional(Kind::missingToken) << "";
        // U+3000, the ideographic space, counts as blank like the ASCII ones.
        QTest::newRow("blank") << std::optional<QString>(" \n\t\u3000") << std::optional(Kind::missingToken) << "";
        QTest::newRow("trimmed") << std::optional<QString>("  abc \n") << none << "abc";
        QTest::newRow("inner space") << std::optional<QString>("ab cd") << none << "ab cd";
        QTest::newRow("4096 characters") << std::optional(QString(4096, 'a')) << none << QString(4096, 'a');
        QTest::newRow("4097 characters") << std::optional(QString(4097, 'a')) << std::optional(Kind::invalidToken) << "";
        // In UTF-8 these are 12288 bytes, so the limit does not count bytes. The accented rows
        // show that it does not count code points either: 4096 letters, each with a combining
        // accent, pass with 8192 code points, and one more such pair is refused.
        QTest::newRow("4096 kana") << std::optional(repeated("あ", 4096)) << none << repeated("あ", 4096);
        QTest::newRow("4096 accented, 8192 code points")
            << std::optional(repeated("e\u0301", 4096)) << none << repeated("e\u0301", 4096);
        QTest::newRow("4097 accented") << std::optional(repeated("e\u0301", 4097)) << std::optional(Kind::invalidToken) << "";
        // A tab or line break is trimmed at the ends but refused inside. There a line break would
        // reach the header line.
        QTest::newRow("tab inside") << std::optional<QString>("ab\tcd") << std::optional(Kind::invalidToken) << "";
        QTest::newRow("line break inside") << std::optional<QString>("ab\ncd") << std::optional(Kind::invalidToken) << "";
        QTest::newRow("zero-width joiner (Cf)")
            << std::optional<QString>("ab\u200dcd") << std::optional(Kind::invalidToken) << "";
        // This character takes two UTF-16 units, neither of which has the category Cf by itself,
        // so the check has to go by whole code points.
        QTest::newRow("language tag (Cf, outside the BMP)")
            << std::optional(QStringLiteral("ab") + QString::fromUcs4(U"\U000E0001") + "cd") << std::optional(Kind::invalidToken)
            << "";
        // Blankness is checked last: a lone format character is no blank.
        QTest::newRow("only a format character") << std::optional<QString>(" \u200b ") << std::optional(Kind::invalidToken) << "";
    }

    void checksTheToken()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<KorvanelError::Kind>, error);
        // This local hides the member function sent(), so the request is made directly below. That
        // is needed anyway, since sent() does not give back the error.
        QFETCH(QString, sent);
        if (stored)
            m_store.save(*stored);
        else
            m_store.remove();
        // Created after the token has been stored, so it captures only what the request itself
        // logs.
        LogCapture log;

        const auto outcome = watch(m_client.request(QStringLiteral("/api/v1/overview")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        if (error) {
            // Both sides are optionals, so a call that succeeded or failed with another exception
            // compares unequal and is reported.
            QCOMPARE(errorKind(*outcome), error);
            // A refused token stops the request before anything is sent or logged.
            QCOMPARE(m_service->requestCount(), 0);
            QVERIFY(log.texts().isEmpty());
            return;
        }
        QVERIFY(outcome->succeeded());
        QCOMPARE(m_service->requestCount(), 1);
        // The token goes into the header as UTF-8, which matters for the kana and accented rows.
        QCOMPARE(m_service->request(0).header("Authorization"), std::optional<QByteArray>("Bearer " + sent.toUtf8()));
    }

    void pathComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("unreserved") << "Az09-._~"
                                    << "Az09-._~";
        // These marks may stand unencoded in a path component. The slash and the semicolon are not
        // among them and are encoded in the next row.
        QTest::newRow("kept marks") << "!$&'()*+,=:@"
                                    << "!$&'()*+,=:@";
        QTest::newRow("slash, space, semicolon, percent") << "a/b c;d%"
                                                          << "a%2Fb%20c%3Bd%25";
        QTest::newRow("query and fragment marks") << "?#[]"
                                                  << "%3F%23%5B%5D";
        QTest::newRow("Japanese") << "て"
                                  << "%E3%81%A6";
        // pathComponent only encodes. Refusing "." and ".." is left to pathSegment, so text that
        // is to be a whole segment has to go through that one.
        QTest::newRow("dots pass unchecked") << ".."
                                             << "..";
    }

    void pathComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(KorvanelAPIClient::pathComponent(text), encoded);
    }

    // Left in a path, "." and ".." would be resolved as steps within it, and an empty segment
    // would leave two slashes side by side or a path that ends early. Encoding cannot prevent
    // this, so pathSegment throws.
    void pathSegmentRefusesDotsAndEmpty()
    {
        for (const QString& refused : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            try {
                KorvanelAPIClient::pathSegment(refused);
                // Reached only if pathSegment did not throw. The text names the value that was let
                // through.
                QFAIL(qPrintable("accepted \"" + refused + "\""));
            } catch (const KorvanelError& error) {
                QCOMPARE(error.kind(), KorvanelError::Kind::invalidResponse);
            }
        }
        QCOMPARE(KorvanelAPIClient::pathSegment(QStringLiteral("...")), QStringLiteral("..."));
        QCOMPARE(KorvanelAPIClient::pathSegment(QStringLiteral(".a")), QStringLiteral(".a"));
        // The slash is encoded, so the result is a single segment in which the dots no longer
        // stand alone. Only a text that is exactly "." or ".." is refused; three dots or a leading
        // dot make an ordinary name.
        QCOMPARE(KorvanelAPIClient::pathSegment(QStringLiteral("a/..")), QStringLiteral("a%2F.."));
    }

    void sanitizeHeaderValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sanitized");
        QTest::newRow("unchanged") << "photo 1.png"
                                   << "photo 1.png";
        QTest::newRow("line feed") << "a\nb.png"
                                   << "a b.png";
        // Each character is replaced on its own, so a CR LF pair is not merged into one space.
        QTest::newRow("CR LF gives two spaces") << "a\r\nb"
                                                << "a  b";
        QTest::newRow("other line breaks") << "a\u000bb\u000cc\u0085d\u2028e\u2029f"
                                           << "a b c d e f";
        QTest::newRow("quotes") << "say \"hi\".png"
                                << "say 'hi'.png";
        // The length is passed because fromUtf16 would otherwise stop at the NUL and the row would
        // test only "a". NUL leaves no space behind, unlike the line breaks.
        QTest::newRow("NUL dropped") << QString::fromUtf16(u"a\0b", 3) << "ab";
    }

    void sanitizeHeaderValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, sanitized);
        QCOMPARE(KorvanelAPIClient::sanitizeHeaderValue(text), sanitized);
    }
};

QTEST_GUILESS_MAIN(RequestBuildingTest)
#include "tst_request_building.moc"
