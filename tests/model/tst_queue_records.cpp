/*
 * Checks the decoding of review queues and review answers from JSON, what a queue item derives
 * from its members, and the JSON that is written back. Most tests decode a literal and query the
 * record; the undo test also encodes the token and decodes it again. A helper turns the decoder's
 * exception into a bool, which lets good and bad input share one table. The tests keep no state
 * between them.
 */
#include "model/QueueRecords.h"

#include <QTest>

#include <limits>

using namespace korvanel;

namespace {

// Only DecodeError counts as a refusal. Another exception passes through and fails the test, so
// false cannot hide an unrelated error. The decoded value is dropped; a caller that needs it
// decodes again.
template<class T>
bool decodes(const QByteArray& json)
{
    try {
        json::decode<T>(json);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

} // namespace

class QueueRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identityGoesByPresence_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        // Presence decides, not content: an empty cardId still wins and makes the id empty.
        // Without cardId and id, the parts are joined as kind, jp or else front, kana or else
        // reading, with card for a missing kind.
        QTest::newRow("empty card id wins over id") << QByteArray(R"({"cardId":"","id":"r1"})") << QString();
        QTest::newRow("card id") << QByteArray(R"({"cardId":"c1","id":"r1"})") << QStringLiteral("c1");
        QTest::newRow("id alone") << QByteArray(R"({"id":"r1"})") << QStringLiteral("r1");
        QTest::newRow("kind front reading") << QByteArray(R"({"kind":"K","front":"F","reading":"R"})") << QStringLiteral("K-F-R");
        QTest::newRow("jp and kana take their place")
            << QByteArray(R"({"kind":"K","front":"F","reading":"R","jp":"J","kana":"N"})") << QStringLiteral("K-J-N");
        QTest::newRow("empty jp is present") << QByteArray(R"({"jp":"","front":"F"})") << QStringLiteral("card--");
        QTest::newRow("nothing") << QByteArray("{}") << QStringLiteral("card--");
        QTest::newRow("null card id is absent") << QByteArray(R"({"cardId":null,"id":"r1"})") << QStringLiteral("r1");
    }
    void identityGoesByPresence()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QCOMPARE(json::decode<QueueItem>(json).id(), id);
    }

    void accentPosition_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("accent"); // invalid: none
        // The item's own accent comes first, and 0 counts as given; a test for a non-zero value
        // would fall through to 3.
        QTest::newRow("accent 0 beats pitch") << QByteArray(R"({"accent":0,"pitch":{"accent":3}})") << QVariant(qint64(0));
        QTest::newRow("pitch text 2") << QByteArray(R"({"pitch":{"accent":"2"}})") << QVariant(qint64(2));
        QTest::newRow("pitch number 2") << QByteArray(R"({"pitch":{"accent":2}})") << QVariant(qint64(2));
        QTest::newRow("pitch number 2.0") << QByteArray(R"({"pitch":{"accent":2.0}})") << QVariant(qint64(2));
        QTest::newRow("signed texts") << QByteArray(R"({"pitch":{"accent":"+3"}})") << QVariant(qint64(3));
        QTest::newRow("negative") << QByteArray(R"({"pitch":{"accent":"-1"}})") << QVariant(qint64(-1));
        // The digits alone exceed the largest qint64 by one, so reading them as a positive number
        // and negating it afterwards would fail.
        QTest::newRow("int64 min") << QByteArray(R"({"pitch":{"accent":"-9223372036854775808"}})")
                                   << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("beyond int64") << QByteArray(R"({"pitch":{"accent":"9223372036854775808"}})") << QVariant();
        // A fractional number is refused, not cut to 2, whereas 2.0 above is accepted as whole.
        QTest::newRow("pitch 2.5") << QByteArray(R"({"pitch":{"accent":2.5}})") << QVariant();
        QTest::newRow("leading blank") << QByteArray(R"({"pitch":{"accent":" 2"}})") << QVariant();
        QTest::newRow("2a") << QByteArray(R"({"pitch":{"accent":"2a"}})") << QVariant();
        QTest::newRow("full-width digit") << QByteArray(R"({"pitch":{"accent":"２"}})") << QVariant();
        QTest::newRow("sign alone") << QByteArray(R"({"pitch":{"accent":"-"}})") << QVariant();
        QTest::newRow("true") << QByteArray(R"({"pitch":{"accent":true}})") << QVariant();
        QTest::newRow("null member") << QByteArray(R"({"pitch":{"accent":null}})") << QVariant();
        QTest::newRow("no accent member") << QByteArray(R"({"pitch":{"x":1}})") << QVariant();
        // A pitch of an unexpected shape costs only the accent: the item itself must still decode,
        // or the partner slot would end with an exception.
        QTest::newRow("pitch array") << QByteArray(R"({"pitch":[2]})") << QVariant();
        QTest::newRow("pitch text") << QByteArray(R"({"pitch":"2"})") << QVariant();
        QTest::newRow("nothing") << QByteArray("{}") << QVariant();
    }
    void accentPosition()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, accent);
        const std::optional<qint64> position = json::decode<QueueItem>(json).pitchAccent();
        QCOMPARE(position.has_value(), accent.isValid());
        if (position)
            QCOMPARE(*position, accent.toLongLong());
    }

    void queueFailsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("items") << QByteArray(R"({"items":[{"cardId":"a"},{"id":"b","pitch":null}],"total":2})") << true;
        QTest::newRow("no items") << QByteArray(R"({"total":2})") << false;
        // The item's own accent is strict: text is refused here, though pitch may hold its accent
        // as text. One bad item refuses the whole queue, including the good item before it.
        QTest::newRow("accent as text") << QByteArray(R"({"items":[{"cardId":"a"},{"cardId":"b","accent":"2"}]})") << false;
        QTest::newRow("context without kind")
            << QByteArray(R"({"items":[{"cardId":"a","textContext":{"snippet":"s"}}]})") << false;
        QTest::newRow("video without id") << QByteArray(R"({"items":[{"cardId":"a","video":{"startMs":1}}]})") << false;
        QTest::newRow("has more as 1") << QByteArray(R"({"items":[],"hasMore":1})") << false;
    }
    void queueFailsAsAWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The leading :: is needed because the local bool decodes hides the function template of
        // the same name.
        QCOMPARE(::decodes<QueueResponse>(json), decodes);
    }

    void decodesNestedMembers()
    {
        const QueueResponse queue = json::decode<QueueResponse>(R"({"items":[{"cardId":"a","level":" n3 ",
            "context":{"jp":"猫がいる","targetJp":"猫"},"textContext":{"kind":"reading","snippet":"s"},
            "video":{"videoId":"dQw4w9WgXcQ","startMs":1500}}],"nextCursor":"n2"})");
        QCOMPARE(queue.items.size(), 1);
        const QueueItem& item = queue.items.first();
        // The blanks around n3 survive decoding, so code that compares levels must allow for them.
        QCOMPARE(item.level, std::optional<QString>(QStringLiteral(" n3 ")));
        QCOMPARE(item.context->targetJp, std::optional<QString>(QStringLiteral("猫")));
        QVERIFY(!item.context->kana);
        QCOMPARE(item.textContext->kind, QStringLiteral("reading"));
        QCOMPARE(item.video->startMs, std::optional<qint64>(1500));
        QCOMPARE(queue.nextCursor, std::optional<QString>(QStringLiteral("n2")));
        QVERIFY(!queue.total && !queue.hasMore);
    }

    void undoTokenGoesBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<QByteArray>("body");
        // Null and missing both mean no token, while an empty object is a token and must be
        // encoded as {} again. Text in its place fails the whole answer.
        QTest::newRow("null undo") << QByteArray(R"({"ok":true,"undo":null})") << true << false << QByteArray();
        QTest::newRow("no undo") << QByteArray(R"({"ok":true,"stability":3})") << true << false << QByteArray();
        QTest::newRow("text undo") << QByteArray(R"({"ok":true,"undo":"u1"})") << false << false << QByteArray();
        QTest::newRow("empty undo") << QByteArray(R"({"ok":true,"undo":{}})") << true << true << QByteArray("{}");
        // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so
        // integers must not pass through one. Members come out sorted by name (at, cardId, log),
        // so unchanged refers to names and values, not to the order of bytes.
        QTest::newRow("big integers and nesting")
            << QByteArray(R"({"ok":true,"undo":{"cardId":9007199254740993,"log":[1,2.5,null,{"x":"y"}],"at":"2025-03-01"}})")
            << true << true << QByteArray(R"({"at":"2025-03-01","cardId":9007199254740993,"log":[1,2.5,null,{"x":"y"}]})");
        QTest::newRow("missing ok") << QByteArray(R"({"undo":{}})") << false << false << QByteArray();
    }
    void undoTokenGoesBackUnchanged()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, decodes);
        QFETCH(bool, hasToken);
        QFETCH(QByteArray, body);
        QCOMPARE(::decodes<ReviewResponse>(response), decodes);
        if (!decodes)
            return;
        const ReviewResponse decoded = json::decode<ReviewResponse>(response);
        QCOMPARE(decoded.undo.has_value(), hasToken);
        if (!hasToken)
            return;
        QCOMPARE(json::encode(*decoded.undo), body);
        QVERIFY(json::decode<ReviewUndo>(body) == *decoded.undo);
    }

    void undoTokenCardIdByDisplayText()
    {
        const ReviewUndo token = json::decode<ReviewUndo>(R"({"cardId":42.0,"other":1})");
        QCOMPARE(token.payload.value(QStringLiteral("cardId")).displayString(), std::optional<QString>(QStringLiteral("42")));
        ReviewUndo changed = token;
        // The member other goes from the number 1 to the text "1". Tokens compare by JSON type as
        // well, so the two differ.
        changed.payload.insert(QStringLiteral("other"), JSONValue::fromString(QStringLiteral("1")));
        QVERIFY(!(changed == token));
    }

    void elapsedMilliseconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("milliseconds");
        // Values that are not finite give 0, even infinity, which is not capped like a long time.
        // Finite ones are held between 0 and 1800000 ms, which is 30 minutes.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("negative") << -5.0 << qint64(0);
        // 1.2345 s is 1234.5 ms; the fraction is dropped, not rounded, and 1.5 ms in the next row
        // becomes 1.
        QTest::newRow("truncated") << 1.2345 << qint64(1234);
        QTest::newRow("small") << 0.0015 << qint64(1);
        QTest::newRow("cap") << 1800.0 << qint64(1800000);
        QTest::newRow("above cap") << 5000.0 << qint64(1800000);
    }
    void elapsedMilliseconds()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, milliseconds);
        QCOMPARE(ReviewRequest::elapsedMilliseconds(seconds), milliseconds);
    }

    void reviewRequestWritesAllFive()
    {
        ReviewRequest request;
        request.cardId = QStringLiteral("c1");
        request.rating = 3;
        request.elapsedMs = ReviewRequest::elapsedMilliseconds(2.5);
        // Members never assigned are written as empty strings, not left out. The comparison is by
        // bytes, so member order counts too, and here it is not alphabetical, unlike in the undo
        // token.
        QCOMPARE(json::encode(request),
                 QByteArray(R"({"cardId":"c1","rating":3,"elapsedMs":2500,"reviewedAt":"","answerMode":""})"));
    }
};

QTEST_GUILESS_MAIN(QueueRecordsTest)
#include "tst_queue_records.moc"
