/*
 * Checks how deck records are read from JSON and written back to it, and which limits and deletion
 * choices count as valid. Slots whose name ends in _data fill a table, and the slot of the same
 * name runs once for each row, fetching its columns by name. The small helpers above the class
 * turn a thrown decode error into a bool and a table cell into an optional limit. No state is
 * shared between slots, so rows and slots can be added or run alone.
 */
#include "model/DeckRecords.h"

#include <QTest>

using namespace korvanel;

namespace {

template<class T>
bool decodes(const QByteArray& json)
{
    // Just json::DecodeError counts as a refusal. An exception of another type leaves this
    // function instead of being taken for badly formed JSON.
    try {
        json::decode<T>(json);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

// An invalid QVariant stands for an absent limit. QVariant(0) is valid and gives 0, so a limit of
// zero stays distinct from no limit.
std::optional<qint64> limit(const QVariant& v)
{
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

} // namespace

class DeckRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deckListFailsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // An empty name passes, since the key is there, and so does a null isDefault. Compare the
        // next row, where the name key itself is missing.
        QTest::newRow("two decks") << QByteArray(R"({"decks":[{"id":"a","name":"A"},{"id":"b","name":"","isDefault":null}]})")
                                   << true;
        // The first deck is complete. The second lacks its name, and that alone refuses the whole
        // answer instead of yielding a list of one.
        QTest::newRow("element without name") << QByteArray(R"({"decks":[{"id":"a","name":"A"},{"id":"b"}]})") << false;
        QTest::newRow("element without id") << QByteArray(R"({"decks":[{"name":"A"}]})") << false;
        QTest::newRow("no list") << QByteArray("{}") << false;
        QTest::newRow("count as text") << QByteArray(R"({"decks":[{"id":"a","name":"A","cardCount":"3"}]})") << false;
        QTest::newRow("default as 1") << QByteArray(R"({"decks":[{"id":"a","name":"A","isDefault":1}]})") << false;
        QTest::newRow("limits as array") << QByteArray(R"({"decks":[{"id":"a","name":"A","limits":[]}]})") << false;
        // Decoding checks types and not ranges: -4 is accepted as a count.
        QTest::newRow("negative count stays") << QByteArray(R"({"decks":[{"id":"a","name":"A","cardCount":-4}]})") << true;
    }
    void deckListFailsAsAWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The leading :: is needed because QFETCH has just declared a local bool named decodes,
        // which hides the function template.
        QCOMPARE(::decodes<DecksResponse>(json), decodes);
    }

    void decodesEveryDeckMember()
    {
        // The line breaks inside the raw string fall between JSON tokens, where they are plain
        // white space.
        const DecksResponse response = json::decode<DecksResponse>(R"({"decks":[{"id":"a","name":"A","description":"d",
            "cardCount":10,"isDefault":true,"newCount":2,"dueCount":3,"limits":{"newPerDay":20,"desiredRetention":0.9},
            "parentId":"p","path":"P::A","depth":1,"collapsed":false,"total":{"cardCount":12,"dueCount":0}},
            {"id":"b","name":"B","isDefault":null}]})");
        // A reference into the list, good for as long as response lives.
        const Deck& deck = response.decks.first();
        QCOMPARE(deck.limits->newPerDay, std::optional<qint64>(20));
        QCOMPARE(deck.limits->desiredRetention, std::optional<double>(0.9));
        QVERIFY(!deck.limits->reviewsPerDay);
        // A count sent as 0 is present, while newCount, which total does not send, is absent. The
        // two must not merge into one value.
        QCOMPARE(deck.total->dueCount, std::optional<qint64>(0));
        QVERIFY(!deck.total->newCount);
        QCOMPARE(deck.collapsed, std::optional<bool>(false));
        // Here isDefault was sent as null, which decodes to the same empty optional as a missing
        // key.
        QVERIFY(!response.decks.last().isDefault);

        // The JSON key "new" is a C++ keyword, so the member is spelled new_. The key occurs both
        // at the top level (1) and inside vocab (2), and each must land in its own record.
        const DeckState state = json::decode<DeckState>(R"({"new":1,"vocab":{"new":2,"learned":3},"totalCards":9})");
        QCOMPARE(state.new_, std::optional<qint64>(1));
        QCOMPARE(state.vocab->new_, std::optional<qint64>(2));
        QVERIFY(!state.grammar && !state.learning);
    }

    void limitsCompareFieldByField()
    {
        DeckLimits a;
        a.newPerDay = 20;
        DeckLimits b = a;
        QVERIFY(a == b);
        // Only b has a retention now, so a set optional must differ from an empty one even though
        // newPerDay is 20 in both.
        b.desiredRetention = 0.9;
        QVERIFY(!(a == b));
    }

    void requestBodies()
    {
        DeckStudyLimitsRequest limits;
        limits.newPerDay = 20;
        // Deck limits write an unset field as an explicit null, so all three keys are present in
        // each body.
        QCOMPARE(json::encode(limits), QByteArray(R"({"newPerDay":20,"reviewsPerDay":null,"desiredRetentionPercent":null})"));
        QCOMPARE(json::encode(UpdateDeckStudyLimitsRequest{limits}),
                 QByteArray(R"({"limits":{"newPerDay":20,"reviewsPerDay":null,"desiredRetentionPercent":null}})"));
        QCOMPARE(json::encode(DeckStudyLimitsRequest{}),
                 QByteArray(R"({"newPerDay":null,"reviewsPerDay":null,"desiredRetentionPercent":null})"));

        // Account limits leave an unset field out altogether, unlike the deck limits above. A set
        // 0 is still written, as the next check shows.
        QCOMPARE(json::encode(AccountStudyLimitsRequest{30, std::nullopt}), QByteArray(R"({"vocabPerDay":30})"));
        QCOMPARE(json::encode(AccountStudyLimitsRequest{30, 0}), QByteArray(R"({"vocabPerDay":30,"newPerDay":0})"));
        QCOMPARE(json::encode(CreateDeckRequest{QStringLiteral("Слова"), std::nullopt}), QByteArray(R"({"name":"Слова"})"));
        // The description is a set optional holding a null QString. It is written as "" and
        // neither dropped nor turned into null; only an unset optional drops the key.
        QCOMPARE(json::encode(UpdateDeckRequest{QStringLiteral("N"), QString()}), QByteArray(R"({"name":"N","description":""})"));
        QCOMPARE(json::encode(UpdateDeckRequest{}), QByteArray("{}"));
        QCOMPARE(json::encode(DeleteDeckCardsRequest{QStringLiteral("delete"), {QStringLiteral("c1")}}),
                 QByteArray(R"({"action":"delete","cardIds":["c1"]})"));
        // An empty card list is still written as [], since cardIds is not optional in the body.
        QCOMPARE(json::encode(DeleteDeckCardsRequest{QStringLiteral("delete"), {}}),
                 QByteArray(R"({"action":"delete","cardIds":[]})"));
    }

    void limitValidity_data()
    {
        QTest::addColumn<QVariant>("newPerDay");
        QTest::addColumn<QVariant>("reviewsPerDay");
        QTest::addColumn<QVariant>("retention");
        QTest::addColumn<bool>("valid");
        const QVariant none;
        QTest::newRow("all absent") << none << none << none << true;
        // This row and the next sit on the ends of the accepted ranges: 0 to 9999 for both daily
        // limits, 70 to 99 for retention. The failing rows each step one past an end and leave the
        // other limits absent.
        QTest::newRow("zero and 70") << QVariant(0) << QVariant(0) << QVariant(70) << true;
        QTest::newRow("9999 and 99") << QVariant(9999) << QVariant(9999) << QVariant(99) << true;
        QTest::newRow("new -1") << QVariant(-1) << none << none << false;
        QTest::newRow("reviews 10000") << none << QVariant(10000) << none << false;
        QTest::newRow("retention 69") << none << none << QVariant(69) << false;
        QTest::newRow("retention 100") << none << none << QVariant(100) << false;
    }
    void limitValidity()
    {
        QFETCH(QVariant, newPerDay);
        QFETCH(QVariant, reviewsPerDay);
        QFETCH(QVariant, retention);
        QFETCH(bool, valid);
        QCOMPARE((DeckStudyLimitsRequest{limit(newPerDay), limit(reviewsPerDay), limit(retention)}.isValid()), valid);
    }

    void deletionChoiceValidity_data()
    {
        // The kind travels through the table as an int and is turned back into an action in the
        // test function.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("valid");
        const int move = int(DeckDeletionAction::Kind::moveCards);
        const int empty = int(DeckDeletionAction::Kind::empty);
        const int remove = int(DeckDeletionAction::Kind::deleteCards);
        QTest::newRow("move elsewhere") << move << QStringLiteral("b") << QStringLiteral("a") << true;
        QTest::newRow("move to itself") << move << QStringLiteral("a") << QStringLiteral("a") << false;
        QTest::newRow("move to empty id") << move << QString() << QStringLiteral("a") << false;
        // Ids are compared exactly, without trimming, so "a " and "a" are two decks and the move
        // is allowed.
        QTest::newRow("trailing blank differs") << move << QStringLiteral("a ") << QStringLiteral("a") << true;
        QTest::newRow("move from empty source") << move << QStringLiteral("b") << QString() << false;
        QTest::newRow("empty") << empty << QString() << QStringLiteral("a") << true;
        QTest::newRow("empty from empty source") << empty << QString() << QString() << false;
        QTest::newRow("delete") << remove << QString() << QStringLiteral("a") << true;
        QTest::newRow("delete from empty source") << remove << QString() << QString() << false;
    }
    void deletionChoiceValidity()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(bool, valid);
        // Only moveCards takes the target. The other two kinds have none, which is why their rows
        // leave that column empty.
        const DeckDeletionAction action = kind == int(DeckDeletionAction::Kind::moveCards) ? DeckDeletionAction::moveCards(target)
            : kind == int(DeckDeletionAction::Kind::empty)                                 ? DeckDeletionAction::empty()
                                                                                           : DeckDeletionAction::deleteCards();
        QCOMPARE(action.isValid(source), valid);
    }
};

// Runs the slots under a QCoreApplication, with no GUI. The .moc include below is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(DeckRecordsTest)
#include "tst_deck_records.moc"
