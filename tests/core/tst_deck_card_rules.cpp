// The pure rules of the deck and card operations: which cards an action
// names and where it goes, the input refused before anything is sent, page
// counts, cache freshness, the membership match rule and the refusals of a
// deck deletion.

#include "core/DeckCardRules.h"

#include <QTest>

#include <optional>

using namespace korvanel;
using namespace std::chrono_literals;

// Checks the DeckCardRules functions as plain calls: input goes in, a verdict comes out, and no
// service, cache or real clock takes part. Apart from the bulk word limits, each check is a pair
// in which the _data method lists the rows and its partner builds a request, card or deck
// situation from one row and compares the verdict. Rows sit on both sides of a limit or set two
// rules against each other, so the order in which rules apply is checked as well. The declarations
// here let optional values serve as table columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QList<QString>>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<std::chrono::nanoseconds>)

namespace {

// The id doubles as the name. isDefault stays optional, so a deck that says nothing about being
// the default differs from one that says false.
Deck deck(const QString& id, std::optional<bool> isDefault = std::nullopt, std::optional<QString> parentId = std::nullopt)
{
    Deck d;
    d.id = id;
    d.name = id;
    d.isDefault = isDefault;
    d.parentId = std::move(parentId);
    return d;
}

// Ids are distinct and start at 0: ids(1000) runs from c0 to c999, so adding "c0" to it makes a
// repeat.
QList<QString> ids(int count, const QString& prefix = QStringLiteral("c"))
{
    QList<QString> result;
    for (int i = 0; i < count; ++i)
        result.append(prefix + QString::number(i));
    return result;
}

} // namespace

class DeckCardRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The single-card endpoint needs all three: one of the four actions below, a cardId, and no
    // cardIds.
    void endpointOfCardActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<QString>>("cardId");
        QTest::addColumn<std::optional<QList<QString>>>("cardIds");
        QTest::addColumn<bool>("singleCard");
        const std::optional<QString> one = QStringLiteral("c1");
        const std::optional<QList<QString>> list = QList<QString>{QStringLiteral("c1")};
        for (const char* action : {"suspend", "unsuspend", "bury", "unbury"}) {
            QTest::addRow("%s by cardId", action)
                << QString::fromLatin1(action) << one << std::optional<QList<QString>>() << true;
            // Both fields are set here. The list decides even with one id in it, so the request
            // does not use the single-card endpoint.
            QTest::addRow("%s as a list of one", action) << QString::fromLatin1(action) << one << list << false;
        }
        QTest::newRow("update by cardId") << QStringLiteral("update") << one << std::optional<QList<QString>>() << false;
        QTest::newRow("move by cardId") << QStringLiteral("move") << one << std::optional<QList<QString>>() << false;
        // Action names are compared exactly, so "Suspend" is not taken for "suspend".
        QTest::newRow("letter case counts") << QStringLiteral("Suspend") << one << std::optional<QList<QString>>() << false;
    }
    void endpointOfCardActions()
    {
        QFETCH(QString, action);
        QFETCH(std::optional<QString>, cardId);
        QFETCH(std::optional<QList<QString>>, cardIds);
        QFETCH(bool, singleCard);
        CardActionRequest request;
        request.action = action;
        request.cardId = cardId;
        request.cardIds = cardIds;
        QCOMPARE(DeckCardRules::usesSingleCardEndpoint(request), singleCard);
    }

    // "targets" is the number of distinct cards named and is checked for refused rows too: 1001
    // distinct ids still count as 1001 targets although the request is turned down.
    void cardActionInputIsRefusedBeforeSending_data()
    {
        QTest::addColumn<std::optional<QString>>("cardId");
        QTest::addColumn<std::optional<QList<QString>>>("cardIds");
        QTest::addColumn<std::optional<QString>>("toDeckId");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("targets");
        // An absent toDeckId is not held against the request, even though the action is a move.
        // Once one is given it must name another known deck, and an empty id fails that.
        const std::optional<QString> none;
        const std::optional<QList<QString>> noList;
        QTest::newRow("one card") << std::optional<QString>(QStringLiteral("c1")) << noList << none << true << 1;
        // Repeats collapse before counting, so three times c1 is one target.
        QTest::newRow("one id three times") << none << std::optional<QList<QString>>(QList<QString>{"c1", "c1", "c1"}) << none
                                            << true << 1;
        QTest::newRow("1000 distinct") << none << std::optional<QList<QString>>(ids(1000)) << none << true << 1000;
        QTest::newRow("1001 distinct") << none << std::optional<QList<QString>>(ids(1001)) << none << false << 1001;
        // The limit of 1000 applies after repeats are removed: 1001 entries with c0 twice leave
        // 1000 cards and pass.
        QTest::newRow("1001 with a repeat") << none << std::optional<QList<QString>>(ids(1000) + QList<QString>{"c0"}) << none
                                            << true << 1000;
        QTest::newRow("no id") << none << noList << none << false << 0;
        // A list that is present replaces cardId even when it is empty. The request then names no
        // card and is refused, instead of falling back to c1.
        QTest::newRow("empty list beats cardId") << std::optional<QString>(QStringLiteral("c1"))
                                                 << std::optional<QList<QString>>(QList<QString>{}) << none << false << 0;
        QTest::newRow("move to another deck")
            << std::optional<QString>(QStringLiteral("c1")) << noList << std::optional<QString>(QStringLiteral("b")) << true << 1;
        // "a" is the deck the cards are in, as passed to acceptsCardAction() below, so this move
        // would go nowhere.
        QTest::newRow("move to the same deck") << std::optional<QString>(QStringLiteral("c1")) << noList
                                               << std::optional<QString>(QStringLiteral("a")) << false << 1;
        QTest::newRow("move to an unknown deck") << std::optional<QString>(QStringLiteral("c1")) << noList
                                                 << std::optional<QString>(QStringLiteral("x")) << false << 1;
        QTest::newRow("move to an empty id")
            << std::optional<QString>(QStringLiteral("c1")) << noList << std::optional<QString>(QString()) << false << 1;
    }
    void cardActionInputIsRefusedBeforeSending()
    {
        QFETCH(std::optional<QString>, cardId);
        QFETCH(std::optional<QList<QString>>, cardIds);
        QFETCH(std::optional<QString>, toDeckId);
        QFETCH(bool, accepted);
        QFETCH(int, targets);
        CardActionRequest request;
        // Shared by all rows. The source deck is "a" and the known decks are a and b, which leaves
        // "b" as the one valid destination.
        request.action = QStringLiteral("move");
        request.cardId = cardId;
        request.cardIds = cardIds;
        request.toDeckId = toDeckId;
        QCOMPARE(DeckCardRules::cardActionTargets(request).size(), targets);
        QCOMPARE(DeckCardRules::acceptsCardAction(request, QStringLiteral("a"), {deck("a"), deck("b")}), accepted);
    }

    void bulkWordsFrom1To200()
    {
        QVERIFY(!DeckCardRules::acceptsBulkWords({}));
        QVERIFY(DeckCardRules::acceptsBulkWords({QStringLiteral("猫")}));
        // Unlike card ids, words are not reduced to distinct ones: 200 copies of one word fill the
        // limit and 201 exceed it.
        QVERIFY(DeckCardRules::acceptsBulkWords(QList<QString>(200, QStringLiteral("猫")))); // repeats count
        QVERIFY(!DeckCardRules::acceptsBulkWords(QList<QString>(201, QStringLiteral("猫"))));
    }

    // The total never falls below 1: an absent, zero or negative count still leaves the first page
    // to read, while 2 and 3 pass through unchanged.
    void pageTotal_data()
    {
        QTest::addColumn<std::optional<qint64>>("pageCount");
        QTest::addColumn<qint64>("total");
        QTest::newRow("absent") << std::optional<qint64>() << qint64(1);
        QTest::newRow("0") << std::optional<qint64>(0) << qint64(1);
        QTest::newRow("1") << std::optional<qint64>(1) << qint64(1);
        QTest::newRow("negative") << std::optional<qint64>(-4) << qint64(1);
        QTest::newRow("2") << std::optional<qint64>(2) << qint64(2);
        QTest::newRow("3") << std::optional<qint64>(3) << qint64(3);
    }
    void pageTotal()
    {
        QFETCH(std::optional<qint64>, pageCount);
        QFETCH(qint64, total);
        QCOMPARE(DeckCardRules::pageTotal(pageCount), total);
    }

    // A display refreshes at 30 s and after; membership trusts only younger.
    void freshnessOfACachedDeck_data()
    {
        QTest::addColumn<std::optional<std::chrono::nanoseconds>>("age");
        QTest::addColumn<bool>("refreshDue");
        QTest::addColumn<bool>("answersMembership");
        // A deck with no recorded time is treated like an old one: it is due for a refresh and may
        // not answer.
        QTest::newRow("no time") << std::optional<std::chrono::nanoseconds>() << true << false;
        QTest::newRow("10 s") << std::optional<std::chrono::nanoseconds>(10s) << false << true;
        // One nanosecond below the limit and the limit itself fix the boundary. At 30 s both
        // verdicts flip together, so no age in the table is both due for a refresh and able to
        // answer.
        QTest::newRow("just under 30 s") << std::optional<std::chrono::nanoseconds>(30s - 1ns) << false << true;
        QTest::newRow("30 s") << std::optional<std::chrono::nanoseconds>(30s) << true << false;
        QTest::newRow("an hour") << std::optional<std::chrono::nanoseconds>(3600s) << true << false;
    }
    void freshnessOfACachedDeck()
    {
        QFETCH(std::optional<std::chrono::nanoseconds>, age);
        QFETCH(bool, refreshDue);
        QFETCH(bool, answersMembership);
        // An arbitrary moment, later than the oldest age in the table, so that even an hour ago
        // (96400 s) is a positive time.
        const std::chrono::nanoseconds now = 100000s;
        std::optional<std::chrono::nanoseconds> refreshedAt;
        if (age)
            refreshedAt = now - *age;
        QCOMPARE(DeckCardRules::isRefreshDue(refreshedAt, now), refreshDue);
        QCOMPARE(DeckCardRules::answersMembership(refreshedAt, now), answersMembership);
    }

    void membershipMatchRule_data()
    {
        // Written as name=value pairs joined by "|", which the test splits up itself. A field that
        // is not named stays unset on the card.
        QTest::addColumn<QString>("cardJSON"); // the card's fields that matter
        QTest::addColumn<QString>("jp");
        QTest::addColumn<QString>("kana");
        QTest::addColumn<bool>("holds");
        QTest::newRow("front with spaces around") << "front= 猫 |reading=ねこ"
                                                  << "猫"
                                                  << "ねこ" << true;
        QTest::newRow("letter case differs") << "front=Neko"
                                             << "neko"
                                             << "" << false;
        QTest::newRow("reading differs") << "front=猫|reading=びょう"
                                         << "猫"
                                         << "ねこ" << false;
        // Without kana on the looked-up word there is nothing to compare the card's reading with,
        // so the matching front decides alone.
        QTest::newRow("reading differs, word without kana") << "front=猫|reading=びょう"
                                                            << "猫"
                                                            << "" << true;
        // The reverse case: a card without a reading cannot contradict the word's kana. A reading
        // rules a card out just when both sides have one and they differ.
        QTest::newRow("no reading on the card") << "jp=猫"
                                                << "猫"
                                                << "ねこ" << true;
        // With no front, jp or reading of its own, the card is matched by the jp and kana of its
        // attached word, and the next row shows that this kana can rule it out too.
        QTest::newRow("only in its word") << "wordjp=猫|wordkana=ねこ"
                                          << "猫"
                                          << "ねこ" << true;
        QTest::newRow("reading from its word differs") << "wordjp=猫|wordkana=びょう"
                                                       << "猫"
                                                       << "ねこ" << false;
        QTest::newRow("another word") << "front=犬|reading=ねこ"
                                      << "猫"
                                      << "ねこ" << false;
        // Trimming is one-sided: spaces around the card's front are ignored, but a space in the
        // looked-up word makes it another word.
        QTest::newRow("the word's jp is not trimmed") << "front=猫"
                                                      << " 猫"
                                                      << "" << false;
        // The reading is trimmed before it is tested for being empty, so two spaces do not count
        // as a reading that differs from ねこ.
        QTest::newRow("blank reading counts as none") << "front=猫|reading=  "
                                                      << "猫"
                                                      << "ねこ" << true;
    }
    void membershipMatchRule()
    {
        QFETCH(QString, cardJSON);
        QFETCH(QString, jp);
        QFETCH(QString, kana);
        QFETCH(bool, holds);
        DeckCard card;
        for (const QString& field : cardJSON.split(QLatin1Char('|'))) {
            const QString name = field.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first "=", spaces included, which the rows about trimming
            // depend on.
            const QString value = field.section(QLatin1Char('='), 1);
            // In a row, wordjp has to come before wordkana: it creates card.word, and wordkana
            // then writes into it.
            if (name == QLatin1String("front"))
                card.front = value;
            else if (name == QLatin1String("reading"))
                card.reading = value;
            else if (name == QLatin1String("jp"))
                card.jp = value;
            else if (name == QLatin1String("wordjp"))
                card.word = CardWord{value, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
            else if (name == QLatin1String("wordkana"))
                card.word->kana = value;
        }
        QCOMPARE(DeckCardRules::holdsWord(card, jp, kana), holds);
    }

    // The texts are compared word for word, since one status covers several reasons: 400 comes
    // with two different texts, and so does 409.
    void deckDeletionRefusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("status"); // 0: allowed
        QTest::addColumn<QString>("text");
        const QString wait = QStringLiteral("Дождитесь завершения текущей операции.");
        const QString cannot = QStringLiteral("Эту колоду нельзя удалить.");
        const QString notEmpty = QStringLiteral("Колода не пуста. Выберите, что сделать с карточками.");
        const QString other = QStringLiteral("Выберите другую колоду для переноса.");
        QTest::newRow("busy") << "busy" << 409 << wait;
        // Both reasons apply, and the temporary one is reported: 409 and a request to wait, not
        // the 400 for a default deck.
        QTest::newRow("busy beats the default flag") << "busy default" << 409 << wait;
        QTest::newRow("default in the sheet's info") << "info default" << 400 << cannot;
        QTest::newRow("children in the sheet's info") << "info children" << 400 << cannot;
        QTest::newRow("no longer in the list") << "gone" << 400 << cannot;
        QTest::newRow("default in the current list") << "list default" << 400 << cannot;
        QTest::newRow("sub-deck created since") << "new child" << 400 << cannot;
        // The deck itself is in the list, so this is not the "choose another deck" case; it gets
        // the general refusal.
        QTest::newRow("move to itself") << "move self" << 400 << cannot;
        // The "empty" action promises that there are no cards, and the count of 3 contradicts it.
        // Deleting or moving those cards is allowed with the same count.
        QTest::newRow("empty with cards") << "empty with cards" << 409 << notEmpty;
        QTest::newRow("empty without cards") << "empty" << 0 << QString();
        QTest::newRow("delete the cards") << "delete cards" << 0 << QString();
        QTest::newRow("move to a deck deleted since") << "move gone" << 400 << other;
        QTest::newRow("move to another deck") << "move" << 0 << QString();
    }
    void deckDeletionRefusals()
    {
        QFETCH(QString, situation);
        QFETCH(int, status);
        QFETCH(QString, text);
        // The starting point is a deletion that is allowed: deck "a" with 3 cards, "b" as the
        // default, nothing busy and the cards to be deleted. A situation then changes what its
        // name says, and "delete cards" changes nothing.
        DeckDeletionInfo info;
        info.deck = deck(QStringLiteral("a"));
        info.cardCount = 3;
        QList<Deck> decks{deck("a"), deck("b", true)};
        DeckDeletionAction action = DeckDeletionAction::deleteCards();
        bool busy = false;
        if (situation.startsWith(QLatin1String("busy")))
            busy = true;
        // Covers "info default" and "busy default". "list default" is kept out because there the
        // info must go on saying that the deck is not the default.
        if (situation.endsWith(QLatin1String("default")) && situation != QLatin1String("list default"))
            info.deck.isDefault = true;
        if (situation == QLatin1String("info children"))
            info.hasChildren = true;
        // Removes "a" from the current list while the info still describes it, as when the deck
        // has gone since the sheet was opened.
        if (situation == QLatin1String("gone"))
            decks.removeFirst();
        // The reverse of the info case: the flag is set just in the current list, so a check of
        // the info alone would let the deletion through.
        if (situation == QLatin1String("list default"))
            decks[0].isDefault = true;
        // The child shows up in the list alone and info.hasChildren is not touched, so the rule
        // has to look for decks whose parentId is "a".
        if (situation == QLatin1String("new child"))
            decks.append(deck("c", std::nullopt, QStringLiteral("a")));
        if (situation == QLatin1String("move self"))
            action = DeckDeletionAction::moveCards(QStringLiteral("a"));
        // Matches both "empty" rows; the exact comparison after it then sets the count to 0 for
        // the allowed one.
        if (situation.startsWith(QLatin1String("empty")))
            action = DeckDeletionAction::empty();
        if (situation == QLatin1String("empty"))
            info.cardCount = 0;
        // "x" is in no list, so the target is at fault and not the deck being deleted, which is
        // why this row has its own text.
        if (situation == QLatin1String("move gone"))
            action = DeckDeletionAction::moveCards(QStringLiteral("x"));
        // "b" is the default deck, which may not be deleted but may receive cards.
        if (situation == QLatin1String("move"))
            action = DeckDeletionAction::moveCards(QStringLiteral("b"));
        const auto refusal = DeckCardRules::deckDeletionRefusal(info, action, decks, busy);
        // 0 is the table's mark for "no refusal", not a status that the rule returns, so the text
        // is left unchecked.
        if (status == 0) {
            QVERIFY(!refusal);
        } else {
            QVERIFY(refusal);
            QCOMPARE(refusal->status, status);
            QCOMPARE(refusal->text, text);
        }
    }
};

QTEST_GUILESS_MAIN(DeckCardRulesTest)
#include "tst_deck_card_rules.moc"
