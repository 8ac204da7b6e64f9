/*
 * Checks how captured text is cleaned of white space, labelled by source, turned into a mining
 * context and compared. The tables hand whole CapturedText and optional MiningContext values from
 * the _data slots to the tests, which is why both types are registered with Qt's meta type system.
 * Normalizing matters twice: it is tested on its own, and the clipboard context takes its snippet
 * from the result. Equality works on the raw fields instead, so two captures with the same
 * normalized text can still differ.
 */
#include "model/CapturedText.h"

#include <QTest>

using namespace korvanel;

using Source = CapturedText::Source;

// Needed for using the types as test columns. The macro has to stand at global scope and before
// the first addColumn that uses the type, hence the full names.
Q_DECLARE_METATYPE(korvanel::CapturedText)
Q_DECLARE_METATYPE(std::optional<korvanel::MiningContext>)

class CapturedTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A run of white space of any mix becomes one plain space, and runs at either end vanish. Text
    // made of white space alone therefore ends up empty.
    void normalizesWhitespaceRuns_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks and breaks") << QStringLiteral(" \t\r\n \u2028 ") << QString();
        QTest::newRow("break and spaces between words") << QStringLiteral("  猫が\n   好き \n") << QStringLiteral("猫が 好き");
        QTest::newRow("no-break space") << QStringLiteral("日本\u00a0語") << QStringLiteral("日本 語");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000日本\u3000\u3000語\u3000") << QStringLiteral("日本 語");
        // The three characters \r\n\t collapse to a single space; U+0085 and the vertical tab
        // count as white space too.
        QTest::newRow("crlf and tabs") << QStringLiteral("a\r\n\tb\u0085c\u000bd") << QStringLiteral("a b c d");
        // U+200B is not white space in Unicode despite its name, so it must survive unchanged.
        QTest::newRow("zero width space is no white space") << QStringLiteral("a\u200bb") << QStringLiteral("a\u200bb");
        QTest::newRow("untouched inside") << QStringLiteral("「こんにちは」") << QStringLiteral("「こんにちは」");
    }

    void normalizesWhitespaceRuns()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const CapturedText captured{value, Source::manual, std::nullopt};
        QCOMPARE(captured.normalized(), expected);
        // Normalizing returns a new string and leaves the captured value as it was.
        QCOMPARE(captured.value, value);
    }

    // The raw values are the Russian labels themselves, so changing a label also changes what
    // fromRawValue() accepts. The order of allCases() is fixed here as well.
    void sourcesHaveTheirLabels()
    {
        QCOMPARE(allCases<Source>(),
                 (QList<Source>{Source::accessibility, Source::clipboard, Source::screenOCR, Source::manual}));
        QCOMPARE(rawValue(Source::accessibility), QStringLiteral("Выделение"));
        QCOMPARE(rawValue(Source::clipboard), QStringLiteral("Буфер обмена"));
        QCOMPARE(rawValue(Source::screenOCR), QStringLiteral("OCR экрана"));
        QCOMPARE(rawValue(Source::manual), QStringLiteral("Ввод вручную"));
        for (Source source : allCases<Source>())
            QCOMPARE(fromRawValue<Source>(rawValue(source)), source);
        // The enumerator's name is not a raw value, and matching is exact: the next line fails for
        // one trailing space.
        QCOMPARE(fromRawValue<Source>(u"clipboard"), std::nullopt);
        QCOMPARE(fromRawValue<Source>(u"Буфер обмена "), std::nullopt);
    }

    // Clipboard text alone yields a context. Its title falls back to the clipboard label when
    // absent, and its snippet is the normalized value.
    void givesContextOnlyForClipboardText_data()
    {
        QTest::addColumn<CapturedText>("captured");
        QTest::addColumn<std::optional<MiningContext>>("expected");
        // The members are filled by position, with title third and snippet fourth. Reordering
        // MiningContext would silently shift these strings.
        auto context = [](const QString& title, const QString& snippet) {
            return std::optional(
                MiningContext{QStringLiteral("reading"), std::nullopt, title, snippet, std::nullopt, std::nullopt});
        };
        const QString clipboardTitle = QStringLiteral("Буфер обмена");
        QTest::newRow("title absent") << CapturedText{QStringLiteral(" 猫が\n好き "), Source::clipboard, std::nullopt}
                                      << context(clipboardTitle, QStringLiteral("猫が 好き"));
        QTest::newRow("title kept") << CapturedText{QStringLiteral("猫"), Source::clipboard, QStringLiteral("Заметки")}
                                    << context(QStringLiteral("Заметки"), QStringLiteral("猫"));
        // An empty title is still a title, so the fallback label is not used.
        QTest::newRow("empty title kept") << CapturedText{QStringLiteral("猫"), Source::clipboard, QString()}
                                          << context(QString(), QStringLiteral("猫"));
        // Empty text does not suppress the context; it gives one with an empty snippet.
        QTest::newRow("empty value") << CapturedText{QString(), Source::clipboard, std::nullopt}
                                     << context(clipboardTitle, QString());
        QTest::newRow("selection") << CapturedText{QStringLiteral("猫"), Source::accessibility, QStringLiteral("Safari")}
                                   << std::optional<MiningContext>();
        QTest::newRow("screen OCR") << CapturedText{QStringLiteral("猫"), Source::screenOCR, std::nullopt}
                                    << std::optional<MiningContext>();
        QTest::newRow("manual") << CapturedText{QStringLiteral("猫"), Source::manual, std::nullopt}
                                << std::optional<MiningContext>();
    }

    void givesContextOnlyForClipboardText()
    {
        QFETCH(CapturedText, captured);
        QFETCH(std::optional<MiningContext>, expected);
        const std::optional<MiningContext> context = captured.clipboardContext();
        QVERIFY(context == expected);
        // Rows without a context end here, since the check below dereferences it.
        if (!context)
            return;
        // Sent as the context of the mined word: no absent member is written.
        QCOMPARE(json::decode<JSONValue>(json::encode(*context)).object()->keys(),
                 (QStringList{QStringLiteral("kind"), QStringLiteral("snippet"), QStringLiteral("sourceTitle")}));
    }

    // Value, source and title all take part in equality, and strings that Unicode treats as
    // canonically equivalent count as equal.
    void comparesAllFieldsUnderCanonicalEquivalence_data()
    {
        QTest::addColumn<CapturedText>("a");
        QTest::addColumn<CapturedText>("b");
        QTest::addColumn<bool>("equal");
        const CapturedText base{QStringLiteral("が"), Source::clipboard, QStringLiteral("Заметки")};
        QTest::newRow("same") << base << base << true;
        // か followed by the combining mark U+3099 is the decomposed spelling of が, so the two
        // values differ in code units but must compare equal.
        QTest::newRow("decomposed value") << base
                                          << CapturedText{QStringLiteral("か\u3099"), Source::clipboard,
                                                          QStringLiteral("Заметки")}
                                          << true;
        QTest::newRow("other title") << base << CapturedText{base.value, base.source, QStringLiteral("Книга")} << false;
        QTest::newRow("title absent") << base << CapturedText{base.value, base.source, std::nullopt} << false;
        // Absent and empty titles stay distinct, matching clipboardContext(), which replaces just
        // the absent one.
        QTest::newRow("empty title is not absent")
            << CapturedText{base.value, base.source, QString()} << CapturedText{base.value, base.source, std::nullopt} << false;
        QTest::newRow("other source") << base << CapturedText{base.value, Source::manual, base.sourceTitle} << false;
        // Both normalize to "a b", but comparison uses the value as captured, with one space
        // against two.
        QTest::newRow("same normalized, other value")
            << CapturedText{QStringLiteral("a b"), Source::manual, std::nullopt}
            << CapturedText{QStringLiteral("a  b"), Source::manual, std::nullopt} << false;
    }

    void comparesAllFieldsUnderCanonicalEquivalence()
    {
        QFETCH(CapturedText, a);
        QFETCH(CapturedText, b);
        QFETCH(bool, equal);
        // Compared both ways round, so an equality that treats its two sides differently is
        // caught.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }
};

QTEST_GUILESS_MAIN(CapturedTextTest)
#include "tst_captured_text.moc"
