#include "base/UnicodeText.h"

#include <QTest>

using namespace korvanel;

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
        QTest::newRow("combining mark") << QStringLiteral("e\u0301x") << qsizetype(2) << QStringLiteral("e\u0301x");
        // A family emoji joined by ZWJ and a flag: two clusters (Qt 6.4's boundary finder says three).
        QTest::newRow("emoji sequences") << QStringLiteral("👨‍👩‍👧🇯🇵") << qsizetype(2)
                                         << QStringLiteral("👨‍👩‍👧🇯🇵");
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
        QCOMPARE(clusters.join(QString()), text);
        if (count >= 2)
            QCOMPARE(clusters[0] + clusters[1], firstTwo);
    }

    void comparesUnderCanonicalEquivalence()
    {
        QVERIFY(text::canonicallyEqual(QStringLiteral("\u00e9"), QStringLiteral("e\u0301")));
        QVERIFY(text::canonicallyEqual(QStringLiteral("が"), QStringLiteral("か\u3099")));
        QVERIFY(!text::canonicallyEqual(QStringLiteral("ｶ"), QStringLiteral("カ")));
        QCOMPARE(text::nfc(QStringLiteral("e\u0301")), QStringLiteral("\u00e9"));
    }

    void trimsPlatformWhitespace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and breaks") << QStringLiteral(" \t\r\n tok en \n") << QStringLiteral("tok en");
        QTest::newRow("ideographic and nbsp") << QStringLiteral("\u3000\u00a0tok\u2028\u2029\u0085") << QStringLiteral("tok");
        QTest::newRow("zero width space kept") << QStringLiteral("\u200btok") << QStringLiteral("\u200btok");
        QTest::newRow("all blank") << QStringLiteral(" \u3000 ") << QString();
        QTest::newRow("blank at the end only") << QStringLiteral("tok\u3000") << QStringLiteral("tok");
        QTest::newRow("blank at the start only") << QStringLiteral("\ntok") << QStringLiteral("tok");
        QTest::newRow("nothing to cut") << QStringLiteral("t o k") << QStringLiteral("t o k");
        QTest::newRow("a character beyond the basic plane at the end")
            << QStringLiteral("tok\U0001F600") << QStringLiteral("tok\U0001F600");
    }

    void trimsPlatformWhitespace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text::trimmed(text), expected);
    }

    void ordersByCodePoint()
    {
        // U+FF21 (Ａ) is below U+1F600 as a code point, above it as UTF-16 units.
        const QString fullwidth = QStringLiteral("\uff21");
        const QString emoji = QStringLiteral("😀");
        QVERIFY(text::codePointLess(fullwidth, emoji));
        QVERIFY(!text::codePointLess(emoji, fullwidth));
        QVERIFY(text::codePointLess(QStringLiteral("a"), QStringLiteral("b")));
    }
};

QTEST_GUILESS_MAIN(UnicodeTextTest)
#include "tst_unicode_text.moc"
