// Selections arrive from the accessibility bus in characters; the text
// they cut is found in UTF-16 positions, and a blank or impossible range
// cuts nothing.

#include "mining/AccessibleTextRange.h"

#include <QTest>

using namespace korvanel;

// Each row gives a text, a half-open range in characters and the cut expected from it; one slot
// checks them all.
class AccessibleTextRangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected"); // a null string: nothing
        QTest::newRow("inside the BMP") << QStringLiteral("日本語の文") << 3 << 5 << QStringLiteral("の文");
        // 𠮷 takes two UTF-16 units, so characters 4 to 7 lie at positions 5 to 8; cutting at 4
        // would start with で.
        QTest::newRow("after a character outside the BMP")
            << QStringLiteral("𠮷野家で日本語を学ぶ") << 4 << 7 << QStringLiteral("日本語");
        QTest::newRow("a character outside the BMP inside the range") << QStringLiteral("a𠮷b") << 1 << 2 << QStringLiteral("𠮷");
        QTest::newRow("two before, to the end") << QStringLiteral("𠮷𠮷漢字") << 2 << 4 << QStringLiteral("漢字");
        QTest::newRow("spaces kept around") << QStringLiteral(" 漢字 ") << 0 << 4 << QStringLiteral(" 漢字 ");
        QTest::newRow("only white space") << QStringLiteral("a \u3000\nb") << 1 << 4 << QString();
        QTest::newRow("a bare caret") << QStringLiteral("日本語") << 1 << 1 << QString();
        QTest::newRow("a negative start") << QStringLiteral("日本語") << -1 << 2 << QString();
        QTest::newRow("an end beyond the text") << QStringLiteral("日本語") << 1 << 4 << QString();
        // The text has two characters but three UTF-16 units, so an end of 3 would pass a check
        // against size() and must still be refused.
        QTest::newRow("an end beyond, counted in characters") << QStringLiteral("𠮷字") << 0 << 3 << QString();
        // The start equals the length, and the end is one past it.
        QTest::newRow("a start at the end") << QStringLiteral("日本語") << 3 << 4 << QString();
    }
    void selectedText()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        const std::optional<QString> selected = AccessibleTextRange::selectedText(text, start, end);
        // isNull, not isEmpty, marks the rows that expect no value: QString() means an empty
        // optional, while any other string must come back exactly, spaces included.
        if (expected.isNull())
            QVERIFY(!selected);
        else
            QCOMPARE(selected, std::optional<QString>(expected));
    }
};

QTEST_GUILESS_MAIN(AccessibleTextRangeTest)
#include "tst_accessible_text_range.moc"
