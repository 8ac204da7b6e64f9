// Which decks hold a looked-up word, against the stand-in service: the
// answer from memory, a fresh cache answering without a request, the
// service's search paged until the first match, failures and card changes
// dropping the whole load, loads that share a deck, and two loads of one
// word for different decks keeping each other's matches.

#include "DeckRig.h"

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

LookupHit word(const QString& jp, const QString& kana, const QString& ru = QStringLiteral("кошка"))
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.ru = ru;
    return hit;
}

// Builds a deck whose card number "at" is the match. The fronts of the others merely begin with
// the word (猫の0, 猫の2) and the reading is the same throughout, so a search that compared by prefix
// or by reading alone would match the wrong card. withWordAt(3, 1, "a") gives a0, a1 and a2 with
// the match in a1.
QList<ServerCard> withWordAt(int count, int at, const QString& prefix)
{
    QList<ServerCard> cards;
    for (int i = 0; i < count; ++i)
        cards.append({prefix + QString::number(i), i == at ? QStringLiteral("猫") : QStringLiteral("猫の") + QString::number(i),
                      QStringLiteral("перевод"), QStringLiteral("ねこ")});
    return cards;
}

} // namespace

class VocabularyMembershipTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. A cache file left by one test
    // could answer the next one and change its request count.
    void init() { removeCacheFiles(); }

    void unknownWordIsInNoDeck()
    {
        DeckRig rig;
        // No load has run, so nothing is recorded for this word and the answer is false.
        QVERIFY(!rig.model->hasVocabulary(word("猫", "ねこ"), QStringLiteral("a")));
    }

    void emptyDeckListDoesNothing()
    {
        DeckRig rig;
        // The call still names "a", but with no decks known there is nothing to search: the load
        // ends on return, and the loading map does not even gain a key for the word.
        rig.peer->decks.clear();
        QVERIFY(watch(rig.model->loadVocabularyMembership(word("猫", "ねこ"), QStringList{"a"}))->finished);
        QVERIFY(rig.peer->loadingVocabularyMembershipDeckIDsByHitID.isEmpty());
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    void freshCacheAnswersWithoutARequest_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<int>("requests");
        QTest::newRow("cached 10 s ago") << 10 << 0;
        // The limit is exclusive: an age of exactly 30 s is already too old, so the service is
        // asked.
        QTest::newRow("cached 30 s ago") << 30 << 1;
    }
    void freshCacheAnswersWithoutARequest()
    {
        QFETCH(int, ageSeconds);
        QFETCH(int, requests);
        DeckRig rig;
        rig.server["a"] = withWordAt(3, 1, QStringLiteral("a"));
        // The word is in the server's deck and in the cached card, so hasVocabulary() is true in
        // both rows and just the request count shows which one answered. The spaces around the
        // cached front check that it is trimmed before comparing.
        DeckCard cached = localCard(QStringLiteral("a1"), QStringLiteral(" 猫 "));
        rig.cache().insert(QStringLiteral("a"), {cached});
        rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("a"), rig.clock.monotonicNow() - std::chrono::seconds(ageSeconds));
        const LookupHit hit = word("猫", "ねこ");
        const auto load = watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("a")));
        QCOMPARE(rig.settledRequestCount(), requests);
        if (requests == 1) {
            // The word goes out as percent-encoded UTF-8, and three cards fit in one page of 200,
            // so no second page is asked for.
            QCOMPARE(rig.requests()[0].query(), QByteArray("q=%E7%8C%AB&page=1&perPage=200"));
        }
        // Searched once: not again until a reset.
        QVERIFY(watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}))->finished);
        // The count runs on from the start of the rig, so an unchanged number means the second
        // call sent nothing.
        QCOMPARE(rig.settledRequestCount(), requests);
    }

    void pagingStopsAtTheFirstMatch()
    {
        DeckRig rig;
        // Page 1 has the right front but the reading びょう, which must not count as a match for ねこ;
        // page 2 has both. As pageCount is 3, a third request would follow if the search did not
        // stop at the match.
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards", [](const StandInRequest& request) {
            const QString page = queryValue(request, QStringLiteral("page"));
            if (page == QLatin1String("2"))
                return StandInResponse::json("{\"cards\":[{\"front\":\"猫\",\"reading\":\"ねこ\"}],\"pageCount\":3}");
            return StandInResponse::json("{\"cards\":[{\"front\":\"猫\",\"reading\":\"びょう\"}],\"pageCount\":3}");
        });
        const LookupHit hit = word("猫", "ねこ");
        const auto load = watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("a")));
        QCOMPARE(rig.settledRequestCount(), 2);
    }

    void allDecksInListOrderWithNoMatch()
    {
        DeckRig rig;
        const LookupHit hit = word("猫", "ねこ");
        // nullopt asks for all the decks in the rig's list, here a, b and d, instead of a chosen
        // few.
        const auto load = watch(rig.model->loadVocabularyMembership(hit, std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(
            rig.paths(),
            (QList<QByteArray>{"/api/v1/vocab/decks/a/cards", "/api/v1/vocab/decks/b/cards", "/api/v1/vocab/decks/d/cards"}));
        QVERIFY(!rig.model->hasVocabulary(hit, QStringLiteral("a")));
        // Loaded means searched, not found: the three decks are recorded although none holds the
        // word, which tells "not there" from "not yet looked up".
        QCOMPARE(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.value(hit.id()).size(), 3);
        QVERIFY(rig.peer->loadingVocabularyMembershipDeckIDsByHitID.value(hit.id()).isEmpty());
    }

    void failureOfOneDeckPublishesNothing()
    {
        DeckRig rig;
        rig.server["a"] = withWordAt(2, 0, QStringLiteral("a"));
        // Decks are searched one after another, so "a" has already matched when "b" fails and "d"
        // has not been reached.
        rig.service->route("GET", "/api/v1/vocab/decks/b/cards", StandInResponse::json(errorBody("down"), 500));
        const LookupHit hit = word("猫", "ねこ");
        const auto load = watch(rig.model->loadVocabularyMembership(hit, std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(!rig.model->hasVocabulary(hit, QStringLiteral("a"))); // not even the first deck's match
        QVERIFY(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.value(hit.id()).isEmpty());
        // Ids left here would make later calls take the decks for still loading and skip them.
        QVERIFY(rig.peer->loadingVocabularyMembershipDeckIDsByHitID.value(hit.id()).isEmpty());
        QCOMPARE(rig.settledRequestCount(), 2); // "d" was never asked
        // All three can be searched again.
        rig.service->route("GET", "/api/v1/vocab/decks/b/cards", StandInResponse::json("{\"cards\":[]}"));
        KorvanelAPIClient::invalidateReads(); // as after any write
        const auto again = watch(rig.model->loadVocabularyMembership(hit, std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(again->finished, kNetworkWait);
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("a")));
        // Two requests from the failed load plus one each for a, b and d. Without the invalidation
        // above, the repeated search of "a" could come from the read cache and the count would
        // fall short.
        QCOMPARE(rig.settledRequestCount(), 5);
    }

    void cardChangeDuringTheLoadDropsIt()
    {
        DeckRig rig;
        rig.server["a"] = withWordAt(2, 0, QStringLiteral("a"));
        rig.holdIf = [](const StandInRequest&) { return true; };
        const LookupHit hit = word("猫", "ねこ");
        const auto load = watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}));
        // The request must be in flight before the change is reported, otherwise the change would
        // come too early to test anything.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // "x" is neither the searched deck nor one of its cards a0 and a1, yet the load is dropped
        // all the same.
        rig.peer->editorCardsChanged({QStringLiteral("x")}, {});
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(!rig.model->hasVocabulary(hit, QStringLiteral("a")));
        QVERIFY(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.isEmpty());
    }

    void twoCallsForOneDeckSendOneSearch()
    {
        DeckRig rig;
        rig.server["a"] = withWordAt(2, 0, QStringLiteral("a"));
        rig.holdIf = [](const StandInRequest&) { return true; };
        const LookupHit hit = word("猫", "ねこ");
        const auto first = watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The second call finds "a" already loading and does not wait for it. Its end therefore
        // does not mean the answer is known; that comes with the first load.
        QVERIFY(watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}))->finished); // ends at once
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QCOMPARE(rig.settledRequestCount(), 1);
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("a")));
    }

    // The lookup card asks for the default deck while the add-to-deck sheet
    // asks for the others: each keeps the other's matches, so the word is
    // not shown as missing from a deck that holds it.
    void loadsForOtherDecksKeepEachOthersMatches()
    {
        DeckRig rig;
        rig.server["a"] = withWordAt(2, 0, QStringLiteral("a"));
        rig.server["b"] = withWordAt(2, 1, QStringLiteral("b"));
        // Holds back "a" alone, so the later load for b and d can overtake the earlier one.
        rig.holdIf = [](const StandInRequest& request) { return request.path().endsWith("/a/cards"); };
        const LookupHit hit = word("猫", "ねこ");
        const auto card = watch(rig.model->loadVocabularyMembership(hit, QStringList{"a"}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        const auto sheet = watch(rig.model->loadVocabularyMembership(hit, std::nullopt)); // "a" is loading: b and d
        QTRY_VERIFY_WITH_TIMEOUT(sheet->finished, kNetworkWait);
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("b")));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(card->finished, kNetworkWait);
        // The load of "a" publishes last and has to add to what is recorded for the word;
        // replacing it would lose the match in "b".
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("a")));
        QVERIFY(rig.model->hasVocabulary(hit, QStringLiteral("b"))); // kept
        QVERIFY(!rig.model->hasVocabulary(hit, QStringLiteral("d")));
        // One request for a, one for b and one for d: the second load did not ask for "a" again.
        QCOMPARE(rig.settledRequestCount(), 3);
    }

    void wordsWithAnotherGlossAreTrackedApart()
    {
        DeckRig rig;
        rig.server["a"] = withWordAt(2, 0, QStringLiteral("a"));
        const LookupHit cat = word("猫", "ねこ", QStringLiteral("кошка"));
        const LookupHit other = word("猫", "ねこ", QStringLiteral("кот"));
        const auto load = watch(rig.model->loadVocabularyMembership(cat, QStringList{"a"}));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.model->hasVocabulary(cat, QStringLiteral("a")));
        // False although the deck holds a card that fits: this hit has its own record, and nothing
        // has been searched for it yet.
        QVERIFY(!rig.model->hasVocabulary(other, QStringLiteral("a")));
        KorvanelAPIClient::invalidateReads(); // the same search: not from the read cache
        const auto second = watch(rig.model->loadVocabularyMembership(other, QStringList{"a"}));
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, kNetworkWait);
        QCOMPARE(rig.settledRequestCount(), 2);
    }
};

// Runs on a QCoreApplication, without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(VocabularyMembershipTest)
#include "tst_vocabulary_membership.moc"
