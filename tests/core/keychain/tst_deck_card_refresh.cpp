// The background refresh of cached decks and the refresh of one card,
// against the stand-in service: an edit during a refresh is never lost, a
// deck deleted meanwhile is not cached again, a failing deck is not retried,
// the drain order, the shown count, and the card found by its front text.

#include "DeckRig.h"

#include "base/Clock.h"

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// Each case builds its own DeckRig, puts cards into rig.server, schedules a refresh, and where
// timing matters holds one reply through holdIf, changes the model while it is held, then lets it
// go. What the refresh did is read from three places: the cache in memory, the cache file, and the
// requests the service received. The later cases drive refreshDeckCard instead, whose result is
// collected by watch().
class DeckCardRefreshTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The cache file
    // outlives a rig, so leftovers of one case would otherwise turn up in the next one's
    // DeckRig::file().
    void init() { removeCacheFiles(); }

    void withoutATokenNothingIsKept()
    {
        DeckRig rig;
        // With the token empty, scheduling must drop the request altogether: a deck left in
        // dirtyDeckIDs would wait for a run that nobody started.
        rig.peer->activeToken.clear();
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("a")});
        QVERIFY(rig.peer->dirtyDeckIDs.isEmpty());
        QVERIFY(!rig.peer->isRefreshingDeckCards());
    }

    void drainsInAscendingOrderInOneTask()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(2, QStringLiteral("a"));
        rig.server["b"] = serverCards(2, QStringLiteral("b"));
        rig.server["d"] = serverCards(2, QStringLiteral("d"));
        // Holding the first deck's details request keeps the run busy, so that "d" can be
        // scheduled while it is under way.
        rig.holdIf = [](const StandInRequest& request) { return request.path().endsWith("/a/cards"); };
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("b")});
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("a")});
        // The wait must come before "d" is scheduled, or "d" might simply be part of the set the
        // run started with. That the held request is the one for "a" also shows the first deck is
        // picked after both calls above.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("d")}); // taken by the same run
        rig.holdIf = {};
        rig.service->releaseAll();
        // Three decks are fetched one after another, hence three times the usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), 3 * kNetworkWait);
        QList<QByteArray> order;
        for (const StandInRequest& request : rig.requests()) {
            // A deck's refresh also asks /api/v1/cards for its listing; the prefix leaves those
            // requests out of the comparison.
            if (request.path().startsWith("/api/v1/vocab/decks/"))
                order.append(request.path());
        }
        // "b" was scheduled first, yet "a" goes first; one details request each.
        QCOMPARE(
            order,
            (QList<QByteArray>{"/api/v1/vocab/decks/a/cards", "/api/v1/vocab/decks/b/cards", "/api/v1/vocab/decks/d/cards"}));
        QCOMPARE(DeckRig::file().keys(), (QStringList{"a", "b", "d"}));
        // The deck that joined late gets its update time like the others.
        QVERIFY(rig.peer->deckCacheUpdatedAt.contains("d"));
    }

    // The centre: a refresh's listing page for deck D is held, a card of D is
    // edited (answered), then the stale page is released. The edit stays,
    // D is fetched again, and the file holds the edited card.
    void editDuringARefreshIsKept()
    {
        DeckRig rig;
        rig.server["d"] = serverCards(3, QStringLiteral("d"));
        // The cache needs an entry for "d" before the edit, since the edit is checked in that
        // entry while the refresh still hangs.
        rig.seed(QStringLiteral("d"), localCards(3, QStringLiteral("d")));
        rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true}"));
        // The listing is asked for after the deck's details, so at this point the run already
        // carries card texts from before the edit.
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("d")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);

        CardActionRequest edit;
        edit.action = QStringLiteral("update");
        edit.cardId = QStringLiteral("d1");
        edit.back = QStringLiteral("исправлено");
        // Only the listing is held; the POST is answered at once, so the edit completes inside the
        // refresh.
        const auto editing = watch(rig.model->performCardAction(edit, QStringLiteral("d")));
        QTRY_VERIFY_WITH_TIMEOUT(editing->finished, kNetworkWait);
        QVERIFY2(editing->succeeded(), qPrintable(editing->errorText()));
        QCOMPARE(rig.cache().value("d")[1].back, QStringLiteral("исправлено"));
        // Without this the second fetch would bring the old text back and overwrite the edit, and
        // the checks below would fail for a reason that has nothing to do with the stale page.
        rig.server["d"][1].back = QStringLiteral("исправлено"); // the service has it too

        // The hold is lifted before the release because the repeated fetch asks for the same
        // listing path and would be caught again.
        rig.holdIf = {};
        rig.service->releaseAll(); // the stale page
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), 3 * kNetworkWait);
        // One details request belongs to the discarded pass and one to its repeat.
        QCOMPARE(rig.requestsTo("/api/v1/vocab/decks/d/cards").size(), 2); // fetched again
        QCOMPARE(rig.cache().value("d")[1].back, QStringLiteral("исправлено"));
        QCOMPARE(DeckRig::file().value("d")[1].back, QStringLiteral("исправлено"));
        // The edit set only the back, so the creation time shows that the entry was replaced by
        // the second fetch and is not just the old entry with its new text. Card 1 of the service
        // carries "2026-01-1".
        QCOMPARE(rig.cache().value("d")[1].createdAt, QStringLiteral("2026-01-1")); // the fresh copy
    }

    void deckDeletedDuringItsFetchIsNotCachedAgain()
    {
        DeckRig rig;
        rig.server["d"] = serverCards(3, QStringLiteral("d"));
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("d")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Only the deck list changes here, with no deletion call and no word to the refresh. The
        // run therefore has to look the deck up again once its reply is in, before it stores
        // anything.
        rig.peer->decks.removeLast(); // "d" leaves the list
        rig.holdIf = {};
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), kNetworkWait);
        QVERIFY(!rig.cache().contains("d"));
        QVERIFY(!DeckRig::file().contains("d"));
        // A deck that is gone must also leave the dirty set, or it would be fetched again by a
        // later run.
        QVERIFY(rig.peer->dirtyDeckIDs.isEmpty());
    }

    void failingDeckKeepsItsEntryAndIsNotRetried()
    {
        DeckRig rig;
        // The seeded ids "old0" and "old1" make it visible if the failure empties or replaces the
        // entry.
        rig.seed(QStringLiteral("d"), localCards(2, QStringLiteral("old")));
        rig.service->route("GET", "/api/v1/vocab/decks/d/cards", StandInResponse::json(errorBody("down"), 500));
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("d")});
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), kNetworkWait);
        // The rig's clock moves a minute in steps of one second, so a timer that is set again
        // after each step would also get its chance to fire.
        for (int second = 0; second < 60; ++second)
            rig.clock.advance(1s);
        // The one request is the failed details request: the listing is not asked for after it,
        // and no retry follows.
        QCOMPARE(rig.settledRequestCount(), 1);
        QCOMPARE(cardIDsOf(rig.cache().value("d")), (QStringList{"old0", "old1"}));
        // The entry stays but gains no update time, so the old cards do not pass for freshly
        // fetched ones.
        QVERIFY(!rig.peer->deckCacheUpdatedAt.contains("d"));
        QVERIFY(rig.peer->dirtyDeckIDs.isEmpty());
    }

    // The refreshed list shows as many cards as before, but at least 50: with 130 on the service,
    // 120 stays 120 while 20 grows to 50.
    void openDeckKeepsItsShownCount_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("expected");
        QTest::newRow("120 shown") << 120 << 120;
        QTest::newRow("20 shown") << 20 << 50;
    }
    void openDeckKeepsItsShownCount()
    {
        QFETCH(int, shown);
        QFETCH(int, expected);
        DeckRig rig;
        rig.server["a"] = serverCards(130, QStringLiteral("a"));
        rig.show(QStringLiteral("a"), localCards(shown, QStringLiteral("a")));
        // Set by hand to a value the refresh would not arrive at by chance; the last check wants
        // it untouched.
        rig.peer->selectedDeckCardsPage = 3;
        // Called without a set, the model chooses the decks itself, and the open deck must be
        // among them.
        rig.peer->scheduleDeckCardsCacheRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), kNetworkWait);
        QCOMPARE(rig.model->selectedDeckCards().size(), expected);
        // Both rows leave cards unshown, 130 - 120 = 10 and 130 - 50 = 80, so there is more to
        // load.
        QVERIFY(rig.model->hasMoreDeckCards());
        QCOMPARE(rig.peer->selectedDeckCardsPage, 3);
    }

    void refreshOfAnotherDeckLeavesTheShownList()
    {
        DeckRig rig;
        rig.server["b"] = serverCards(3, QStringLiteral("b"));
        // The shown deck has two cards and the refreshed one three, so a list replaced by mistake
        // differs in both size and ids.
        rig.show(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("b")});
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->isRefreshingDeckCards(), kNetworkWait);
        QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), (QStringList{"a0", "a1"}));
        QCOMPARE(rig.cache().value("b").size(), 3);
    }

    void accountResetEndsTheRefresh()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        // Two decks are scheduled so that one is still waiting when the account changes.
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("a"), QStringLiteral("b")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QStringLiteral("other-token"));
        rig.holdIf = {};
        rig.service->releaseAll();
        // Checked without waiting: the reset itself ends the run, whether or not the held reply
        // has been read.
        QVERIFY(!rig.peer->isRefreshingDeckCards());
        QVERIFY(rig.peer->dirtyDeckIDs.isEmpty());
        // Both requests belong to "a", its details and its listing. "b" is not asked for any more,
        // and the late reply leaves the cache empty.
        QCOMPARE(rig.settledRequestCount(), 2);
        QVERIFY(rig.cache().isEmpty());
        // The next scheduling starts afresh for the new account.
        rig.peer->decks = {deckNamed(QStringLiteral("a"))};
        rig.peer->scheduleDeckCardsCacheRefresh(QSet<QString>{QStringLiteral("a")});
        // The flag is up as soon as the scheduling call returns, which is what the immediate check
        // in withoutATokenNothingIsKept relies on.
        QVERIFY(rig.peer->isRefreshingDeckCards());
    }

    // ---- One card ----

    void latestCopyPrefersTheCache()
    {
        DeckRig rig;
        DeckCard cached = localCard(QStringLiteral("a1"), QStringLiteral("cached"));
        // The same card id gets different fronts in the cache and in the shown list, so the front
        // tells which copy was returned.
        rig.cache().insert(QStringLiteral("a"), {cached});
        rig.show(QStringLiteral("a"), {localCard(QStringLiteral("a1"), QStringLiteral("shown"))});
        QCOMPARE(rig.model->latestDeckCard(QStringLiteral("a1"), QStringLiteral("a"))->front, QStringLiteral("cached"));
        // "b" has no cache entry, so the lookup falls back to the shown list.
        rig.show(QStringLiteral("b"), {localCard(QStringLiteral("b1"), QStringLiteral("shown"))});
        QCOMPARE(rig.model->latestDeckCard(QStringLiteral("b1"), QStringLiteral("b"))->front, QStringLiteral("shown"));
        // The card is on screen, but under deck "b". The deck id has to match too, and the result
        // is empty for a deck that is neither cached nor shown.
        QVERIFY(!rig.model->latestDeckCard(QStringLiteral("b1"), QStringLiteral("x")));
    }

    void cardRefreshKeepsLocalMetadata()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        rig.server["a"][1].back = QStringLiteral("свежее");
        DeckCard local = localCard(QStringLiteral("a1"), QStringLiteral("wa1"));
        local.createdAt = QStringLiteral("local-time");
        local.jitenRank = 5;
        // The card is second in the cache and first in the shown list, so the update must find it
        // by its id and not by a common position.
        rig.seed(QStringLiteral("a"), {localCard(QStringLiteral("a0"), QStringLiteral("wa0")), local});
        rig.show(QStringLiteral("a"), {local});
        const auto refresh = watch(rig.model->refreshDeckCard(local, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, kNetworkWait);
        QVERIFY2(refresh->succeeded(), qPrintable(refresh->errorText()));
        QCOMPARE(refresh->value->back, QStringLiteral("свежее"));
        QCOMPARE(refresh->value->createdAt, QStringLiteral("local-time"));
        QCOMPARE(refresh->value->jitenRank, 5);
        // The local copy has both a creation time and a rank, so no metadata request follows the
        // search.
        QCOMPARE(rig.settledRequestCount(), 1);
        // The search text is the card's front, which narrows the deck to likely matches before the
        // id is compared.
        QCOMPARE(queryValue(rig.requests()[0], QStringLiteral("q")), QStringLiteral("wa1"));
        QCOMPARE(queryValue(rig.requests()[0], QStringLiteral("perPage")), QStringLiteral("1000"));
        QCOMPARE(rig.cache().value("a")[1].back, QStringLiteral("свежее"));
        QCOMPARE(DeckRig::file().value("a")[1].back, QStringLiteral("свежее"));
        QCOMPARE(rig.model->selectedDeckCards()[0].back, QStringLiteral("свежее"));
    }

    void missingMetadataIsAskedFor()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        DeckCard local = localCard(QStringLiteral("a2"), QStringLiteral("wa2"));
        // One missing field is enough to cause the second request.
        local.createdAt = QStringLiteral("local-time"); // no rank
        rig.seed(QStringLiteral("a"), {local});
        const auto refresh = watch(rig.model->refreshDeckCard(local, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, kNetworkWait);
        QVERIFY2(refresh->succeeded(), qPrintable(refresh->errorText()));
        QCOMPARE(rig.settledRequestCount(), 2);
        QCOMPARE(queryValue(rig.requests()[1], QStringLiteral("ids")), QStringLiteral("a2"));
        // Once metadata is fetched it also replaces the creation time that was there, "local-time"
        // becoming "meta-a2"; local values are kept only when nothing had to be asked for.
        QCOMPARE(refresh->value->createdAt, QStringLiteral("meta-a2"));
        QCOMPARE(refresh->value->jitenRank, 77);
    }

    void cardWithoutIDIsFoundByItsFront()
    {
        DeckRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards", StandInResponse::json("{\"cards\":[{\"front\":\"猫\"}]}"));
        // The id stays unset, which leaves the front as the only thing to match on.
        DeckCard card;
        card.front = QStringLiteral("猫");
        const auto refresh = watch(rig.model->refreshDeckCard(card, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, kNetworkWait);
        QVERIFY(refresh->succeeded());
        QCOMPARE(rig.settledRequestCount(), 1); // no metadata without an id
        QVERIFY(rig.cache().isEmpty());         // neither cached nor shown: nothing stored
    }

    void cardOnALaterPageOrOnNone_data()
    {
        QTest::addColumn<int>("pageOfCard"); // 0: on no page
        QTest::newRow("on page 2") << 2;
        QTest::newRow("on no page") << 0;
    }
    void cardOnALaterPageOrOnNone()
    {
        QFETCH(int, pageOfCard);
        DeckRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards", [pageOfCard](const StandInRequest& request) {
            // With 0 the comparison fails for each page, so both pages carry only "zz". That card
            // has the same front "w", so the search must go by id when the card has one and not
            // settle for an equal front.
            const bool here = queryValue(request, QStringLiteral("page")) == QString::number(pageOfCard);
            return StandInResponse::json(here ? "{\"cards\":[{\"cardId\":\"a1\",\"front\":\"w\"}],\"pageCount\":2}"
                                              : "{\"cards\":[{\"cardId\":\"zz\",\"front\":\"w\"}],\"pageCount\":2}");
        });
        DeckCard card = localCard(QStringLiteral("a1"), QStringLiteral("w"));
        // Both metadata fields are filled in, so the two requests counted below can only be the
        // two pages.
        card.createdAt = QStringLiteral("t");
        card.jitenRank = 1;
        rig.seed(QStringLiteral("a"), {card});
        const auto refresh = watch(rig.model->refreshDeckCard(card, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, kNetworkWait);
        // On page 2 the card turns up with the second request; on no page the search ends there as
        // well, because pageCount is 2, and reports an invalid response.
        QCOMPARE(rig.settledRequestCount(), 2);
        if (pageOfCard == 0)
            QVERIFY(isInvalidResponse(refresh->error));
        else
            QVERIFY(refresh->succeeded());
    }

    void cardChangeDuringARefreshStoresNothing()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(2, QStringLiteral("a"));
        rig.server["a"][0].back = QStringLiteral("свежее");
        rig.holdIf = [](const StandInRequest&) { return true; };
        const DeckCard card = localCard(QStringLiteral("a0"), QStringLiteral("wa0"));
        rig.seed(QStringLiteral("a"), {card});
        const auto refresh = watch(rig.model->refreshDeckCard(card, QStringLiteral("a")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The change names "x", neither this card nor its deck. A change elsewhere is still enough
        // to make the running refresh give up its result.
        rig.peer->editorCardsChanged({QStringLiteral("x")}, {});
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(refresh->finished, kNetworkWait);
        QVERIFY(refresh->cancelled());
        // The service's card has a back and the seeded one has none, so an empty back proves that
        // the reply was not stored.
        QVERIFY(!rig.cache().value("a")[0].back);
    }
};

// Runs the cases under a QCoreApplication: the network and the timed waits need an event loop, but
// no display.
QTEST_GUILESS_MAIN(DeckCardRefreshTest)
#include "tst_deck_card_refresh.moc"
