/*
 * Checks the JSON written for card requests, the strictness with which their responses are read,
 * and the link built for a mined video. Requests are filled step by step and compared with
 * expected JSON through writtenAs(), so a test can follow how each newly set member changes the
 * output. Responses are tested mostly by leaving out or mistyping a member and expecting a
 * DecodeError. The thread through all of it is the difference between absent, null and empty: what
 * is absent is normally left out, while empty text, false and zero are kept.
 */
#include "model/CardActionRecords.h"
#include "model/MiningContext.h"

#include "BuildConfig.h"

#include <QTest>

using namespace korvanel;

namespace {

// Whether `value` is written as the JSON `expected` (member order aside).
template<class T>
bool writtenAs(const T& value, const QByteArray& expected)
{
    // Both sides are parsed before comparing, so spacing and member order play no part. On a
    // mismatch the actual bytes are logged, because QVERIFY would print nothing but the
    // expression.
    const QByteArray written = json::encode(value);
    if (json::decode<JSONValue>(written) == json::decode<JSONValue>(expected))
        return true;
    qWarning("written: %s", written.constData());
    return false;
}

// Sets just the two required members, so the tests can see how the absent ones are written.
MiningContext clipboardContext()
{
    MiningContext context;
    context.kind = QStringLiteral("reading");
    context.snippet = QStringLiteral("猫が好き");
    return context;
}

} // namespace

class CardActionRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same context is written in two ways. Inside this request an absent sourceUrl or
    // sourceTitle becomes "", while absent image and audio are left out; encoded alone, all four
    // are left out.
    void addVocabularyNestsItsContext()
    {
        AddVocabularyRequest request;
        request.jp = QStringLiteral("猫");
        request.kana = QStringLiteral("ねこ");
        request.ru = QStringLiteral("кошка");
        QVERIFY(writtenAs(request, R"({"jp":"猫","kana":"ねこ","ru":"кошка"})"));

        request.deckId = QStringLiteral("d1");
        request.text = clipboardContext();
        QVERIFY(writtenAs(request, R"({"jp":"猫","kana":"ねこ","ru":"кошка","deckId":"d1",
            "text":{"kind":"reading","sourceUrl":"","sourceTitle":"","snippet":"猫が好き"}})"));

        request.text->sourceTitle = QStringLiteral("Буфер обмена");
        request.text->image = QStringLiteral("/api/media/1.png");
        // Empty but set, so audio appears as "" whereas the unset audio before it did not appear
        // at all.
        request.text->audio = QString();
        QVERIFY(writtenAs(request, R"({"jp":"猫","kana":"ねこ","ru":"кошка","deckId":"d1",
            "text":{"kind":"reading","sourceUrl":"","sourceTitle":"Буфер обмена","snippet":"猫が好き",
                    "image":"/api/media/1.png","audio":""}})"));

        // Encoded by itself, the context leaves absent members out.
        QVERIFY(writtenAs(clipboardContext(), R"({"kind":"reading","snippet":"猫が好き"})"));
    }

    void contextRoundTripsAndCompares()
    {
        const QByteArray json =
            R"({"kind":"manga","sourceUrl":"file:///a","snippet":"e\u0301","audio":"/api/media/a.mp3","x":1})";
        const MiningContext context = json::decode<MiningContext>(json);
        QCOMPARE(context.sourceUrl, std::optional<QString>(QStringLiteral("file:///a")));
        QVERIFY(!context.sourceTitle && !context.image);
        QVERIFY(context == json::decode<MiningContext>(json::encode(context)));
        MiningContext composed = context;
        // é as one character equals e plus the combining accent U+0301, so the contexts still
        // match after this change.
        composed.snippet = QStringLiteral("\u00e9");
        QVERIFY(context == composed);
        // An empty image is not the same as none, which makes the contexts unequal.
        composed.image = QString();
        QVERIFY(!(context == composed));
    }

    // Kind and snippet are required and null does not satisfy that. Optional members may be
    // missing, but with the wrong type they fail the context too.
    void contextNeedsKindAndSnippet_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no kind") << QByteArray(R"({"snippet":"s"})");
        QTest::newRow("no snippet") << QByteArray(R"({"kind":"k"})");
        QTest::newRow("null snippet") << QByteArray(R"({"kind":"k","snippet":null})");
        QTest::newRow("numeric image") << QByteArray(R"({"kind":"k","snippet":"s","image":1})");
    }
    void contextNeedsKindAndSnippet()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<MiningContext>(json));
    }

    // A link needs an id of exactly eleven characters from ASCII letters, digits, dash and
    // underscore. The start is cut to whole seconds: 90500 ms gives t=90 and 999 ms gives t=0.
    void videoLink_data()
    {
        QTest::addColumn<QString>("videoId");
        QTest::addColumn<QVariant>("startMs");
        QTest::addColumn<QString>("query"); // empty: no link
        QTest::newRow("eleven characters") << QStringLiteral("dQw4w9WgXcQ") << QVariant(qint64(90500))
                                           << QStringLiteral("v=dQw4w9WgXcQ&t=90");
        QTest::newRow("dash and underscore")
            << QStringLiteral("a-b_c-d_e-f") << QVariant(qint64(999)) << QStringLiteral("v=a-b_c-d_e-f&t=0");
        // A start before zero is written as 0, the same as no start.
        QTest::newRow("negative start") << QStringLiteral("dQw4w9WgXcQ") << QVariant(qint64(-5))
                                        << QStringLiteral("v=dQw4w9WgXcQ&t=0");
        QTest::newRow("no start") << QStringLiteral("dQw4w9WgXcQ") << QVariant() << QStringLiteral("v=dQw4w9WgXcQ&t=0");
        QTest::newRow("ten characters") << QStringLiteral("dQw4w9WgXc") << QVariant() << QString();
        QTest::newRow("twelve characters") << QStringLiteral("dQw4w9WgXcQQ") << QVariant() << QString();
        QTest::newRow("dot") << QStringLiteral("dQw4w9.gXcQ") << QVariant() << QString();
        // In Perl-style patterns a closing $ also matches before a final line break, so a pattern
        // anchored that way would wrongly accept this id.
        QTest::newRow("trailing line break") << QStringLiteral("dQw4w9WgXcQ\n") << QVariant() << QString();
        // The line break makes this eleven characters long, so a check of length alone would not
        // catch it.
        QTest::newRow("ten and a line break") << QStringLiteral("dQw4w9WgXc\n") << QVariant() << QString();
        // The full-width Q is a letter in Unicode, so a general letter test would accept it.
        QTest::newRow("full-width letter") << QStringLiteral("dQw4w9WgXcＱ") << QVariant() << QString();
        QTest::newRow("empty") << QString() << QVariant() << QString();
    }
    void videoLink()
    {
        QFETCH(QString, videoId);
        QFETCH(QVariant, startMs);
        QFETCH(QString, query);
        MiningVideoContext video;
        video.videoId = videoId;
        // Without a valid value startMs is left untouched, which is how the "no start" rows differ
        // from a start of 0.
        if (startMs.isValid())
            video.startMs = startMs.toLongLong();
        const std::optional<QUrl> url = video.url();
        QCOMPARE(url.has_value(), !query.isEmpty());
        if (url) {
            // The expected link is the configured watch address with its query replaced, so the
            // rows need to state no more than the query.
            QUrl expected(QString::fromUtf8(build::videoWatchURL));
            expected.setQuery(query);
            QCOMPARE(*url, expected);
            QCOMPARE(url->scheme(), QStringLiteral("https"));
        }
    }

    // Decodes the full answer once, then again with one top-level member removed at a time. A
    // member added to the JSON above is covered automatically.
    void bulkAddNeedsEveryMember()
    {
        const QByteArray full = R"({"ok":true,"added":2,"exists":1,"notFound":["x"],"skipped":[],"tooLong":[],"total":4,
            "elsewhere":[{"word":"猫","cardId":"c9"}]})";
        const BulkAddResponse response = json::decode<BulkAddResponse>(full);
        QCOMPARE(response.added, qint64(2));
        QCOMPARE(response.elsewhere.size(), 1);
        QCOMPARE(response.elsewhere.first().cardId, QStringLiteral("c9"));

        const JSONValue whole = json::decode<JSONValue>(full);
        for (const QString& key : whole.object()->keys()) {
            // A fresh copy per key, so that exactly one member is missing each time. The key is
            // the failure message, which tells which member was wrongly optional.
            JSONValue::Object without = *whole.object();
            without.remove(key);
            QVERIFY2(!decodes<BulkAddResponse>(json::encode(JSONValue::fromObject(without))), qPrintable(key));
        }
    }

    // Unset members are not written, but an empty note and a false suspended are, since they were
    // set.
    void cardActionWritesOnlyWhatIsSet()
    {
        CardActionRequest request;
        request.action = QStringLiteral("bury");
        request.cardId = QStringLiteral("c1");
        // Compared as bytes, unlike the update below, so this also fixes the member order and the
        // compact form.
        QCOMPARE(json::encode(request), QByteArray(R"({"action":"bury","cardId":"c1"})"));

        CardActionRequest update;
        update.action = QStringLiteral("update");
        update.cardId = QStringLiteral("c1");
        update.note = QString();
        update.suspended = false;
        update.cardIds = QList<QString>{QStringLiteral("a"), QStringLiteral("b")};
        QVERIFY(writtenAs(update, R"({"action":"update","cardId":"c1","note":"","suspended":false,"cardIds":["a","b"]})"));
    }

    // The url is required and another member does not stand in for it; ok must be a JSON boolean,
    // so 1 is not taken for true.
    void responsesDecodeStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("media store") << QByteArray(R"({"ok":true,"url":"/api/media/x.png"})") << true;
        QTest::newRow("media store without url") << QByteArray(R"({"ok":true,"name":"x"})") << false;
        QTest::newRow("media store 1 for ok") << QByteArray(R"({"ok":1,"url":"/api/media/x.png"})") << false;
    }
    void responsesDecodeStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The fetched bool hides the member template of the same name, and this-> reaches past it.
        QCOMPARE(this->decodes<MediaStoreResponse>(json), decodes);
    }

    // Zero is kept as a value, while a null buriedUntil and the missing members all read as
    // absent. A number sent as text is refused, not converted.
    void actionResponseKeepsAbsence()
    {
        const CardActionResponse response = json::decode<CardActionResponse>(R"({"ok":true,"moved":0,"buriedUntil":null})");
        QCOMPARE(response.moved, std::optional<qint64>(0));
        QVERIFY(!response.changed && !response.buriedUntil && !response.deleted);
        QVERIFY(!decodes<CardActionResponse>(R"({"ok":true,"changed":"3"})"));
        QVERIFY(!decodes<BasicActionResponse>(R"({"id":"x"})"));
    }

private:
    template<class T>
    static bool decodes(const QByteArray& json)
    {
        // Just DecodeError means "refused"; a different exception would leave the test as a
        // failure.
        try {
            json::decode<T>(json);
            return true;
        } catch (const json::DecodeError&) {
            return false;
        }
    }
};

QTEST_GUILESS_MAIN(CardActionRecordsTest)
#include "tst_card_action_records.moc"
