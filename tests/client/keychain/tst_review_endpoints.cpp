// The study-data and account endpoints against the stand-in service: each
// call's method, raw target with its query, exact body and decoded record;
// the daily-limit check refusing before anything is sent. Runs against a
// real Secret Service (see tests/support/with-keyring.sh).

#include "EndpointRig.h"

#include "model/AccountRecords.h"
#include "model/CardActionRecords.h"
#include "model/DeckRecords.h"
#include "model/QueueRecords.h"

// Declared before the test tables first use the type.
Q_DECLARE_METATYPE(std::optional<qint64>)

using namespace korvanel;

namespace {

// An absent value becomes "-", so a field missing from the decoded record cannot pass for a real 0
// in the expected text.
QString number(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Decodes the text to a generic JSONValue first and hands that to ReviewUndo, so the rows can use
// tokens of differing shape, from "{}" to nested arrays.
ReviewUndo undoFrom(const QByteArray& json)
{
    return ReviewUndo::fromJSON(json::decode<JSONValue>(json));
}

} // namespace

// Each request row pairs a coroutine with a canned answer and the request it should produce; m_rig
// does the serving and checking. The one rig is shared by all test functions, so whatever a test
// starts has to be stopped before the next one.
class ReviewEndpointsTest : public QObject {
    Q_OBJECT

    EndpointRig m_rig;

private Q_SLOTS:
    // Qt Test calls this slot after each test function and each data row, also when a check
    // failed, so a row never begins with the previous row's rig still started.
    void cleanup() { m_rig.stop(); }

    // Columns in order: the call, the service's answer, then the expected method, target and body,
    // and last the text the lambda makes from the decoded record. That text has to come from the
    // response, not from the arguments, or the row proves nothing about decoding.
    void sendsTheRequest_data()
    {
        // The columns must exist before the first newRow(), and the values streamed into each row
        // must follow their order and types.
        EndpointRig::addSentColumns();
        const std::optional<QByteArray> none;

        const QByteArray due = R"({"grammar":1,"vocab":2,"total":3})";
        // The client is a by-value parameter, so the coroutine frame holds its own object while
        // the request is suspended.
        QTest::newRow("due, no deck") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const DueResponse r = co_await c.due();
            co_return number(r.grammar) + ' ' + number(r.vocab) + ' ' + number(r.total);
        }) << due << QByteArray("GET") << QByteArray("/api/v1/due")
                                      << none << "1 2 3";
        // An empty id still counts as a given argument and yields "?deckId=". Only the call
        // without an argument leaves the query out.
        QTest::newRow("due, empty deck id is sent") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const DueResponse r = co_await c.due(QString());
            co_return number(r.total);
        }) << due << QByteArray("GET") << QByteArray("/api/v1/due?deckId=")
                                                    << none << "3";
        QTest::newRow("due, deck id encoded for the query") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // A raw & would start a new parameter and a raw + may be read as a space. Space, &, +
            // and = become %20, %26, %2B and %3D, and each Cyrillic letter becomes two escaped
            // UTF-8 bytes, such as %D0%BA for the first.
            const DueResponse r = co_await c.due(QStringLiteral("d 1&x+y=колода"));
            co_return number(r.total);
        }) << due << QByteArray("GET") << QByteArray("/api/v1/due?deckId=d%201%26x%2By%3D%D0%BA%D0%BE%D0%BB%D0%BE%D0%B4%D0%B0")
                                                            << none << "3";

        QTest::newRow("overview") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const OverviewResponse r = co_await c.overview();
            co_return r.displayName() + ' ' + r.targetLevel.value_or(QString());
        }) << QByteArray(R"({"name":"Аня","targetLevel":"N3","extra":[1]})")
                                  << QByteArray("GET") << QByteArray("/api/v1/overview") << none << "Аня N3";

        const QByteArray stats = R"({"days":90,"streak":4,"totals":{"reviewsDone":120}})";
        QTest::newRow("stats, 90 days") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const StatsResponse r = co_await c.stats(90);
            co_return number(r.days) + ' ' + number(r.streak) + ' ' + number(r.totals->reviewsDone);
        }) << stats << QByteArray("GET") << QByteArray("/api/v1/stats?days=90")
                                        << none << "90 4 120";
        // The canned answer says 90 days whatever is asked, so the result "90" comes from the
        // answer, while "days=-3" in the target shows that the client neither clamps nor refuses
        // the argument.
        QTest::newRow("stats, a negative count is sent as it is")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   const StatsResponse r = co_await c.stats(-3);
                   co_return number(r.days);
               })
            << stats << QByteArray("GET") << QByteArray("/api/v1/stats?days=-3") << none << "90";

        QTest::newRow("stats today") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const StatsTodayResponse r = co_await c.statsToday();
            // The answer's flat "retentionToday" is read here as retention->today. 0.875 is 87.5
            // percent, which the expected text rounds up to 88%.
            co_return number(r.cards) + ' ' + RetentionStats::percentageText(r.retention->today);
        }) << QByteArray(R"({"cards":12,"retentionToday":0.875})")
                                     << QByteArray("GET") << QByteArray("/api/v1/stats/today") << none << "12 88%";

        // The "rev" value is 2^53 + 1, which a double cannot hold: it would turn into
        // 9007199254740992. The exact digits in the result show that integers stay integers
        // through decoding and encoding.
        QTest::newRow("review")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   const ReviewResponse r = co_await c.review(ReviewRequest{
                       QStringLiteral("c1"), 3, 1500, QStringLiteral("2026-01-02T03:04:05.678Z"), QStringLiteral("flip")});
                   // The token is encoded again for the comparison, with its keys in name order:
                   // the answer has "rev" before "cardId", the expected text the reverse.
                   co_return QString::fromUtf8(r.ok ? "ok " : "not ok ") + r.state.value_or(QString()) + ' '
                       + QString::fromUtf8(json::encode(*r.undo));
               })
            << QByteArray(R"({"ok":true,"state":"review","undo":{"rev":9007199254740993,"cardId":"c1"}})") << QByteArray("POST")
            << QByteArray("/api/v1/review")
            << std::optional<QByteArray>(
                   R"({"cardId":"c1","rating":3,"elapsedMs":1500,"reviewedAt":"2026-01-02T03:04:05.678Z","answerMode":"flip"})")
            << R"(ok review {"cardId":"c1","rev":9007199254740993})";

        // An empty token is still sent as the body "{}", not left out.
        QTest::newRow("undo, empty token") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.reviewUndo(undoFrom("{}"));
            co_return r.ok ? QStringLiteral("ok") : QStringLiteral("not ok");
        }) << QByteArray(R"({"ok":true})") << QByteArray("POST")
                                           << QByteArray("/api/v1/review/undo") << std::optional<QByteArray>("{}") << "ok";
        // A false "ok" is returned like any other answer: the caller decides.
        QTest::newRow("undo, token sent back unchanged")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // Unchanged means the same values, not the same bytes: the keys go in as
                   // cardId, rev, prev and are expected out as cardId, prev, rev. The nested 1.5
                   // and null have to survive as well.
                   const BasicActionResponse r =
                       co_await c.reviewUndo(undoFrom(R"({"cardId":"c1","rev":9007199254740993,"prev":{"s":[1.5,null]}})"));
                   co_return r.ok ? QStringLiteral("ok") : QStringLiteral("not ok");
               })
            << QByteArray(R"({"ok":false})") << QByteArray("POST") << QByteArray("/api/v1/review/undo")
            << std::optional<QByteArray>(R"({"cardId":"c1","prev":{"s":[1.5,null]},"rev":9007199254740993})") << "not ok";

        // 500 is the largest value accepted, as 501 is refused further down. An unset newPerDay
        // leaves its key out of the body instead of sending null.
        QTest::newRow("study limits, upper bound, no new cards") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.updateStudyLimits(AccountStudyLimitsRequest{500, std::nullopt});
            co_return r.ok ? QStringLiteral("ok") : QStringLiteral("not ok");
        }) << QByteArray(R"({"ok":true})") << QByteArray("PATCH") << QByteArray("/api/v1/settings")
                                                                 << std::optional<QByteArray>(R"({"vocabPerDay":500})") << "ok";
        // Zero is a real limit, so both keys must be in the body; treating 0 as unset would drop
        // them.
        QTest::newRow("study limits, lower bounds") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.updateStudyLimits(AccountStudyLimitsRequest{0, 0});
            co_return r.ok ? QStringLiteral("ok") : QStringLiteral("not ok");
        }) << QByteArray(R"({"ok":true})") << QByteArray("PATCH")
                                                    << QByteArray("/api/v1/settings")
                                                    << std::optional<QByteArray>(R"({"vocabPerDay":0,"newPerDay":0})") << "ok";
    }

    void sendsTheRequest() { m_rig.verifySentRow(); }

    // Each row breaks one limit only, so a refusal can be traced to that field. With 0 and 500
    // accepted above, -1 and 501 fix both ends of the range.
    void refusesStudyLimitsOutOfRange_data()
    {
        QTest::addColumn<qint64>("vocabPerDay");
        QTest::addColumn<std::optional<qint64>>("newPerDay");
        QTest::newRow("vocab 501") << qint64(501) << std::optional<qint64>();
        QTest::newRow("vocab -1") << qint64(-1) << std::optional<qint64>(5);
        QTest::newRow("new 501") << qint64(10) << std::optional<qint64>(501);
        QTest::newRow("new -1") << qint64(10) << std::optional<qint64>(-1);
    }

    void refusesStudyLimitsOutOfRange()
    {
        QFETCH(qint64, vocabPerDay);
        QFETCH(std::optional<qint64>, newPerDay);
        // The rig is started although the call is to be refused, so that the failure cannot be put
        // down to a service that is not there.
        m_rig.start();
        // The lambda takes its arguments from a test-wide slot: a captureless
        // coroutine lambda cannot carry them.
        s_limits = AccountStudyLimitsRequest{vocabPerDay, newPerDay};
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.updateStudyLimits(s_limits);
                co_return QString();
            },
            {});
    }

    // An answer that does not fit its record fails as an invalid response.
    void refusesAnAnswerThatDoesNotDecode()
    {
        // "name" is a number here, while the overview row above shows it as text.
        m_rig.start(R"({"name":5})");
        const auto outcome = watch(m_rig.client.overview());
        // Keeps the event loop running until the task ends, as the reply cannot arrive without it.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        const std::optional<KorvanelError> error = korvanelErrorOf(*outcome);
        QVERIFY(error);
        QCOMPARE(error->kind(), KorvanelError::Kind::invalidResponse);
    }

private:
    // Must be set before the coroutine that reads it is started. It holds the limits of one row at
    // a time, so two such calls must not overlap.
    static inline AccountStudyLimitsRequest s_limits;
};

// Runs the slots under a QCoreApplication, which gives an event loop without needing a display.
// The .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ReviewEndpointsTest)
#include "tst_review_endpoints.moc"
