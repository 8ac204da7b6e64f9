// The dictionary, grammar and translation endpoints against the stand-in
// service: each call's method, raw target with its query, exact body and
// decoded record; the batch lookup limits refusing before anything is sent;
// a slug that would leave its path segment refused; a 404 of a lookup
// reaching the fallback rule. Runs against a real Secret Service (see
// tests/support/with-keyring.sh).

#include "EndpointRig.h"

#include "client/APIRequestPolicy.h"
#include "model/DictionaryHit.h"
#include "model/GrammarRecords.h"
#include "model/LookupRecords.h"

using namespace korvanel;

namespace {

// The count is of whole pieces, not of code units: a piece of two UTF-16 units, such as a letter
// with its combining mark, gives a text twice as long as the count. Zero gives an empty text.
QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Gives the expected form of a value in a raw target: the UTF-8 bytes with everything but letters,
// digits and - . _ ~ escaped, so a comma becomes %2C and あ becomes %E3%81%82.
QByteArray encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

const QByteArray lookupAnswer = R"({"query":"食べる","hit":{"jp":"食べる","kana":"たべる","ru":"есть","groups":[]}})";

} // namespace

class DictionaryEndpointsTest : public QObject {
    Q_OBJECT

    EndpointRig m_rig;

    // Arguments of the calls in tables (a captureless coroutine lambda cannot carry them).
    static inline QList<QString> s_words;
    // Set by the test function before it hands over its lambda, because the coroutine reads the
    // static when it runs.
    static inline QString s_slug;

private Q_SLOTS:
    // Qt Test calls this after each data row, also after one that failed halfway, so the rig is
    // stopped before the next row begins.
    void cleanup() { m_rig.stop(); }

    // Each row streams the call, the canned answer, the method, the raw target, the body and the
    // decoded text, in the order of the rig's columns. A call flattens its decoded record into one
    // string, so records of different types fit the same column.
    void sendsTheRequest_data()
    {
        EndpointRig::addSentColumns();
        using Body = std::optional<QByteArray>;
        // Rows of GET calls carry an unset optional; an empty byte array would instead be a body
        // of zero bytes.
        const Body none;

        // With full off the parameter is left out altogether, not sent as full=0. Each of the
        // three characters takes three UTF-8 bytes, hence nine escapes in the target.
        QTest::newRow("lookup") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const LookupResult r = co_await c.lookup(QStringLiteral("食べる"), false);
            co_return r.query + ' ' + r.hit->ru;
        }) << lookupAnswer << QByteArray("GET")
                                << QByteArray("/api/v1/lookup?q=%E9%A3%9F%E3%81%B9%E3%82%8B") << none << "食べる есть";
        // An empty query is still sent, as q= with no value, and full=1 follows it. The expected
        // 食べる is the query named in the canned answer.
        QTest::newRow("lookup, full, empty query") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const LookupResult r = co_await c.lookup(QString(), true);
            co_return r.query;
        }) << lookupAnswer << QByteArray("GET") << QByteArray("/api/v1/lookup?q=&full=1")
                                                   << none << "食べる";

        // Covers both shapes of a hit: null for a word that was not found and a record for one
        // that was. Its two queries are fixed, so the rows that only count them expect 2 however
        // many words they send.
        const QByteArray batch = R"({"queries":["a","b"],"hits":{"a":null,"b":{"jp":"b","kana":"び","ru":"бэ","groups":[]}}})";
        QTest::newRow("batch lookup, full") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // The second word holds characters with a meaning in a query: a bare & would start a
            // new parameter and a bare + may be read as a space. The joining comma is escaped as
            // well, as %2C.
            const QList<QString> words{QStringLiteral("a"), QStringLiteral("b+c&d")};
            const LookupBatchResponse r = co_await c.lookupBatch(words, true);
            co_return r.queries.join(QLatin1Char(',')) + ' ' + (r.hits.value(QStringLiteral("a")) ? "hit" : "none") + ' '
                + r.hits.value(QStringLiteral("b"))->ru;
        }) << batch << QByteArray("GET") << QByteArray("/api/v1/lookup?ws=a%2Cb%2Bc%26d&full=1")
                                            << none << "a,b none бэ";
        // An empty list is not refused and not answered locally: the request goes out with an
        // empty ws.
        QTest::newRow("batch lookup, no words") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const LookupBatchResponse r = co_await c.lookupBatch({}, false);
            co_return QString::number(r.queries.size());
        }) << batch << QByteArray("GET") << QByteArray("/api/v1/lookup?ws=")
                                                << none << "2";
        // Exactly at the word limit. The joined text is only 80 × 9 + 79 commas = 799 bytes, so
        // the byte limit plays no part; the row of 81 words below is the refused neighbour.
        QTest::newRow("batch lookup, 80 words")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   const LookupBatchResponse r = co_await c.lookupBatch(QList<QString>(80, QStringLiteral("ねこだ")), false);
                   co_return QString::number(r.queries.size());
               })
            << batch << QByteArray("GET")
            << "/api/v1/lookup?ws=" + encoded(QList<QString>(80, QStringLiteral("ねこだ")).join(QLatin1Char(','))) << none << "2";
        // Exactly at the byte limit, with the comma counted: 2600 + 1 + 2599 = 5200. The size is
        // taken before escaping, since the target's %2C is longer.
        QTest::newRow("batch lookup, 5200 bytes") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const QList<QString> words{QString(2600, QLatin1Char('a')), QString(2599, QLatin1Char('b'))};
            const LookupBatchResponse r = co_await c.lookupBatch(words, false);
            co_return QString::number(r.queries.size());
        }) << batch << QByteArray("GET") << "/api/v1/lookup?ws=" + QByteArray(2600, 'a') + "%2C" + QByteArray(2599, 'b')
                                                  << none << "2";

        // Unescaped, this query would end at a, and b=c would arrive as a parameter of its own.
        QTest::newRow("dictionary") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const DictResponse r = co_await c.dictionary(QStringLiteral("a&b=c"));
            co_return r.query + ' ' + r.hits.first().kana;
        }) << QByteArray(R"({"query":"a&b=c","hits":[{"jp":"猫","kana":"ねこ","ru":"кошка"}]})")
                                    << QByteArray("GET") << QByteArray("/api/v1/dict?q=a%26b%3Dc") << none << "a&b=c ねこ";

        // The answer is the audio itself: handed back without decoding.
        const QByteArray sound("ID3\x03\x00\xff\xfb{not json", 17);
        // Only q is cut to 200 characters; jp carries all 250. あ is a single UTF-16 unit, so
        // left(200) matches the cut here. The lambda has to build the same text again because it
        // captures nothing.
        const QString longQuery = repeated(QStringLiteral("あ"), 250);
        QTest::newRow("audio, long query with a reading") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const QByteArray r = co_await c.audio(repeated(QStringLiteral("あ"), 250), QStringLiteral("よみ"));
            // Compared as hex because the bytes include a zero and values that are not valid text.
            co_return QString::fromLatin1(r.toHex());
        }) << sound << QByteArray("GET")
                                                          << "/api/v1/audio?q=" + encoded(longQuery.left(200))
                + "&jp=" + encoded(longQuery) + "&kana=" + encoded(QStringLiteral("よみ"))
                                                          << none << QString::fromLatin1(sound.toHex());
        // Without a reading neither kana nor jp is sent. The size 17 is the explicit length given
        // to sound, so the zero byte inside it must not end the answer early.
        QTest::newRow("audio, empty reading") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const QByteArray r = co_await c.audio(QStringLiteral("猫"), QString());
            co_return QString::number(r.size());
        }) << sound << QByteArray("GET") << QByteArray("/api/v1/audio?q=%E7%8C%AB")
                                              << none << "17";
        // Leaving the argument out must give the same target as passing an empty reading.
        QTest::newRow("audio, no reading") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const QByteArray r = co_await c.audio(QStringLiteral("猫"));
            co_return QString::number(r.size());
        }) << sound << QByteArray("GET") << QByteArray("/api/v1/audio?q=%E7%8C%AB")
                                           << none << "17";
        // A letter with a combining mark is one character of the 200.
        const QString marked = repeated(QStringLiteral("e\u0301"), 201);
        // 201 pairs are 402 UTF-16 units, and 200 characters are the first 400 of them. A cut by
        // units would keep 200 units, only 100 letters. No jp follows, although the query was cut,
        // because no reading was given.
        QTest::newRow("audio, cut counts characters") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const QByteArray r = co_await c.audio(repeated(QStringLiteral("e\u0301"), 201));
            co_return QString::number(r.size());
        }) << sound << QByteArray("GET") << "/api/v1/audio?q=" + encoded(marked.left(400))
                                                      << none << "17";

        // On the wire the quotes, newline, tab and backslash are JSON escapes, while 猫 stays as
        // plain UTF-8. The expected literal is escaped once more for C++.
        QTest::newRow("translate, text escaped in its one member")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   const TranslateResponse r = co_await c.translate(QStringLiteral("say \"hi\"\nto\t猫\\"));
                   co_return r.text + (r.cached.value_or(false) ? " cached" : "");
               })
            << QByteArray(R"({"ok":true,"text":"скажи","cached":true})") << QByteArray("POST") << QByteArray("/api/v1/translate")
            << Body("{\"text\":\"say \\\"hi\\\"\\nto\\t猫\\\\\"}") << "скажи cached";

        // Shared by both detail rows, so the second one decodes te-form although it asks for
        // another slug.
        const QByteArray detail = R"({"point":{"slug":"te-form","title":"Форма на -て"},"examples":[]})";
        QTest::newRow("grammar detail") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const GrammarDetailResponse r = co_await c.grammarDetail(QStringLiteral("te-form"));
            co_return r.point.slug + ' ' + r.point.title;
        }) << detail << QByteArray("GET")
                                        << QByteArray("/api/v1/grammar/te-form") << none << "te-form Форма на -て";
        // The slash must become %2F or the path would gain a segment. The space becomes %20, as a
        // plus sign in a path stands for itself, and ~ needs no escape.
        QTest::newRow("grammar detail, slug encoded as one segment")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   const GrammarDetailResponse r = co_await c.grammarDetail(QStringLiteral("a/b ~て"));
                   co_return r.point.slug;
               })
            << detail << QByteArray("GET") << QByteArray("/api/v1/grammar/a%2Fb%20~%E3%81%A6") << none << "te-form";

        // The expected body fixes the order of the members and the compact form without spaces, so
        // reordering the request's JSON breaks this row.
        QTest::newRow("grammar check") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            GrammarCheckRequest request;
            request.input = QStringLiteral("たべて");
            request.answer = QStringLiteral("食べて");
            request.alternatives = QStringList{QStringLiteral("たべて")};
            const GrammarCheckResponse r = co_await c.grammarCheck(request);
            co_return r.correct.value_or(false) ? QStringLiteral("correct") : QStringLiteral("wrong");
        }) << QByteArray(R"({"ok":true,"correct":true})")
                                       << QByteArray("POST") << QByteArray("/api/v1/grammar/check")
                                       << Body(R"({"input":"たべて","answer":"食べて","alternatives":["たべて"]})") << "correct";
    }

    void sendsTheRequest() { m_rig.verifySentRow(); }

    // Each row breaks one limit by the smallest step. 81 one-letter words join to 161 bytes, so
    // only their number is too high; two words of 2600 letters and a comma make 5201 bytes. The
    // kana are only 1734 characters, which a check by characters would let through; 1733 of them
    // would be 5199 bytes and fit.
    void refusesBatchesOverTheLimits_data()
    {
        QTest::addColumn<QList<QString>>("words");
        QTest::newRow("81 words") << QList<QString>(81, QStringLiteral("a"));
        QTest::newRow("5201 bytes") << QList<QString>{QString(2600, QLatin1Char('a')), QString(2600, QLatin1Char('b'))};
        // The joined text counts UTF-8 bytes: 1734 kana of 3 bytes each.
        QTest::newRow("5202 bytes of kana") << QList<QString>{repeated(QStringLiteral("ね"), 1734)};
    }

    void refusesBatchesOverTheLimits()
    {
        QFETCH(QList<QString>, words);
        m_rig.start();
        s_words = words;
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                // The refusal is expected to leave through this await; the empty text after it
                // only satisfies the return type.
                co_await c.lookupBatch(s_words, true);
                co_return QString();
            },
            {});
    }

    // Escaping cannot help with these: dots are left as they are, and a path ending in .. resolves
    // to /api/v1/ instead of a grammar entry. An empty slug would leave the segment empty. A
    // slash, by contrast, is accepted and escaped.
    void refusesSlugsThatLeaveTheirSegment_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::newRow("empty") << "";
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
    }

    void refusesSlugsThatLeaveTheirSegment()
    {
        QFETCH(QString, slug);
        m_rig.start();
        s_slug = slug;
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.grammarDetail(s_slug);
                co_return QString();
            },
            {});
    }

    // Only a 404 lets the caller try another source.
    void failedLookupsReachTheFallbackRule_data()
    {
        QTest::addColumn<EndpointCall>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("mayTryAlternative");
        // Used by both the 404 and the 500 row, so the status is all that differs between the two
        // verdicts.
        const EndpointCall lookup = [](KorvanelAPIClient c) -> QCoro::Task<QString> {
            co_await c.lookup(QStringLiteral("猫"), true);
            co_return QString();
        };
        const EndpointCall dictionary = [](KorvanelAPIClient c) -> QCoro::Task<QString> {
            co_await c.dictionary(QStringLiteral("猫"));
            co_return QString();
        };
        QTest::newRow("lookup, 404") << lookup << 404 << true;
        QTest::newRow("dictionary, 404") << dictionary << 404 << true;
        QTest::newRow("lookup, 500") << lookup << 500 << false;
    }

    void failedLookupsReachTheFallbackRule()
    {
        QFETCH(EndpointCall, call);
        QFETCH(int, status);
        QFETCH(bool, mayTryAlternative);
        m_rig.start();
        // The status is captured by value because the handler runs later, from the event loop. The
        // message is the same for each status, so the verdict cannot come from the text.
        m_rig.service->setFallback(
            [status](const StandInRequest&) { return StandInResponse::json(R"({"message":"Not found"})", status); });
        // The call completes only while events are processed, which the timed wait below does
        // until the outcome is marked finished.
        const auto outcome = watch(call(m_rig.client));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        const std::optional<KorvanelError> error = korvanelErrorOf(*outcome);
        // The error is empty when the call succeeded or failed with something else, so it must be
        // checked before it is dereferenced.
        QVERIFY(error);
        QCOMPARE(error->kind(), KorvanelError::Kind::http);
        QCOMPARE(error->status(), status);
        // The rule is given the outcome's own error, not the KorvanelError taken out of it above.
        QCOMPARE(APIFallbackPolicy::mayTryAlternative(outcome->error), mayTryAlternative);
    }
};

QTEST_GUILESS_MAIN(DictionaryEndpointsTest)
#include "tst_dictionary_endpoints.moc"
