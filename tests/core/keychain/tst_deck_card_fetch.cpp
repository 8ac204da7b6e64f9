// A deck's cards in full and in order, and the open deck's cards 50 at a
// time, against the stand-in service: one shared load per deck, a card
// change restarting it, abandonment by its last waiter, the listing's
// spacing and its misbehaviours, the first-page preview, the cache first,
// paging, and a late answer for a deck that is no longer open.

#include "DeckRig.h"

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "support/KorvanelAPIClientTestSeam.h"

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// QTest::addColumn and QFETCH carry values through QVariant, which needs these types declared as
// metatypes. The declarations have to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<std::chrono::nanoseconds>)

namespace {

// Compares as text, so a request without a page parameter matches no page number.
bool isPage(const StandInRequest& request, int page)
{
    return queryValue(request, QStringLiteral("page")) == QString::number(page);
}

} // namespace

// A full load reads a deck's details from /api/v1/vocab/decks/<id>/cards and then the listing from
// /api/v1/cards, which decides the order. Some tests call fetchOrderedDeckCards on the peer
// directly; others go through the model, which adds the cache, the shown list and the paging.
// holdIf keeps chosen answers back, so that a test can act in the middle of a load.
class DeckCardFetchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }
    // Runs after each test even when an assertion has returned early. The gate's clock is set for
    // the whole client and not for one rig, so a clock left behind would carry over into the next
    // test.
    void cleanup() { KorvanelAPIClientTestSeam::resetGateClock(); }

    // The second call comes before the event loop has run, so it has to join the load that the
    // first one started. Both callers get the full result, and each endpoint sees a single
    // request.
    void twoCallersShareOneLoad()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        // Moving index 2 to the front makes the listing a2, a0, a1.
        rig.server["a"].move(2, 0); // the listing's order wins over the details'
        const auto first = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        const auto second = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, kNetworkWait);
        QVERIFY(first->succeeded() && second->succeeded());
        const QStringList expected{"a2", "a0", "a1"};
        QCOMPARE(cardIDsOf(*first->value), expected);
        QCOMPARE(cardIDsOf(*second->value), expected);
        QCOMPARE((*first->value)[0].createdAt, QStringLiteral("2026-01-0"));
        // Three cards fit on one details page of 1000 and on one listing page. One request for
        // each is therefore the whole cost of a load, and a second one would mean that the callers
        // did not share.
        QCOMPARE(rig.requestsTo("/api/v1/vocab/decks/a/cards").size(), 1);
        QCOMPARE(rig.requestsTo("/api/v1/cards").size(), 1);
        QCOMPARE(rig.requestsTo("/api/v1/vocab/decks/a/cards")[0].query(), QByteArray("page=1&perPage=1000"));
        QVERIFY(rig.peer->deckLoadFlights.isEmpty()); // the last release removed it
    }

    // An edit (a write, which also empties the client's read cache) raises
    // the version while the listing is held: the next caller replaces the
    // load, which starts again from the first details page.
    void cardChangeRestartsTheLoadFromPageOne()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        rig.service->route("POST", "/api/v1/cards", StandInResponse::json("{\"ok\":true}"));
        // The edit below goes to this same path and has to be answered while the listing is still
        // held, which is what its own POST route is for.
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        const auto first = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        // A held listing means that the details have already been read. A second details request
        // can then only come from a load that began again.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The edited card belongs to deck b while the load is for deck a. The version is shared by
        // all decks, so a change in any of them outdates every load in progress.
        CardActionRequest suspend;
        suspend.action = QStringLiteral("suspend");
        suspend.cardId = QStringLiteral("b1");
        const auto edit = watch(rig.model->performCardAction(suspend, QStringLiteral("b")));
        QTRY_VERIFY_WITH_TIMEOUT(edit->finished, kNetworkWait);
        QVERIFY2(edit->succeeded(), qPrintable(edit->errorText()));
        // Lifted before the second call, so that the new load's listing is answered. The old
        // listing stays held until releaseAll().
        rig.holdIf = {};
        const auto second = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        // Checked before the release: the replacement must start right away and not wait for the
        // outdated load to end.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("/api/v1/vocab/decks/a/cards").size(), 2, kNetworkWait);
        rig.service->releaseAll();
        // The wait is doubled to leave room for a whole second load, listing included.
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, 2 * kNetworkWait);
        QVERIFY(!first->succeeded()); // the replaced load was cancelled
        QVERIFY2(second->succeeded(), qPrintable(second->errorText()));
        QCOMPARE(second->value->size(), 3);
        const QList<StandInRequest> details = rig.requestsTo("/api/v1/vocab/decks/a/cards");
        QVERIFY(isPage(details[0], 1) && isPage(details[1], 1));
    }

    // Leaving and giving up the load are two steps. The caller's result is cancelled inside
    // cancel(), while the load is dropped on a later turn of the event loop, once nobody waits for
    // it any more.
    void theOnlyWaiterCancelledEndsTheLoad()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        // Holding the details stops the load at its first step, so a listing request would prove
        // that it had gone on.
        rig.holdIf = [](const StandInRequest& request) { return request.path().endsWith("/a/cards"); };
        CancelSource caller;
        const auto waiter = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a"), caller.token()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        caller.cancel();
        QVERIFY(waiter->cancelled());                  // the caller leaves at once
        QCOMPARE(rig.peer->deckLoadFlights.size(), 1); // the abandonment is only scheduled
        QTRY_VERIFY_WITH_TIMEOUT(rig.peer->deckLoadFlights.isEmpty(), kNetworkWait);
        // The details answer is let through only after the load is gone. A total of one request
        // shows that the late answer did not wake it up again.
        rig.service->releaseAll();
        QCOMPARE(rig.settledRequestCount(), 1); // no listing page followed
    }

    // The load belongs to all its waiters together. When one leaves, its share is given back, and
    // the other still gets all 3 cards from the same requests.
    void oneOfTwoWaitersCancelledLeavesTheLoadRunning()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        rig.holdIf = [](const StandInRequest& request) { return request.path().endsWith("/a/cards"); };
        CancelSource caller;
        const auto leaving = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a"), caller.token()));
        const auto staying = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        caller.cancel();
        QCoreApplication::processEvents(); // the scheduled release runs
        // One turn of the event loop was enough to run the release. The entry is still there
        // because the second waiter keeps it.
        QCOMPARE(rig.peer->deckLoadFlights.size(), 1);
        rig.holdIf = {};
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(leaving->finished && staying->finished, kNetworkWait);
        QVERIFY(leaving->cancelled());
        QVERIFY(staying->succeeded());
        QCOMPARE(staying->value->size(), 3);
    }

    // The listing's pages leave 1.1 s apart on the gate's clock: none a
    // moment early, each as soon as its time comes.
    void listingPagesAreSpaced()
    {
        DeckRig rig;
        // From here the spacing passes only when the test advances the clock, so the limits can be
        // checked to the millisecond without real waiting.
        KorvanelAPIClientTestSeam::setGateClock(rig.clock);
        // With 200 cards on a listing page, 450 cards make three pages of 200, 200 and 50. The
        // third page is therefore asked for with the cursor 400.
        rig.server["a"] = serverCards(450, QStringLiteral("a"));
        const auto load = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("/api/v1/cards").size(), 1, kNetworkWait);
        // After 1099 ms the count is still page - 1, and one more millisecond lets the next
        // request out: 1 becomes 2, then 2 becomes 3. The loop waits for each arrival before it
        // advances again, since the next gap is counted from that request.
        for (qsizetype page = 2; page <= 3; ++page) {
            rig.clock.advance(1099ms);
            rig.settledRequestCount(); // whatever was sent by now has arrived
            QCOMPARE(rig.requestsTo("/api/v1/cards").size(), page - 1);
            rig.clock.advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("/api/v1/cards").size(), page, kNetworkWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY2(load->succeeded(), qPrintable(load->errorText()));
        QCOMPARE(load->value->size(), 450);
        const QList<StandInRequest> listing = rig.requestsTo("/api/v1/cards");
        QCOMPARE(listing.size(), 3);
        QCOMPARE(queryValue(listing[2], QStringLiteral("cursor")), QStringLiteral("400"));
    }

    // Both answers claim that more follows but give no way forward. Without a cursor the next page
    // cannot be asked for, and with "c1" again the client would ask for the same page forever.
    void misbehavingListingFails_data()
    {
        QTest::addColumn<QByteArray>("secondPage");
        QTest::newRow("more without a cursor") << QByteArray("{\"cards\":[],\"hasMore\":true}");
        QTest::newRow("a cursor repeated") << QByteArray("{\"cards\":[],\"hasMore\":true,\"nextCursor\":\"c1\"}");
    }
    void misbehavingListingFails()
    {
        QFETCH(QByteArray, secondPage);
        DeckRig rig;
        KorvanelAPIClientTestSeam::setGateClock(rig.clock);
        rig.server["a"] = serverCards(2, QStringLiteral("a"));
        // The first page is recognised by its missing cursor. It says hasMore is false but carries
        // a nextCursor, and a second request is still expected, so a cursor alone is enough for
        // the listing to go on.
        rig.service->route("GET", "/api/v1/cards", [secondPage](const StandInRequest& request) {
            if (queryValue(request, QStringLiteral("cursor")).isEmpty())
                return StandInResponse::json("{\"cards\":[{\"cardId\":\"a0\"}],\"hasMore\":false,\"nextCursor\":\"c1\"}");
            return StandInResponse::json(secondPage);
        });
        const auto load = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("/api/v1/cards").size(), 1, kNetworkWait);
        // The comma expression advances the clock by 2 s at each poll. This gets past the 1.1 s
        // gap no matter when the client begins to wait for it.
        QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(2s), load->finished), kNetworkWait);
        KorvanelAPIClientTestSeam::resetGateClock();
        // The load has to fail as a whole. Returning the one card already received would pass off
        // part of a deck as complete.
        QVERIFY(isInvalidResponse(load->error));
        QCOMPARE(rig.requestsTo("/api/v1/cards").size(), 2); // no loop
    }

    // An absent, zero or negative page count is treated as one page, so the first page is always
    // read and a strange value cannot start an endless or empty run.
    void detailsPagesFollowPageCount_data()
    {
        QTest::addColumn<std::optional<qint64>>("pageCount");
        QTest::addColumn<int>("pages");
        QTest::newRow("absent") << std::optional<qint64>() << 1;
        QTest::newRow("0") << std::optional<qint64>(0) << 1;
        QTest::newRow("1") << std::optional<qint64>(1) << 1;
        QTest::newRow("negative") << std::optional<qint64>(-2) << 1;
        QTest::newRow("3") << std::optional<qint64>(3) << 3;
    }
    // The listing names a0, a1 and a2, but each details page holds a single card. With a page
    // count of 1 only a0 has details, so the result has 1 card; with 3 it has all three. Listed
    // cards without details are left out.
    void detailsPagesFollowPageCount()
    {
        QFETCH(std::optional<qint64>, pageCount);
        QFETCH(int, pages);
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        // The card id follows from the page number: page 1 gives a0 and page 3 gives a2. A skipped
        // or repeated page would change the result.
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards", [pageCount](const StandInRequest& request) {
            const QString page = queryValue(request, QStringLiteral("page"));
            QByteArray body = "{\"cards\":[{\"cardId\":\"a" + QByteArray::number(page.toInt() - 1) + "\"}]";
            if (pageCount)
                body += ",\"pageCount\":" + QByteArray::number(*pageCount);
            return StandInResponse::json(body + "}");
        });
        const auto load = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(load->succeeded());
        const QList<StandInRequest> details = rig.requestsTo("/api/v1/vocab/decks/a/cards");
        QCOMPARE(details.size(), pages);
        // The pages have to be asked for in rising order from 1, not just in the right number.
        for (int i = 0; i < pages; ++i)
            QVERIFY(isPage(details[i], i + 1));
        QCOMPARE(load->value->size(), pages); // details the listing names
    }

    void emptyDeck()
    {
        DeckRig rig;
        rig.model->openDeck(deckNamed(QStringLiteral("a")));
        // Leftover cards are put straight into the list, so that an empty result has something to
        // clear. Without them a preview that did nothing would pass.
        rig.peer->selectedDeckCards = localCards(2, QStringLiteral("old"));
        const auto load = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(load->succeeded());
        QVERIFY(load->value->isEmpty());
        QVERIFY(rig.model->selectedDeckCards().isEmpty()); // the preview of an empty deck
        // The id is set although the list is empty. This is how a deck known to have no cards
        // differs from one whose load failed, where the id is cleared.
        QCOMPARE(rig.peer->selectedDeckCardsID, QStringLiteral("a"));
        // The details and the listing are both asked for; an empty details page does not cut the
        // load short.
        QCOMPARE(rig.settledRequestCount(), 2);
    }

    void previewShowsOnlyTheOpenDeck_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("the open deck") << true;
        QTest::newRow("another deck") << false;
    }
    // With 250 cards the first listing page brings 200 and the second, held here, the other 50. In
    // between, the open deck already shows its first cards, while a deck that is not open leaves
    // no trace until its load is complete.
    void previewShowsOnlyTheOpenDeck()
    {
        QFETCH(bool, open);
        DeckRig rig;
        rig.server["a"] = serverCards(250, QStringLiteral("a"));
        rig.model->openDeck(deckNamed(open ? QStringLiteral("a") : QStringLiteral("b")));
        // Only requests with a cursor are held, so the first listing page goes through and the
        // second one stops.
        rig.holdIf = [](const StandInRequest& request) {
            return request.path() == "/api/v1/cards" && !queryValue(request, QStringLiteral("cursor")).isEmpty();
        };
        const auto load = watch(rig.peer->fetchOrderedDeckCards(QStringLiteral("a")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        if (open) {
            // Of the 200 cards known so far one screen page of 50 is shown. The cache holds all
            // 200, so that paging can go on from there.
            QCOMPARE(rig.model->selectedDeckCards().size(), 50);
            QCOMPARE(rig.model->selectedDeckCards()[0].cardId, QStringLiteral("a0"));
            QVERIFY(rig.model->hasMoreDeckCards());
            QCOMPARE(rig.cache().value("a").size(), 200);
        } else {
            QVERIFY(rig.model->selectedDeckCards().isEmpty());
            QVERIFY(!rig.cache().contains("a"));
        }
        QVERIFY(!DeckRig::file().contains("a")); // memory only
        // Without an update time the partial entry cannot be taken for a fresh deck, and keeping
        // it out of the file means a restart never finds half a deck.
        QVERIFY(!rig.peer->deckCacheUpdatedAt.contains("a"));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        // The caller gets the complete deck in either case; the preview does not replace the
        // result.
        QCOMPARE(load->value->size(), 250);
    }

    // The reset comes while the listing is held, when the details are already in memory. The load
    // must still finish, so that its waiter is not left hanging, but the cache, the shown list and
    // the file stay empty.
    void accountResetDuringALoadReachesNothing()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        rig.model->openDeck(deckNamed(QStringLiteral("a")));
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        const auto load = watch(rig.model->loadDeckCards(deckNamed(QStringLiteral("a"))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QStringLiteral("other-token"));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.cache().isEmpty());
        QVERIFY(rig.model->selectedDeckCards().isEmpty());
        QVERIFY(!DeckRig::file().contains("a"));
    }

    // ---- Loading and paging ----

    void cachedDeckShowsAtOnce_data()
    {
        // The limit lies above 10 s, and an age of 30 s is already too old. The last row has no
        // time at all, as for cards read from the file, and such a deck is refreshed whatever its
        // real age.
        QTest::addColumn<std::optional<std::chrono::nanoseconds>>("age");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("refreshed 10 s ago") << std::optional<std::chrono::nanoseconds>(10s) << false;
        QTest::newRow("refreshed 30 s ago") << std::optional<std::chrono::nanoseconds>(30s) << true;
        QTest::newRow("read from the file") << std::optional<std::chrono::nanoseconds>() << true;
    }
    void cachedDeckShowsAtOnce()
    {
        QFETCH(std::optional<std::chrono::nanoseconds>, age);
        QFETCH(bool, refreshes);
        DeckRig rig;
        rig.seed(QStringLiteral("a"), localCards(120, QStringLiteral("a")));
        // The time is reckoned back from the rig's clock, the same one the age is later measured
        // against. When no age is given the entry is left out and not set to zero.
        if (age)
            rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("a"), rig.clock.monotonicNow() - *age);
        rig.model->openDeck(deckNamed(QStringLiteral("a")));
        const auto load = watch(rig.model->loadDeckCards(deckNamed(QStringLiteral("a"))));
        // The event loop has not run since the call, so the cards must have come from the cache.
        QVERIFY(load->finished); // no network wait
        QCOMPARE(rig.model->selectedDeckCards().size(), 50);
        QVERIFY(rig.model->hasMoreDeckCards());
        QVERIFY(!rig.model->isLoadingDeckCards());
        // A refresh in the background has its own flag. isLoadingDeckCards stays false because
        // there are already cards to look at.
        QCOMPARE(rig.peer->isRefreshingDeckCards(), refreshes);
        if (!refreshes)
            QCOMPARE(rig.settledRequestCount(), 0);
    }

    // Deck a has 120 cards, so the list grows from 50 to 100 to 120 and ends on page 3 with a
    // short page. Deck b has exactly 50, the edge case in which one full page must not promise
    // another.
    void pagingFromTheCache()
    {
        DeckRig rig;
        rig.seed(QStringLiteral("a"), localCards(120, QStringLiteral("a")));
        rig.seed(QStringLiteral("b"), localCards(50, QStringLiteral("b")));
        // Fresh times keep both decks from being refreshed. Otherwise the check for no requests at
        // the end could not hold.
        rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("a"), rig.clock.monotonicNow());
        rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("b"), rig.clock.monotonicNow());
        const Deck a = deckNamed(QStringLiteral("a"));
        rig.model->openDeck(a);
        QVERIFY(watch(rig.model->loadDeckCards(a))->finished);
        QVERIFY(watch(rig.model->loadMoreDeckCards(a))->finished);
        QCOMPARE(rig.model->selectedDeckCards().size(), 100);
        QVERIFY(rig.model->hasMoreDeckCards());
        QVERIFY(watch(rig.model->loadMoreDeckCards(a))->finished);
        QCOMPARE(rig.model->selectedDeckCards().size(), 120);
        QCOMPARE(rig.model->selectedDeckCards().last().cardId, QStringLiteral("a119"));
        QVERIFY(!rig.model->hasMoreDeckCards());
        QCOMPARE(rig.peer->selectedDeckCardsPage, 3);

        // Nothing for another deck, or once everything is shown.
        QVERIFY(watch(rig.model->loadMoreDeckCards(deckNamed(QStringLiteral("b"))))->finished);
        QVERIFY(watch(rig.model->loadMoreDeckCards(a))->finished);
        QCOMPARE(rig.model->selectedDeckCards().size(), 120);

        const Deck b = deckNamed(QStringLiteral("b"));
        rig.model->openDeck(b);
        QVERIFY(watch(rig.model->loadDeckCards(b))->finished);
        QCOMPARE(rig.model->selectedDeckCards().size(), 50);
        QVERIFY(!rig.model->hasMoreDeckCards());
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    // Opening a deck that is not cached fetches all 73 cards but shows only 50. The next page then
    // adds the last 23 without asking the service.
    void uncachedDeckLoadsWholeThenPagesFromTheCache()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(73, QStringLiteral("a"));
        const Deck a = deckNamed(QStringLiteral("a"));
        rig.model->openDeck(a);
        const auto first = watch(rig.model->loadDeckCards(a));
        const auto second = watch(rig.model->loadDeckCards(a)); // shares the load
        // True as soon as the call returns, before any answer, so a screen can show its progress
        // at once.
        QVERIFY(rig.model->isLoadingDeckCards());
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, kNetworkWait);
        QCOMPARE(rig.model->selectedDeckCards().size(), 50);
        QVERIFY(rig.model->hasMoreDeckCards());
        QVERIFY(!rig.model->isLoadingDeckCards());
        // The file gets the whole deck and not just the 50 cards on show.
        QCOMPARE(DeckRig::file().value("a").size(), 73);
        // Two requests are one details page and one listing page, which is the cost of a single
        // load for the two callers. The count is the same after paging further down, since that
        // page comes from the cache.
        QCOMPARE(rig.settledRequestCount(), 2);
        QVERIFY(watch(rig.model->loadMoreDeckCards(a))->finished);
        QCOMPARE(rig.model->selectedDeckCards().size(), 73);
        QVERIFY(!rig.model->hasMoreDeckCards());
        QCOMPARE(rig.settledRequestCount(), 2);
    }

    // Here the deck is on show but has no cache entry, so the next page has to come from the
    // service. It is appended to the list: 50 shown and 2 received make 52.
    void servicePaging()
    {
        DeckRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards",
                           StandInResponse::json("{\"cards\":[{\"cardId\":\"n1\"},{\"cardId\":\"n2\"}]}").heldUntilReleased());
        const Deck a = deckNamed(QStringLiteral("a"));
        rig.show(QStringLiteral("a"), localCards(50, QStringLiteral("a")));
        // Set by hand because loadMoreDeckCards does nothing when no further cards are expected.
        rig.peer->hasMoreDeckCards = true;
        const auto more = watch(rig.model->loadMoreDeckCards(a));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QVERIFY(watch(rig.model->loadMoreDeckCards(a))->finished); // one page at a time
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(more->finished, kNetworkWait);
        QCOMPARE(rig.settledRequestCount(), 1);
        // The 50 cards on show count as page 1, so page 2 is asked for with the same page size.
        // Another size would skip or repeat cards.
        QCOMPARE(rig.requests()[0].query(), QByteArray("page=2&perPage=50"));
        QCOMPARE(rig.model->selectedDeckCards().size(), 52);
        QCOMPARE(rig.peer->selectedDeckCardsPage, 2); // no page in the answer: one more
        QVERIFY(!rig.model->hasMoreDeckCards());      // no pageCount: nothing more
        QVERIFY(!rig.model->isLoadingMoreDeckCards());
    }

    // After a failed first load the old cards must not stay under the new deck's name. The list is
    // emptied, the id is cleared so that the deck does not count as loaded, and the error goes to
    // the status text.
    void firstLoadFailureEmptiesTheList()
    {
        DeckRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks/a/cards", StandInResponse::json(errorBody("down"), 500));
        const Deck a = deckNamed(QStringLiteral("a"));
        rig.show(QStringLiteral("a"), localCards(2, QStringLiteral("old")));
        const auto load = watch(rig.model->loadDeckCards(a));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.model->selectedDeckCards().isEmpty());
        QVERIFY(!rig.peer->selectedDeckCardsID);
        QVERIFY(!rig.model->hasMoreDeckCards());
        QCOMPARE(rig.model->status(), httpText(500, QStringLiteral("down")));
        QVERIFY(!rig.model->isLoadingDeckCards());
    }

    // The screens cannot end a load with their lifetime: a late answer for
    // deck A after deck B opened shows nothing of A.
    void lateAnswerForAnotherDeckShowsNothing()
    {
        DeckRig rig;
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        // Deck b is cached and fresh, so it can be shown in full while the answer for deck a is
        // still held. No request for b gets in the way.
        rig.seed(QStringLiteral("b"), localCards(4, QStringLiteral("b")));
        rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("b"), rig.clock.monotonicNow());
        rig.holdIf = [](const StandInRequest& request) { return request.path().endsWith("/a/cards"); };
        const Deck a = deckNamed(QStringLiteral("a"));
        const Deck b = deckNamed(QStringLiteral("b"));
        rig.model->openDeck(a);
        const auto loadA = watch(rig.model->loadDeckCards(a));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Switching decks does not cancel the load of deck a; it goes on without its screen.
        rig.model->openDeck(b);
        QVERIFY(watch(rig.model->loadDeckCards(b))->finished);
        QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), (QStringList{"b0", "b1", "b2", "b3"}));
        rig.holdIf = {};
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(loadA->finished, kNetworkWait);
        // The same four cards as before the release: the late answer found another deck open and
        // left the list alone.
        QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), (QStringList{"b0", "b1", "b2", "b3"}));
        QCOMPARE(rig.peer->selectedDeckCardsID, QStringLiteral("b"));
        QCOMPARE(rig.cache().value("a").size(), 3); // cached all the same
    }

    // The display list is looked for in the cache first, then in the shown list if that belongs to
    // the deck, and is otherwise empty. The first two are handed out by reference, so large decks
    // are not copied on each redraw.
    void displayListIsTheCacheWithoutACopy()
    {
        DeckRig rig;
        rig.seed(QStringLiteral("a"), localCards(5, QStringLiteral("a")));
        const QList<DeckCard>& shown = rig.model->deckCardsForDisplay(deckNamed(QStringLiteral("a")));
        // Addresses are compared and not contents, since a copy would hold equal cards. constFind
        // is used because value() would return a copy with an address of its own.
        QCOMPARE(&shown, &*rig.cache().constFind(QStringLiteral("a")));
        rig.show(QStringLiteral("b"), localCards(2, QStringLiteral("b")));
        // Deck b was shown without being cached, so the reference leads to the list on show
        // itself.
        QCOMPARE(&rig.model->deckCardsForDisplay(deckNamed(QStringLiteral("b"))), &rig.model->selectedDeckCards());
        QVERIFY(rig.model->deckCardsForDisplay(deckNamed(QStringLiteral("x"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(DeckCardFetchTest)
#include "tst_deck_card_fetch.moc"
