/*
 * Checks how the review screen's level and deck choices are kept as plain strings: what a stored
 * text reads as, what toggling, encoding and normalizing write back, and how the queues of several
 * decks merge into one. For both kinds of choice an empty selection means no restriction, so
 * choosing everything collapses to it. Labels depend on the interface language, so a settings
 * store in a temporary directory is registered before the first test and taken away after the
 * last. Except for the merge by identity, each test is a table of rows run by the slot of the same
 * name.
 */
#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"
#include "model/ReviewSelections.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace korvanel;

namespace {

// The decks that exist in the toggle and normalize rows. Identifiers such as d8 and d9 are missing
// from it and stand for decks that are gone.
const QStringList threeDecks{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")};

// U+FF21 (full-width A) sorts before U+1F600 by code point, but after it by
// UTF-16 unit (the emoji starts with the surrogate 0xD83D).
const QString fullWidthA = QStringLiteral("\uFF21");
const QString emoji = QString::fromUcs4(U"\U0001F600");

// A queue item whose identity is `id` (its card), labelled by `label`.
QueueItem item(const QString& label, const QString& id)
{
    QueueItem queued;
    queued.cardId = id;
    queued.jp = label;
    return queued;
}

} // namespace

// Makes QueueItem known to Qt's meta-type system. The queues column of the merge table carries
// nested lists of it.
Q_DECLARE_METATYPE(QueueItem)

class ReviewSelectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in initTestCase keeps the other tests from running, so none of them works
        // without a usable directory.
        QVERIFY(directory.isValid());
        store = std::make_unique<SettingsStore>(directory.filePath(QStringLiteral("settings.json")));
        // Hands over a bare pointer while the test keeps ownership, so the store has to stay alive
        // as long as it is registered.
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanupTestCase()
    {
        // Unregisters before the store is destroyed. In the other order the localization would be
        // left with a pointer to a dead object.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
    }

    void readsTheChosenLevels_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        // The result follows the fixed order N5 to N1, whatever order the text has.
        QTest::newRow("in level order") << "N3,N5" << QStringList{"N5", "N3"};
        QTest::newRow("all") << "all" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // Pieces are matched exactly and not trimmed, so " N3" is no level. In the next row only
        // the piece without a blank survives.
        QTest::newRow("blank before a level") << " N3" << QStringList{};
        QTest::newRow("blank after a comma") << "N5, N3" << QStringList{"N5"};
        QTest::newRow("empty piece") << "N3,,N4" << QStringList{"N4", "N3"};
        // Naming every level restricts nothing, so it reads as the same empty list that "all"
        // gives.
        QTest::newRow("all five") << "N5,N4,N3,N2,N1" << QStringList{};
        // Six pieces but five distinct levels: repeats must not disturb the test for a complete
        // set.
        QTest::newRow("all five, shuffled, repeated") << "N1,N2,N3,N4,N5,N1" << QStringList{};
        QTest::newRow("lower case") << "n3,N2" << QStringList{"N2"};
        QTest::newRow("repeated") << "N1,N1,N5" << QStringList{"N5", "N1"};
        // "all" has its special meaning only as the whole text. As one piece among others it is
        // unknown and skipped, like N6.
        QTest::newRow("unknown pieces") << "all,N6,N4" << QStringList{"N4"};
    }

    void readsTheChosenLevels()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QCOMPARE(ReviewLevelSelection{stored}.selected(), expected);
    }

    void togglesALevel_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("expected");
        // Starting from "all" nothing is singled out yet, so toggling N3 selects it alone and does
        // not remove it from a full set.
        QTest::newRow("on, from all") << "all"
                                      << "N3"
                                      << "N3";
        // Taking away the last level returns to "all", since a choice of no levels cannot be told
        // apart from no restriction.
        QTest::newRow("off, the last one") << "N3"
                                           << "N3"
                                           << "all";
        QTest::newRow("on, the fifth one") << "N5,N4,N3,N2"
                                           << "N1"
                                           << "all";
        QTest::newRow("on, kept in level order") << "N3,N5"
                                                 << "N2"
                                                 << "N5,N3,N2";
        QTest::newRow("off, one of several") << "N1,N5,N3"
                                             << "N5"
                                             << "N3,N1";
        // Neither "x" nor " N2" with its blank is a level, so the toggle starts from an empty
        // choice and the unknown pieces are not written back.
        QTest::newRow("on, from garbage") << "x, N2"
                                          << "N1"
                                          << "N1";
        QTest::newRow("on, from the empty text") << ""
                                                 << "N5"
                                                 << "N5";
    }

    void togglesALevel()
    {
        QFETCH(QString, stored);
        QFETCH(QString, level);
        QFETCH(QString, expected);
        QCOMPARE(ReviewLevelSelection{stored}.toggling(level), expected);
    }

    void labelsTheLevelChoice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none, ru") << "ru"
                                  << "all" << QStringLiteral("Все уровни");
        QTest::newRow("none, en") << "en"
                                  << ""
                                  << "All levels";
        QTest::newRow("none, ja") << "ja"
                                  << "N5,N4,N3,N2,N1" << QStringLiteral("すべてのレベル");
        // The label separates levels with a comma and a blank, the stored text with a comma alone,
        // and the label too is in level order.
        QTest::newRow("two, ja") << "ja"
                                 << "N3,N5"
                                 << "N5, N3";
        QTest::newRow("one, ru") << "ru"
                                 << "N1"
                                 << "N1";
    }

    void labelsTheLevelChoice()
    {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The language has to be set before the label is asked for. Every row sets its own, so no
        // row depends on the one before it.
        store->set(QStringLiteral("interfaceLanguage"), language);
        QCOMPARE(ReviewLevelSelection{stored}.label(), expected);
    }

    void readsTheChosenDecks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("plain identifier") << "d1" << QStringList{"d1"};
        // Duplicates and empty identifiers are dropped and the rest is sorted, so the order in the
        // stored text does not matter.
        QTest::newRow("array, duplicates and an empty one") << R"(["d2","d1","d1",""])" << QStringList{"d1", "d2"};
        QTest::newRow("empty array") << "[]" << QStringList{};
        QTest::newRow("array with blanks") << R"( [ "d2" , "d1" ] )" << QStringList{"d1", "d2"};
        // Only an array made up of strings counts as a list. Anything else, including valid JSON
        // of another shape and broken JSON, is taken whole as one plain identifier, as this row
        // and the next four show.
        QTest::newRow("array of numbers") << "[1,2]" << QStringList{"[1,2]"};
        QTest::newRow("array with a null") << R"(["d1",null])" << QStringList{R"(["d1",null])"};
        QTest::newRow("JSON text") << R"("d1")" << QStringList{R"("d1")"};
        QTest::newRow("JSON object") << R"({"d1":1})" << QStringList{R"({"d1":1})"};
        QTest::newRow("broken array") << R"(["d1",)" << QStringList{R"(["d1",)"};
        QTest::newRow("code-point order") << QString(R"([")" + emoji + R"(",")" + fullWidthA + R"("])")
                                          << QStringList{fullWidthA, emoji};
        // Escapes are decoded before sorting: the first element is U+FF21, the second a surrogate
        // pair for the emoji, and a"b goes first because its letter has the lowest code point.
        QTest::newRow("escaped in the array")
            << "[\"\\uff21\",\"\\ud83d\\ude00\",\"a\\\"b\"]" << QStringList{"a\"b", fullWidthA, emoji};
        // The letter e with a combining accent and the single character U+00E9 are canonically
        // equivalent, so they count as one deck. The spelling that is kept comes first both in the
        // array and by code point.
        QTest::newRow("equivalent identifiers")
            << QString(R"([")" + QString::fromUtf8("e\xCC\x81") + R"(",")" + QString::fromUtf8("\xC3\xA9") + R"("])")
            << QStringList{QString::fromUtf8("e\xCC\x81")};
    }

    void readsTheChosenDecks()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QCOMPARE(ReviewDeckSelection{stored}.selected(), expected);
    }

    void encodesADeckChoice_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        // No choice is written as the empty text and one deck as its bare identifier. The array
        // form appears only from two distinct decks on.
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one, written plainly") << QStringList{"d1"} << "d1";
        QTest::newRow("one, repeated") << QStringList{"d1", "d1"} << "d1";
        QTest::newRow("compact array, sorted, each once") << QStringList{"d2", "d1", "d2"} << R"(["d1","d2"])";
        QTest::newRow("code-point order, not UTF-16 order")
            << QStringList{emoji, fullWidthA, "z"} << QString(R"(["z",")" + fullWidthA + R"(",")" + emoji + R"("])");
        // The quote and the backslash gain one backslash each in the JSON text, and a"b is sorted
        // ahead of c\d.
        QTest::newRow("quotes and backslashes escaped") << QStringList{"c\\d", "a\"b"} << "[\"a\\\"b\",\"c\\\\d\"]";
    }

    void encodesADeckChoice()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        const QString encoded = ReviewDeckSelection::encoded(ids);
        QCOMPARE(encoded, expected);
        // No identifier in the table has a blank, so one found here could only come from the
        // array's formatting.
        QVERIFY(!encoded.contains(QLatin1Char(' ')));
        // The text reads back as the same choice.
        QStringList unique = ids;
        unique.removeDuplicates();
        // The default QString order compares UTF-16 units and would put the emoji before the
        // full-width A, so the expected list needs the code-point comparison.
        std::sort(unique.begin(), unique.end(), text::codePointLess);
        QCOMPARE(ReviewDeckSelection{encoded}.selected(), unique);
    }

    void normalizesAgainstExistingDecks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a deck that is gone") << R"(["d1","d9"])" << threeDecks << "d1";
        // Once the missing decks are dropped nothing is left, and the choice falls back to all
        // decks.
        QTest::newRow("only decks that are gone") << R"(["d8","d9"])" << threeDecks << "";
        QTest::newRow("every deck") << R"(["d3","d1","d2"])" << threeDecks << "";
        // Missing decks are dropped before the test for completeness: d9 goes, the other three are
        // all there is, and the result is the empty text.
        QTest::newRow("every deck and a gone one") << R"(["d3","d1","d2","d9"])" << threeDecks << "";
        QTest::newRow("some decks") << R"(["d3","d1"])" << threeDecks << R"(["d1","d3"])";
        QTest::newRow("one deck") << "d2" << threeDecks << "d2";
        QTest::newRow("all decks") << "" << threeDecks << "";
        QTest::newRow("no decks, none chosen") << "" << QStringList{} << "";
        // With no decks at all every chosen one counts as gone, so the choice is cleared.
        QTest::newRow("no decks, one chosen") << "d1" << QStringList{} << "";
        QTest::newRow("no decks, two chosen") << R"(["d1","d2"])" << QStringList{} << "";
        // The set of decks does not change here, only its spelling: normalizing also brings the
        // text into its sorted form.
        QTest::newRow("unsorted array becomes sorted") << R"(["d2","d1"])" << QStringList{"d1", "d2", "d3"} << R"(["d1","d2"])";
    }

    void normalizesAgainstExistingDecks()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, available);
        QFETCH(QString, expected);
        QCOMPARE(ReviewDeckSelection{stored}.normalized(available), expected);
    }

    void togglesADeck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on, from all decks") << ""
                                            << "d1"
                                            << "d1";
        QTest::newRow("off, the last one") << "d1"
                                           << "d1"
                                           << "";
        // Adding d3 completes the three existing decks, so the result collapses to the empty text
        // and is not written as a full array.
        QTest::newRow("on, the last missing one") << R"(["d1","d2"])"
                                                  << "d3"
                                                  << "";
        QTest::newRow("on, a second one") << "d2"
                                          << "d1"
                                          << R"(["d1","d2"])";
        QTest::newRow("off, one of two") << R"(["d1","d2"])"
                                         << "d1"
                                         << "d2";
        // d9 is not among the existing decks, so turning it on has no effect and d1 stays as it
        // was.
        QTest::newRow("on, a deck that is gone") << "d1"
                                                 << "d9"
                                                 << "d1";
        // Removing d2 leaves d1 and d9, and the result is also cleared of missing decks, so only
        // d1 is written.
        QTest::newRow("off, drops gone decks too") << R"(["d1","d2","d9"])"
                                                   << "d2"
                                                   << "d1";
    }

    void togglesADeck()
    {
        QFETCH(QString, stored);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(ReviewDeckSelection{stored}.toggling(id, threeDecks), expected);
    }

    void mergesPerDeckQueues_data()
    {
        QTest::addColumn<QList<QList<QueueItem>>>("queues");
        QTest::addColumn<QStringList>("expected");
        const QString e1 = QString::fromUtf8("e\xCC\x81");
        const QString e2 = QString::fromUtf8("\xC3\xA9");
        // B and C share the identity 2. B comes from the earlier queue and stays, C is dropped,
        // and D follows with an identity of its own.
        QTest::newRow("first occurrence wins")
            << QList<QList<QueueItem>>{{item("A", "1"), item("B", "2")}, {item("C", "2"), item("D", "3")}}
            << QStringList{"A", "B", "D"};
        // The identities 9, 1 and 0 come out in the order they were met, queue after queue.
        // Sorting them would turn the labels around.
        QTest::newRow("no re-sorting") << QList<QList<QueueItem>>{{item("A", "9"), item("B", "1")},
                                                                  {item("C", "0"), item("D", "9")}}
                                       << QStringList{"A", "B", "C"};
        QTest::newRow("duplicates inside one queue")
            << QList<QList<QueueItem>>{{item("A", "1"), item("B", "1"), item("C", "2")}, {item("D", "1")}}
            << QStringList{"A", "C"};
        QTest::newRow("empty queues") << QList<QList<QueueItem>>{{}, {item("A", "1")}, {}} << QStringList{"A"};
        QTest::newRow("no queues") << QList<QList<QueueItem>>{} << QStringList{};
        // The two identities are different byte sequences for the same accented letter and are
        // treated as equal, as they are for deck identifiers.
        QTest::newRow("equivalent identities") << QList<QList<QueueItem>>{{item("A", e1)}, {item("B", e2)}} << QStringList{"A"};
    }

    void mergesPerDeckQueues()
    {
        QFETCH(QList<QList<QueueItem>>, queues);
        QFETCH(QStringList, expected);
        QStringList labels;
        // The label is optional in QueueItem, so a missing one is turned into an empty text and
        // would still show up in the comparison.
        for (const QueueItem& merged : ReviewDeckSelection::mergingQueues(queues))
            labels.append(merged.jp.value_or(QString()));
        QCOMPARE(labels, expected);
    }

    // The identity is the item's own rule: a card identifier beats the
    // queue entry's identifier, which beats the composed one.
    void mergesByTheItemsIdentity()
    {
        QueueItem byEntry;
        byEntry.remoteID = QStringLiteral("e1");
        byEntry.jp = QStringLiteral("A");
        // Its card identifier equals the queue entry identifier of the first item, so the two
        // count as one. If its own remoteID, "other", were used instead, it would stay as a third
        // item.
        QueueItem byCard = item(QStringLiteral("B"), QStringLiteral("e1"));
        byCard.remoteID = QStringLiteral("other");
        QueueItem composed;
        composed.jp = QStringLiteral("C");
        composed.kana = QStringLiteral("し");
        QueueItem composedAgain;
        // Fills front and reading where the item above fills jp and kana. Both pairs must give the
        // same composed identity, so this item is dropped as a repeat.
        composedAgain.front = QStringLiteral("C");
        composedAgain.reading = QStringLiteral("し");
        const auto merged = ReviewDeckSelection::mergingQueues({{byEntry, composed}, {byCard, composedAgain}});
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged[0].jp, std::optional<QString>(QStringLiteral("A")));
        QCOMPARE(merged[1].jp, std::optional<QString>(QStringLiteral("C")));
    }

private:
    // Declared before store and therefore destroyed after it, so the directory with the settings
    // file outlives the object that uses it.
    QTemporaryDir directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_GUILESS_MAIN(ReviewSelectionsTest)
#include "tst_review_selections.moc"
