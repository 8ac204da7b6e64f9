// The review screen's pure parts: the answer's lines and source labels, the
// link and media-address checks of the saved context, and the figures of
// the card and of today.

#include "base/SettingsStore.h"
#include "model/JSONCodec.h"
#include "model/KorvanelLocalization.h"
#include "review/ReviewAnswerView.h"
#include "review/ReviewFigures.h"
#include "review/SavedReviewContextView.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace korvanel;

// QTest keeps each table cell as a typed value and reads it back by its metatype, so the optionals
// used as columns below are declared to the metatype system. A cell streamed into a row and the
// type named in QFETCH must both match the column's type exactly.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class ReviewAnswerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot before sourceLine() and then calls that test once per row. Cells are
    // streamed in the order of the addColumn calls, so a new column needs a new cell in every row.
    void sourceLine_data()
    {
        QTest::addColumn<QString>("line");
        // The test tells the cases apart with isNull(), so a refused row must use QString() here;
        // an empty literal "" would mean that a split is expected.
        QTest::addColumn<QString>("source"); // null: no split
        QTest::addColumn<QString>("content");
        QTest::newRow("JMdict with language") << "JMdict (ru): кошка"
                                              << "JMdict (ru):"
                                              << "кошка";
        QTest::newRow("JMdict bare") << "JMdict: cat"
                                     << "JMdict:"
                                     << "cat";
        QTest::newRow("Kenrowa") << "Kenrowa: кот"
                                 << "Kenrowa:"
                                 << "кот";
        // The cut is made at the first colon only: "JMdict (en): a: b" gives "JMdict (en):" and
        // leaves "a: b" whole as the content.
        QTest::newRow("only the first colon") << "JMdict (en): a: b"
                                              << "JMdict (en):"
                                              << "a: b";
        // The head is trimmed before it is compared and the colon is put back after it, so "
        // Kenrowa  " becomes "Kenrowa:"; the content loses its outer spaces as well.
        QTest::newRow("head trimmed") << "  Kenrowa  :  x  "
                                      << "Kenrowa:"
                                      << "x";
        QTest::newRow("lower case") << "kenrowa: x" << QString() << QString();
        // The whole head has to match, so a longer word that merely begins with the label is no
        // source.
        QTest::newRow("Kenrowa with more") << "Kenrowa2: x" << QString() << QString();
        QTest::newRow("empty content") << "Kenrowa:" << QString() << QString();
        // Content is judged after trimming. A label with nothing but spaces behind it is not
        // split.
        QTest::newRow("blank content") << "JMdict (ru):   " << QString() << QString();
        QTest::newRow("full-width colon") << "Kenrowa： x" << QString() << QString();
        QTest::newRow("no colon") << "кошка" << QString() << QString();
        QTest::newRow("other label") << "Wiki: x" << QString() << QString();
    }
    void sourceLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, source);
        QFETCH(QString, content);
        const auto split = ReviewAnswerView::sourceLine(line);
        // The refused case is handled first because split may only be dereferenced once it is
        // known to hold a value.
        if (source.isNull()) {
            QVERIFY(!split);
        } else {
            QVERIFY(split);
            QCOMPARE(split->source, source);
            QCOMPARE(split->content, content);
        }
    }

    // Rows for cutting one stored answer into display lines. A cut falls on the white space before
    // a label, and that white space belongs to neither line.
    void lines_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("sense, JMdict, Kenrowa")
            << "кошка JMdict (ru): кот Kenrowa: котёнок"
            << QStringList{QStringLiteral("кошка"), QStringLiteral("JMdict (ru): кот"), QStringLiteral("Kenrowa: котёнок")};
        // The whole run "\n\t" is swallowed by the cut, so no empty line appears between the two
        // parts.
        QTest::newRow("line breaks count as white space")
            << "кошка\n\tJMdict (en): cat" << QStringList{QStringLiteral("кошка"), QStringLiteral("JMdict (en): cat")};
        // The rule is stricter here than in sourceLine(), which accepts a bare "JMdict:". In the
        // middle of a text only the form with parentheses starts a new line.
        QTest::newRow("JMdict without parentheses stays")
            << "кошка JMdict: cat" << QStringList{QStringLiteral("кошка JMdict: cat")};
        QTest::newRow("a label glued to a word stays") << "кошкаKenrowa: x" << QStringList{QStringLiteral("кошкаKenrowa: x")};
        // A label at the very start must not produce an empty line in front of it.
        QTest::newRow("label at the start") << "Kenrowa: x" << QStringList{QStringLiteral("Kenrowa: x")};
        QTest::newRow("ideographic space before a label")
            << QStringLiteral("猫\u3000Kenrowa: x") << QStringList{QStringLiteral("猫"), QStringLiteral("Kenrowa: x")};
        QTest::newRow("ruby kept") << "{猫|ねこ} JMdict (ru): кот"
                                   << QStringList{QStringLiteral("{猫|ねこ}"), QStringLiteral("JMdict (ru): кот")};
    }
    void lines()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, lines);
        QCOMPARE(ReviewAnswerView::lines(value), lines);
    }

    void sourceURL_data()
    {
        // An optional column keeps an absent source distinct from one that is present but empty.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << std::optional<QString>(QStringLiteral("https://example.com/a")) << true;
        // URL schemes are case-insensitive, so capitals must not turn a valid link into plain
        // text.
        QTest::newRow("HTTPS in capitals") << std::optional<QString>(QStringLiteral("HTTPS://example.com/a")) << true;
        QTest::newRow("http") << std::optional<QString>(QStringLiteral("http://example.com/a")) << false;
        QTest::newRow("no URL") << std::optional<QString>(QStringLiteral("Буфер обмена")) << false;
        QTest::newRow("javascript") << std::optional<QString>(QStringLiteral("javascript:alert(1)")) << false;
        QTest::newRow("file") << std::optional<QString>(QStringLiteral("file:///etc/passwd")) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }
    void sourceURL()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, link);
        // Only the decision is compared, link or no link; the address inside the result is not
        // checked here.
        QCOMPARE(SavedReviewContextView::sourceURL(text).has_value(), link);
    }

    // Rows for resolving a media address against the service's base address. An accepted address
    // has the base's scheme, host and port and a path with a name below /api/media/.
    void mediaURL_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("accepted"); // empty: refused
        const QString product = QStringLiteral("https://korvanel.example");
        const QString standIn = QStringLiteral("https://127.0.0.1:4433");
        // Wraps the literal in the column's exact type. Streaming a bare literal would store a
        // QString, which does not match the optional column.
        const auto some = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("leading slash") << product << some("/api/media/a.jpg") << "https://korvanel.example/api/media/a.jpg";
        QTest::newRow("leading slash with the base's port")
            << standIn << some("/api/media/a.mp3") << "https://127.0.0.1:4433/api/media/a.mp3";
        QTest::newRow("full address") << product << some("https://korvanel.example/api/media/a.jpg")
                                      << "https://korvanel.example/api/media/a.jpg";
        // The accepted address comes back with its scheme in lower case, as QUrl normalises it.
        QTest::newRow("scheme in capitals") << product << some("HTTPS://korvanel.example/api/media/a.jpg")
                                            << "https://korvanel.example/api/media/a.jpg";
        QTest::newRow("other host") << product << some("https://evil.example/api/media/a.jpg") << QString();
        QTest::newRow("other port") << product << some("https://korvanel.example:8443/api/media/a.jpg") << QString();
        // Without a port, https means 443, which differs from the base's 4433 although the host is
        // the same.
        QTest::newRow("stand-in without its port") << standIn << some("https://127.0.0.1/api/media/a.jpg") << QString();
        QTest::newRow("outside the media path") << product << some("/api/v1/me") << QString();
        QTest::newRow("prefix without a name") << product << some("/api/media/") << QString();
        // The text begins with the media prefix, yet the dots resolve to /api/v1/me. Comparing the
        // prefix of the raw text alone would let this row through.
        QTest::newRow("dot segments") << product << some("/api/media/../v1/me") << QString();
        // %2e is an encoded dot, so this is the same path as in the row above without a literal
        // ".." in the text.
        QTest::newRow("encoded dot segments") << product << some("/api/media/%2e%2e/v1/me") << QString();
        // Decoding %2f turns the last segment into "../v1/me", which again leads out of the media
        // path.
        QTest::newRow("encoded slash") << product << some("/api/media/..%2fv1%2fme") << QString();
        QTest::newRow("http") << product << some("http://korvanel.example/api/media/a.jpg") << QString();
        QTest::newRow("relative without slash") << product << some("api/media/a.jpg") << QString();
        // Two leading slashes introduce a host, not a path, so a test for a leading slash alone is
        // not enough to treat the text as local.
        QTest::newRow("protocol-relative host") << product << some("//evil.example/api/media/a.jpg") << QString();
        QTest::newRow("empty") << product << some("") << QString();
        QTest::newRow("absent") << product << std::optional<QString>() << QString();
    }
    void mediaURL()
    {
        QFETCH(QString, base);
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, accepted);
        const std::optional<QUrl> url = SavedReviewContextView::mediaURL(text, QUrl(base));
        QCOMPARE(url ? url->toString() : QString(), accepted);
    }

    void frontAndReading_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("furigana");
        QTest::newRow("jp and kana") << QByteArray("{\"jp\":\"今日\",\"kana\":\"きょう\"}") << "今日"
                                     << "きょう"
                                     << "{今日|きょう}";
        // A reading equal to the front adds nothing, so the text stays plain instead of becoming
        // "{ねこ|ねこ}".
        QTest::newRow("kana equals jp") << QByteArray("{\"jp\":\"ねこ\",\"kana\":\"ねこ\"}") << "ねこ"
                                        << "ねこ"
                                        << "ねこ";
        // A front that already carries ruby markup is passed on as it is; wrapping it again would
        // nest the braces.
        QTest::newRow("markup kept") << QByteArray("{\"jp\":\"{猫|ねこ}\",\"kana\":\"ねこ\"}") << "{猫|ねこ}"
                                     << "ねこ"
                                     << "{猫|ねこ}";
        QTest::newRow("front and reading") << QByteArray("{\"front\":\"猫\",\"reading\":\"ねこ\"}") << "猫"
                                           << "ねこ"
                                           << "{猫|ねこ}";
        // Presence decides, not content: an empty jp still hides front, and the placeholder title
        // is not used either.
        QTest::newRow("present empty jp wins") << QByteArray("{\"jp\":\"\",\"front\":\"猫\"}") << ""
                                               << ""
                                               << "";
        QTest::newRow("present empty kana wins") << QByteArray("{\"jp\":\"今日\",\"kana\":\"\",\"reading\":\"きょう\"}") << "今日"
                                                 << ""
                                                 << "今日";
        QTest::newRow("nothing") << QByteArray("{}") << "Карточка"
                                 << ""
                                 << "Карточка";
    }
    void frontAndReading()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, front);
        QFETCH(QString, reading);
        QFETCH(QString, furigana);
        // Decoding from JSON, rather than filling in fields, lets the rows tell a missing key from
        // an empty string.
        const QueueItem decoded = json::decode<QueueItem>(item);
        QCOMPARE(ReviewFigures::frontText(decoded), front);
        QCOMPARE(ReviewFigures::readingText(decoded), reading);
        QCOMPARE(ReviewFigures::furiganaValue(front, reading), furigana);
    }

    void separateReading()
    {
        const auto mode = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        // A separate reading needs both the exact mode "hidden", matched with its case, and a
        // reading that is not empty.
        QVERIFY(ReviewFigures::showsSeparateReading(mode("hidden"), QStringLiteral("ねこ")));
        QVERIFY(!ReviewFigures::showsSeparateReading(mode("hidden"), QString()));
        QVERIFY(!ReviewFigures::showsSeparateReading(mode("above"), QStringLiteral("ねこ")));
        QVERIFY(!ReviewFigures::showsSeparateReading(mode("Hidden"), QStringLiteral("ねこ")));
        QVERIFY(!ReviewFigures::showsSeparateReading(std::nullopt, QStringLiteral("ねこ")));
    }

    void summary_data()
    {
        QTest::addColumn<std::optional<qint64>>("cards");
        QTest::addColumn<std::optional<double>>("minutes");
        QTest::addColumn<QString>("summary"); // null: hidden
        QTest::newRow("7.5 rounds up") << std::optional<qint64>(12) << std::optional<double>(7.5) << "12 сегодня · 8 мин";
        // This row fixes the rounding of halves: rounding to the even neighbour would give 2 here,
        // while 7.5 gives 8 under both rules.
        QTest::newRow("2.5 rounds away from zero")
            << std::optional<qint64>(3) << std::optional<double>(2.5) << "3 сегодня · 3 мин";
        // Minutes are tested against zero before rounding. 0.4 is above zero and is shown as "0
        // мин", while an exact 0 drops the minutes part.
        QTest::newRow("0.4 gives 0 min") << std::optional<qint64>(12) << std::optional<double>(0.4) << "12 сегодня · 0 мин";
        QTest::newRow("no minutes") << std::optional<qint64>(12) << std::optional<double>() << "12 сегодня";
        QTest::newRow("zero minutes") << std::optional<qint64>(12) << std::optional<double>(0) << "12 сегодня";
        // 1e30 does not fit a 64-bit integer, so the minutes are left out and the card count still
        // shows.
        QTest::newRow("huge minutes") << std::optional<qint64>(1) << std::optional<double>(1e30) << "1 сегодня";
        QTest::newRow("no cards") << std::optional<qint64>() << std::optional<double>(5) << QString();
        QTest::newRow("zero cards") << std::optional<qint64>(0) << std::optional<double>(5) << QString();
    }
    void summary()
    {
        QFETCH(std::optional<qint64>, cards);
        QFETCH(std::optional<double>, minutes);
        QFETCH(QString, summary);
        StatsTodayResponse today;
        today.cards = cards;
        today.minutes = minutes;
        const std::optional<QString> shown = ReviewFigures::todaySessionSummary(today);
        QCOMPARE(shown.value_or(QString()), summary);
        // value_or() makes a hidden summary look like an empty one, so presence is compared
        // separately.
        QCOMPARE(shown.has_value(), !summary.isNull());
        QVERIFY(!ReviewFigures::todaySessionSummary(std::nullopt));
    }

    void blocks()
    {
        // The example's Japanese text is only a space and a line break, which hides the block even
        // though a translation exists. The context's translation is a single space and still
        // counts as present.
        QueueItem item = json::decode<QueueItem>(
            "{\"kind\":\"anki\",\"exampleJp\":\" \\n\",\"exampleRu\":\"x\",\"context\":{\"jp\":\"文\",\"ru\":\" \"}}");
        QVERIFY(!ReviewFigures::showsAudioButton(item));
        QVERIFY(!ReviewFigures::showsExample(item));
        QVERIFY(ReviewFigures::showsContext(item));
        QVERIFY(ReviewFigures::showsContextTranslation(item)); // untrimmed
        item.kind = QStringLiteral("vocab");
        QVERIFY(ReviewFigures::showsAudioButton(item));
        // A card without a kind gets the audio button as well; of the kinds tried here only "anki"
        // goes without it.
        item.kind.reset();
        QVERIFY(ReviewFigures::showsAudioButton(item));
        // A present but empty ru wins over back, the same rule as for jp and front.
        QCOMPARE(ReviewFigures::answerText(json::decode<QueueItem>("{\"ru\":\"\",\"back\":\"b\"}")), QString());
        QCOMPARE(ReviewFigures::answerText(json::decode<QueueItem>("{\"back\":\"b\"}")), QStringLiteral("b"));
    }

    void mainArea()
    {
        using A = ReviewFigures::MainArea;
        // The flags are ranked: the first one outweighs the others, the second outweighs the
        // third, and the empty area appears only when all three are false.
        QCOMPARE(ReviewFigures::mainArea(true, true, true), A::card);
        QCOMPARE(ReviewFigures::mainArea(false, true, true), A::loading);
        QCOMPARE(ReviewFigures::mainArea(false, false, true), A::blank);
        QCOMPARE(ReviewFigures::mainArea(false, false, false), A::empty);
    }

    void formatted()
    {
        QCOMPARE(ReviewFigures::formatted(QStringLiteral("%lld / %lld"), {1, 2}), QStringLiteral("1 / 2"));
        // Values fill the placeholders from left to right, and a placeholder without a value stays
        // in the text as written.
        QCOMPARE(ReviewFigures::formatted(QStringLiteral("%lld and %lld"), {1}), QStringLiteral("1 and %lld"));
    }
};

// The test class is declared in this source file, so its moc output has to be included after the
// class for the meta-object code to be compiled.
QTEST_MAIN(ReviewAnswerTest)
#include "tst_review_answer.moc"
