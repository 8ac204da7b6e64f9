/*
 * Checks a text ordering in which runs of digits compare by their numeric value, under several
 * locales. Table rows feed one test that sorts a list and then puts each neighbouring pair through
 * less() and compare(), so the three entry points have to agree. A second test covers ties: case
 * decides only between texts that are otherwise equal, and canonically equal texts compare as 0
 * and stay in input order.
 */
#include "base/NaturalOrder.h"

#include <QTest>

using namespace korvanel;

class NaturalOrderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsLikeTheFileBrowser_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        // The extensions differ in kind and case, yet the number alone decides: 1, 2, 10. Compared
        // character by character, p10 would come before p2.
        const QStringList pages{QStringLiteral("ch1/p10.jpg"), QStringLiteral("ch1/p2.JPG"), QStringLiteral("ch1/p1.png")};
        const QStringList pagesSorted{QStringLiteral("ch1/p1.png"), QStringLiteral("ch1/p2.JPG"), QStringLiteral("ch1/p10.jpg")};
        // Tests run under C.UTF-8, where QCollator would put p10 before p2.
        QTest::newRow("digits by value, root") << QByteArray() << pages << pagesSorted;
        QTest::newRow("digits by value, C") << QByteArray("C") << pages << pagesSorted;
        QTest::newRow("digits by value, ru") << QByteArray("ru_RU") << pages << pagesSorted;
        QTest::newRow("cyrillic volumes") << QByteArray(
            "ru_RU") << QStringList{QStringLiteral("Том 10"), QStringLiteral("том 2"), QStringLiteral("Том 1")}
                                          << QStringList{QStringLiteral("Том 1"), QStringLiteral("том 2"),
                                                         QStringLiteral("Том 10")};
        // A3 and a10 share a letter once case is ignored, so 3 before 10 orders them; B2 goes last
        // although it holds the smallest number.
        QTest::newRow("case ignored before the digits")
            << QByteArray() << QStringList{QStringLiteral("B2"), QStringLiteral("a10"), QStringLiteral("A3")}
            << QStringList{QStringLiteral("A3"), QStringLiteral("a10"), QStringLiteral("B2")};
        // The full-width text has to count as p3 and land between p2 and p10; by code point it
        // would come after both.
        QTest::newRow("width ignored") << QByteArray()
                                       << QStringList{QStringLiteral("ｐ３"), QStringLiteral("p10"), QStringLiteral("p2")}
                                       << QStringList{QStringLiteral("p2"), QStringLiteral("ｐ３"), QStringLiteral("p10")};
        QTest::newRow("ch2 before ch10") << QByteArray() << QStringList{QStringLiteral("ch10.xhtml"), QStringLiteral("ch2.xhtml")}
                                         << QStringList{QStringLiteral("ch2.xhtml"), QStringLiteral("ch10.xhtml")};
    }

    void sortsLikeTheFileBrowser()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, input);
        QFETCH(QStringList, sorted);
        const text::NaturalOrder order(locale);
        QStringList texts = input;
        order.sort(texts);
        QCOMPARE(texts, sorted);
        // Also shows that a row's expected list holds no ties, since less() is strict and
        // compare() must be above 0 with the arguments swapped.
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            QVERIFY(order.less(sorted[i - 1], sorted[i]));
            QVERIFY(order.compare(sorted[i], sorted[i - 1]) > 0);
        }
    }

    void caseOnlyBreaksTiesAndTrueTiesKeepTheirOrder()
    {
        const text::NaturalOrder order{QByteArray()};
        // Texts that differ only in case are ordered, never equal ...
        QVERIFY(order.compare(QStringLiteral("page"), QStringLiteral("Page")) != 0);
        QCOMPARE(order.compare(QStringLiteral("page"), QStringLiteral("Page")),
                 -order.compare(QStringLiteral("Page"), QStringLiteral("page")));
        // ... and that tie-break never reorders texts that differ before it.
        QVERIFY(order.less(QStringLiteral("Page1"), QStringLiteral("page2")));
        // Together with the line before, this tries both pairings of case, so one of the two would
        // fail if case were weighed before the digits.
        QVERIFY(order.less(QStringLiteral("page1"), QStringLiteral("Page2")));

        // Canonically equal texts tie; a stable sort keeps them in input order.
        struct Entry {
            QString name;
            int position;
        };
        // Entries 0 and 2 are the same letter, once with a combining accent and once precomposed.
        // Sorting gives positions 1, 0, 2; an unstable sort could swap the last two.
        QList<Entry> entries{{QStringLiteral("e\u0301"), 0}, {QStringLiteral("b"), 1}, {QStringLiteral("\u00e9"), 2}};
        QCOMPARE(order.compare(entries[0].name, entries[2].name), 0);
        order.sort(entries, [](const Entry& e) { return e.name; });
        QCOMPARE(entries[0].position, 1);
        QCOMPARE(entries[1].position, 0);
        QCOMPARE(entries[2].position, 2);
    }
};

QTEST_GUILESS_MAIN(NaturalOrderTest)
#include "tst_natural_order.moc"
