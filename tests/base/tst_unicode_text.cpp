/*
 * Checks the text helpers where UTF-16 code units, code points and characters as a reader sees
 * them differ: counting and cutting by grapheme cluster, canonical comparison, trimming and
 * ordering. Tables feed most cases, and one loop compares the whitespace test with ICU for the
 * entire code point range. Trimming gets the most rows, since it must cut whitespace at the ends
 * and leave every other code unit as it was, even in malformed text.
 */
#include "base/UnicodeText.h"

#include <QTest>

#include <unicode/uchar.h>

using namespace korvanel;
using namespace Qt::StringLiterals;

class UnicodeTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsUserPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("firstTwo");
        QTest::newRow("empty") << QString() << qsizetype(0) << QString();
        QTest::newRow("ascii") << QStringLiteral("abc") << qsizetype(3) << QStringLiteral("ab");
        // The letter and its accent are two code units but one cluster, so the three units count
        // as 2 and the prefix of two is the whole text.
        QTest::newRow("combining mark") << QStringLiteral("e\u0301x") << qsizetype(2) << QStringLiteral("e\u0301x");
        // A family emoji joined by ZWJ and a flag: two clusters (Qt 6.4's boundary finder says three).
        QTest::newRow("emoji sequences") << QStringLiteral("👨‍👩‍👧🇯🇵") << qsizetype(2)
                                         << QStringLiteral("👨‍👩‍👧🇯🇵");
        // The first kanji is a surrogate pair: four code units make three characters, and the
        // prefix of two is three units long.
        QTest::newRow("supplementary kanji") << QStringLiteral("𠮷野家") << qsizetype(3) << QStringLiteral("𠮷野");
        QTest::newRow("crlf is one") << QStringLiteral("\r\nz") << qsizetype(2) << QStringLiteral("\r\nz");
    }

    void countsUserPerceivedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(QString, firstTwo);
        QCOMPARE(text::graphemeCount(text), count);
        QCOMPARE(text::graphemePrefix(text, 2), firstTwo);
        const QStringList clusters = text::graphemes(text);
        QCOMPARE(clusters.size(), count);
        // Joining the clusters must give back the text, so none is lost, repeated or normalized on
        // the way.
        QCOMPARE(clusters.join(QString()), text);
        // The empty row has no clusters to index.
        if (count >= 2)
            QCOMPARE(clusters[0] + clusters[1], firstTwo);
    }

    void comparesUnderCanonicalEquivalence()
    {
        QVERIFY(text::canonicallyEqual(QStringLiteral("\u00e9"), QStringLiteral("e\u0301")));
        QVERIFY(text::canonicallyEqual(QStringLiteral("が"), QStringLiteral("か\u3099")));
        // Halfwidth and ordinary katakana are only compatibility equivalents. They would become
        // equal under NFKC, which is therefore not what the comparison may use.
        QVERIFY(!text::canonicallyEqual(QStringLiteral("ｶ"), QStringLiteral("カ")));
        QCOMPARE(text::nfc(QStringLiteral("e\u0301")), QStringLiteral("\u00e9"));
    }

    void trimsPlatformWhitespace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and breaks") << QStringLiteral(" \t\r\n tok en \n") << QStringLiteral("tok en");
        QTest::newRow("ideographic and nbsp") << QStringLiteral("\u3000\u00a0tok\u2028\u2029\u0085") << QStringLiteral("tok");
        // Despite its name, U+200B does not have the White_Space property, so it counts as
        // content.
        QTest::newRow("zero width space kept") << QStringLiteral("\u200btok") << QStringLiteral("\u200btok");
        QTest::newRow("all blank") << QStringLiteral(" \u3000 ") << QString();
        QTest::newRow("blank at the end only") << QStringLiteral("tok\u3000") << QStringLiteral("tok");
        QTest::newRow("blank at the start only") << QStringLiteral("\ntok") << QStringLiteral("tok");
        QTest::newRow("nothing to cut") << QStringLiteral("t o k") << QStringLiteral("t o k");
        QTest::newRow("a character beyond the basic plane at the end")
            << QStringLiteral("tok\U0001F600") << QStringLiteral("tok\U0001F600");
        // What is not trimmed stays exactly: no conversion drops a byte order
        // mark or mends a lone surrogate.
        const QChar high(char16_t(0xD800));
        const QChar low(char16_t(0xDC00));
        QTest::newRow("byte order mark after a space") << QStringLiteral(" \uFEFFa") << QStringLiteral("\uFEFFa");
        QTest::newRow("byte order mark alone after a space") << QStringLiteral(" \uFEFF") << QStringLiteral("\uFEFF");
        QTest::newRow("byte order marks at both ends and inside")
            << QStringLiteral("\uFEFF a\uFEFFb \uFEFF") << QStringLiteral("\uFEFF a\uFEFFb \uFEFF");
        QTest::newRow("byte order marks inside blanks") << QStringLiteral("\t\uFEFFa\uFEFF\n") << QStringLiteral("\uFEFFa\uFEFF");
        QTest::newRow("lone high surrogate at the end") << (u" a"_s + high + u" "_s) << (u"a"_s + high);
        QTest::newRow("lone low surrogate at the start") << (u"\u3000"_s + low + u"a\n"_s) << (low + u"a"_s);
        QTest::newRow("lone surrogates alone") << (u" "_s + low + high + u" "_s) << (QString(low) + high);
        // Low before high is not a valid pair, so both halves are lone and a pass through UTF-8
        // would replace them.
        QTest::newRow("reversed pair inside") << (u" a"_s + low + high + u"b "_s) << (u"a"_s + low + high + u"b"_s);
        QTest::newRow("pair beyond the basic plane at both ends")
            << QStringLiteral(" \U0001F600a\U0001F600 ") << QStringLiteral("\U0001F600a\U0001F600");
        QTest::newRow("nbsp inside stays") << QStringLiteral("\u00a0a\u00a0b\u00a0") << QStringLiteral("a\u00a0b");
        QTest::newRow("format characters stay")
            << QStringLiteral(" \u200b\u200c\u200d\u2060\u180e ") << QStringLiteral("\u200b\u200c\u200d\u2060\u180e");
    }

    void trimsPlatformWhitespace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString result = text::trimmed(text);
        QCOMPARE(result, expected);
        // The result must be an unbroken slice of the input. An empty result passes too, as every
        // string contains the empty one.
        QVERIFY(text.contains(result));
    }

    // Every character of Unicode's White_Space property is cut at either end
    // and kept inside; no other character is cut.
    void trimsEveryWhiteSpaceCharacter()
    {
        QList<char32_t> whiteSpace;
        // The range includes the surrogates U+D800 to U+DFFF, so the function must accept values
        // that are not characters by themselves.
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE))
                whiteSpace.append(c);
            QCOMPARE(text::isWhitespaceOrNewline(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE)));
        }
        // Pins the size of the set, so the loop below cannot pass on an empty or shortened list.
        QCOMPARE(whiteSpace.size(), 25);
        for (const char32_t c : whiteSpace) {
            const QString blank = QString::fromUcs4(&c, 1);
            // For a space, " a b " must become "a b": the outer two are cut and the middle one
            // stays.
            QCOMPARE(text::trimmed(blank + u"a"_s + blank + u"b"_s + blank), u"a"_s + blank + u"b"_s);
        }
    }

    void returnsAnUntouchedTextItself()
    {
        const QString text = QStringLiteral("\uFEFFtok en\uFEFF");
        // Equal data pointers prove that the shared buffer is handed back without a copy. The byte
        // order marks at the ends are not blanks, so there is nothing to cut.
        QCOMPARE(text::trimmed(text).constData(), text.constData());
        const QString blank;
        QVERIFY(text::trimmed(blank).isEmpty());
    }

    void ordersByCodePoint()
    {
        // U+FF21 (Ａ) is below U+1F600 as a code point, above it as UTF-16 units.
        const QString fullwidth = QStringLiteral("\uff21");
        const QString emoji = QStringLiteral("😀");
        // The emoji starts with the unit 0xD83D, which is below 0xFF21, so a plain comparison by
        // unit would give the opposite answer.
        QVERIFY(text::codePointLess(fullwidth, emoji));
        QVERIFY(!text::codePointLess(emoji, fullwidth));
        QVERIFY(text::codePointLess(QStringLiteral("a"), QStringLiteral("b")));
    }
};

QTEST_GUILESS_MAIN(UnicodeTextTest)
#include "tst_unicode_text.moc"
