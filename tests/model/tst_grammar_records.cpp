/*
 * Runs the grammar and translation records through JSON decoding and encoding, and checks the ids,
 * exercises and verdict texts derived from them. Most tests are table-driven: a _data function
 * fills the rows and the function of the same name runs once per row. A single settings store in a
 * temporary directory lives from initTestCase to cleanupTestCase. The localization code reads it
 * through a raw pointer, so the verdict test can switch languages simply by writing to the store.
 */
#include "base/SettingsStore.h"
#include "model/GrammarRecords.h"
#include "model/KorvanelLocalization.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace korvanel;

namespace {

// Whether `value` is written as the JSON `expected` (member order aside).
template<class T>
bool writtenAs(const T& value, const QByteArray& expected)
{
    // Both sides are parsed into JSONValue before comparing, so spacing does not matter either. On
    // a mismatch the written bytes are logged, since the caller's QVERIFY would report only false.
    const QByteArray written = json::encode(value);
    if (json::decode<JSONValue>(written) == json::decode<JSONValue>(expected))
        return true;
    qWarning("written: %s", written.constData());
    return false;
}

using Decoder = std::function<void(const QByteArray&)>;

// Gives every record type the same signature, so decoders for different types fit in one test
// column. The decoded value is dropped; only whether decoding throws matters.
template<class T>
Decoder decoderOf()
{
    return [](const QByteArray& bytes) { json::decode<T>(bytes); };
}

} // namespace

// Qt needs this to carry a Decoder through addColumn and QFETCH. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Decoder)

class GrammarRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, the function returns before the store exists, and Qt Test skips the test
        // functions.
        QVERIFY(directory.isValid());
        store = std::make_unique<SettingsStore>(directory.filePath(QStringLiteral("settings.json")));
        // Only the raw pointer is handed over; this class keeps ownership and must keep the store
        // alive until the pointer is cleared.
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanupTestCase()
    {
        // The pointer is cleared before the store is destroyed, so the localization code is not
        // left with a dangling one.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
    }

    void identifiesPointsAndExamples_data()
    {
        QTest::addColumn<QString>("jp");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("id");
        // The id is jp, a dash and the answer. The dash stays when there is no answer, and the <g>
        // marks stay in the text.
        QTest::newRow("no answer") << QStringLiteral("食べ<g>ながら</g>話す") << std::optional<QString>()
                                   << QStringLiteral("食べ<g>ながら</g>話す-");
        // An empty answer gives the same form of id as an absent one.
        QTest::newRow("empty answer") << QStringLiteral("X") << std::optional<QString>(QString()) << QStringLiteral("X-");
        QTest::newRow("answer") << QStringLiteral("X") << std::optional<QString>(QStringLiteral("ながら"))
                                << QStringLiteral("X-ながら");
        QTest::newRow("dash inside") << QStringLiteral("a-b") << std::optional<QString>(QStringLiteral("c"))
                                     << QStringLiteral("a-b-c");
    }

    void identifiesPointsAndExamples()
    {
        QFETCH(QString, jp);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, id);
        // The id must be the same with and without a translation. The extra parentheses keep the
        // macro from splitting its arguments at the commas inside the braces.
        QCOMPARE((GrammarExample{jp, QStringLiteral("перевод"), answer}.id()), id);
        QCOMPARE((GrammarExample{jp, std::nullopt, answer}.id()), id);

        const auto point = json::decode<GrammarPoint>(R"({"slug":"nagara","title":"〜ながら","level":"N4"})");
        QCOMPARE(point.id(), QStringLiteral("nagara"));
    }

    void makesPracticeExercises_data()
    {
        QTest::addColumn<QString>("jp");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("exercise");
        const std::optional<QString> none;
        // The answer only decides whether there is an exercise. Its text is not compared with the
        // marked part: the rows below mark "a" and "c" and still get blanks.
        const std::optional<QString> answer = QStringLiteral("ながら");
        QTest::newRow("one part") << QStringLiteral("音楽を聞き<g>ながら</g>勉強する") << answer
                                  << std::optional<QString>(QStringLiteral("音楽を聞き＿＿＿勉強する"));
        // A longest match would run from the first <g> to the last </g> and leave a single blank,
        // losing the "b" between them.
        QTest::newRow("two parts, shortest match")
            << QStringLiteral("<g>a</g>b<g>c</g>") << answer << std::optional<QString>(QStringLiteral("＿＿＿b＿＿＿"));
        QTest::newRow("empty part") << QStringLiteral("x<g></g>y") << answer
                                    << std::optional<QString>(QStringLiteral("x＿＿＿y"));
        // The answer occurs in this sentence, but without marks there is nothing to blank out, so
        // no exercise results.
        QTest::newRow("nothing marked") << QStringLiteral("音楽を聞きながら") << answer << none;
        QTest::newRow("unclosed") << QStringLiteral("音楽を<g>聞き") << answer << none;
        QTest::newRow("not across a line break") << QStringLiteral("<g>a\nb</g>") << answer << none;
        QTest::newRow("no answer") << QStringLiteral("<g>a</g>") << none << none;
        // An empty answer counts as no answer here, even though the sentence has a marked part.
        QTest::newRow("empty answer") << QStringLiteral("<g>a</g>") << std::optional<QString>(QString()) << none;
    }

    void makesPracticeExercises()
    {
        QFETCH(QString, jp);
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, exercise);
        QCOMPARE((GrammarExample{jp, std::nullopt, answer}.exercise()), exercise);
    }

    void decodesDetailInServiceOrder()
    {
        // The unknown member "extra" must be ignored and the empty structure entry kept. The
        // examples are deliberately out of alphabetical order, so sorting them would fail the
        // checks below.
        const auto detail = json::decode<GrammarDetailResponse>(R"({
            "point": {"slug": "nagara", "title": "〜ながら", "structure": ["Vます + ながら", ""], "extra": 1},
            "examples": [
                {"jp": "<g>b</g>", "answer": null},
                {"jp": "<g>a</g>", "ru": "а", "answer": "a"}
            ]})");
        QCOMPARE(detail.point.slug, QStringLiteral("nagara"));
        QCOMPARE(detail.point.explanationMd, std::nullopt);
        QCOMPARE(detail.point.structure, (std::optional<QStringList>(QStringList{QStringLiteral("Vます + ながら"), QString()})));
        QCOMPARE(detail.examples.size(), 2);
        // An explicit null reads the same as an absent member, such as explanationMd above.
        QCOMPARE(detail.examples[0].answer, std::nullopt);
        QCOMPARE(detail.examples[1].id(), QStringLiteral("<g>a</g>-a"));

        const auto lookup = json::decode<GrammarLookupResponse>(
            R"({"points":[{"slug":"b","title":"B"},{"slug":"a","title":"A","meaningRu":"а"}]})");
        // An absent total stays absent; it is not filled in from the two points.
        QCOMPARE(lookup.total, std::nullopt);
        QCOMPARE(lookup.points.size(), 2);
        QCOMPARE(lookup.points[0].id(), QStringLiteral("b"));
        QCOMPARE(lookup.points[1].meaningRu, std::optional<QString>(QStringLiteral("а")));
    }

    void refusesIncompleteAnswers_data()
    {
        QTest::addColumn<Decoder>("decode");
        QTest::addColumn<QByteArray>("json");
        // The first point is complete, so this shows that one bad list element fails the whole
        // answer.
        QTest::newRow("point without title")
            << decoderOf<GrammarLookupResponse>() << QByteArray(R"({"points":[{"slug":"a","title":"A"},{"slug":"b"}]})");
        QTest::newRow("point without slug") << decoderOf<GrammarPoint>() << QByteArray(R"({"title":"A"})");
        QTest::newRow("lookup without points") << decoderOf<GrammarLookupResponse>() << QByteArray(R"({"total":0})");
        // Text holding digits is not converted to a number.
        QTest::newRow("total as text") << decoderOf<GrammarLookupResponse>() << QByteArray(R"({"total":"3","points":[]})");
        QTest::newRow("example without jp") << decoderOf<GrammarDetailResponse>()
                                            << QByteArray(R"({"point":{"slug":"a","title":"A"},"examples":[{"answer":"x"}]})");
        QTest::newRow("detail without examples")
            << decoderOf<GrammarDetailResponse>() << QByteArray(R"({"point":{"slug":"a","title":"A"}})");
        QTest::newRow("detail with null point")
            << decoderOf<GrammarDetailResponse>() << QByteArray(R"({"point":null,"examples":[]})");
        QTest::newRow("structure with a number")
            << decoderOf<GrammarDetail>() << QByteArray(R"({"slug":"a","title":"A","structure":["x",1]})");
        QTest::newRow("check without ok") << decoderOf<GrammarCheckResponse>() << QByteArray(R"({"correct":true})");
        // A number does not pass for a boolean, not even 1.
        QTest::newRow("check ok as 1") << decoderOf<GrammarCheckResponse>() << QByteArray(R"({"ok":1})");
        QTest::newRow("translation without ok") << decoderOf<TranslateResponse>() << QByteArray(R"({"text":"cat"})");
        // A null is refused for a required member, whereas the optional "cached" accepts it in
        // decodesTranslation.
        QTest::newRow("translation with null text") << decoderOf<TranslateResponse>() << QByteArray(R"({"ok":true,"text":null})");
    }

    void refusesIncompleteAnswers()
    {
        QFETCH(Decoder, decode);
        QFETCH(QByteArray, json);
        // Passes only when DecodeError is thrown; a normal return or another exception type fails
        // the row.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, decode(json));
    }

    void showsTheVerdict_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("verdict");
        // Only a true "correct" gives the positive verdict; absent, false and null all ask for
        // another try. The message in the next row does not replace the verdict text.
        QTest::newRow("only ok") << QByteArray(R"({"ok":true})") << QStringLiteral("Попробуйте ещё раз");
        QTest::newRow("correct") << QByteArray(R"({"ok":true,"correct":true,"message":"Отлично"})") << QStringLiteral("Верно");
        QTest::newRow("wrong") << QByteArray(R"({"ok":true,"correct":false})") << QStringLiteral("Попробуйте ещё раз");
        QTest::newRow("null correct") << QByteArray(R"({"ok":false,"correct":null})") << QStringLiteral("Попробуйте ещё раз");
    }

    void showsTheVerdict()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, verdict);
        const auto response = json::decode<GrammarCheckResponse>(json);
        // The language is changed after decoding and the same response is asked twice, so
        // verdictText must look the language up at each call.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        QCOMPARE(response.verdictText(), verdict);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // The Russian text serves as the lookup key for the translation. The check after it
        // catches a lookup that merely returns its key, which this comparison alone would accept.
        QCOMPARE(response.verdictText(), KorvanelLocalization::text(verdict));
        QVERIFY(response.verdictText() != verdict);
    }

    void checkRequestWritesOnlyPresentMembers()
    {
        GrammarCheckRequest request{QStringLiteral("ながら"), QStringLiteral("ながら"), std::nullopt, std::nullopt};
        QVERIFY(writtenAs(request, R"({"input":"ながら","answer":"ながら"})"));
        // A null QString is still a present text and is written as "", and an empty list as [].
        // Only std::nullopt leaves a member out.
        request.input = QString();
        request.alternatives = QStringList{};
        QVERIFY(writtenAs(request, R"({"input":"","answer":"ながら","alternatives":[]})"));
        request.alternatives = QStringList{QStringLiteral("つつ")};
        request.pointSlug = QStringLiteral("nagara");
        QVERIFY(writtenAs(request, R"({"input":"","answer":"ながら","alternatives":["つつ"],"pointSlug":"nagara"})"));
    }

    void decodesTranslation()
    {
        const auto cachedNull = json::decode<TranslateResponse>(R"({"ok":true,"text":"cat","cached":null})");
        QVERIFY(cachedNull.ok);
        QCOMPARE(cachedNull.text, QStringLiteral("cat"));
        QCOMPARE(cachedNull.cached, std::nullopt);
        // A refusal is an ordinary result: "ok" false with an empty text decodes without an
        // exception.
        const auto refused = json::decode<TranslateResponse>(R"({"ok":false,"text":"","cached":true})");
        QVERIFY(!refused.ok);
        QCOMPARE(refused.cached, std::optional<bool>(true));
    }

private:
    // Declared before the store so that it is destroyed after it, because the store's file lies in
    // this directory.
    QTemporaryDir directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_GUILESS_MAIN(GrammarRecordsTest)
#include "tst_grammar_records.moc"
