// The deck and card edits against the stand-in service: where card actions
// go, a move, renaming, a card written by hand, bulk adds, creating a deck,
// and faults (a 500, "ok" false, a connection closed mid-body, a token
// change while the answer is held) that leave everything as it was.

#include "DeckRig.h"

#include "core/SameValue.h"

#include <QJsonArray>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// A body that is not a JSON object parses to an empty object, so a malformed request shows up as a
// failed comparison in the test and not as a crash.
QJsonObject bodyOf(const StandInRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Each test builds its own DeckRig, sets the routes first, starts one operation through watch()
// and lets the event loop run until the finished flag is set. Results are then read from up to
// three places that have to agree: the cache in memory, the cache file and the list on show.
class DeckCardEditsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a file
    // written by one row cannot feed the next one.
    void init() { removeCacheFiles(); }

    // The path depends on the form of the request as well as on the action. "suspend" with cardId
    // goes to /api/v1/cards, but the same action with a list of one goes to /api/v1/vocab/cards,
    // so a one-element list must not be folded into the single form. "update" takes the vocab path
    // even for a single card.
    void cardActionEndpoints_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("asList");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("suspend one card") << "suspend" << false << QByteArray("/api/v1/cards");
        QTest::newRow("unbury one card") << "unbury" << false << QByteArray("/api/v1/cards");
        QTest::newRow("suspend a list of one") << "suspend" << true << QByteArray("/api/v1/vocab/cards");
        QTest::newRow("update one card") << "update" << false << QByteArray("/api/v1/vocab/cards");
    }
    void cardActionEndpoints()
    {
        QFETCH(QString, action);
        QFETCH(bool, asList);
        QFETCH(QByteArray, path);
        DeckRig rig;
        // Both endpoints answer with success, so a wrong choice fails at the path comparison and
        // not earlier as an HTTP error.
        rig.service->route("POST", "/api/v1/cards", StandInResponse::json("{\"ok\":true}"));
        rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true}"));
        // Two cards give the ids a0 and a1. The action targets a1, which leaves a0 as the
        // neighbour that must stay untouched.
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        CardActionRequest request;
        request.action = action;
        if (asList)
            request.cardIds = QList<QString>{QStringLiteral("a1")};
        else
            request.cardId = QStringLiteral("a1");
        // The request itself carries no source deck. The second argument says whose cached cards
        // are to be changed once the service has agreed.
        const auto done = watch(rig.model->performCardAction(request, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(rig.requests()[0].path(), path);
        QCOMPARE(rig.requests()[0].body, json::encode(request)); // sent unchanged
        // Only "suspend" has its effect on the card checked, in memory and in the file alike. The
        // "unbury" and "update" rows are about the endpoint and the body.
        if (action == QLatin1String("suspend")) {
            QCOMPARE(rig.cache().value("a")[1].suspended, true);
            QCOMPARE(DeckRig::file().value("a")[1].suspended, true);
            QVERIFY(!rig.cache().value("a")[0].suspended);
        }
        QVERIFY(!rig.model->isWorking());
    }

    // Deck a starts as a0 to a3 and loses a1 and a3, which leaves a0 and a2 in their old order.
    // Three decks are involved, so that the source, the destination and the list on show can each
    // be checked separately.
    void moveTakesTheCardsOutOfTheSource()
    {
        DeckRig rig;
        rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true,\"moved\":2}"));
        rig.seed(QStringLiteral("a"), localCards(4, QStringLiteral("a")));
        rig.seed(QStringLiteral("b"), localCards(1, QStringLiteral("b")));
        // The list shown is another deck's, holding one of the moved cards.
        rig.show(QStringLiteral("d"), {localCard(QStringLiteral("a1"), "x"), localCard(QStringLiteral("d0"), "y")});
        CardActionRequest request;
        request.action = QStringLiteral("move");
        // a1 is named twice on purpose: a repeated id must neither fail the move nor take out a
        // further card.
        request.cardIds = QList<QString>{QStringLiteral("a1"), QStringLiteral("a3"), QStringLiteral("a1")};
        request.toDeckId = QStringLiteral("b");
        const auto done = watch(rig.model->performCardAction(request, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(cardIDsOf(rig.cache().value("a")), (QStringList{"a0", "a2"}));
        QCOMPARE(cardIDsOf(DeckRig::file().value("a")), (QStringList{"a0", "a2"}));
        QCOMPARE(cardIDsOf(rig.cache().value("b")), QStringList{"b0"}); // the destination's refresh brings them
        // The shown list belongs to deck d, yet a1 leaves it too. Removal from the list on show
        // goes by card id and not by the deck that is open.
        QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), QStringList{"d0"});
        // Without an update time the destination counts as stale, so its next load refreshes it
        // even though it has a cache entry.
        QVERIFY(!rig.peer->deckCacheUpdatedAt.contains("b"));
    }

    void renamingKeepsTheOtherFieldsAndClearsThePath()
    {
        DeckRig rig;
        rig.service->route("PUT", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":true}"));
        // The count of 12 and the path are not part of the answer, which is a bare "ok". The new
        // deck value therefore has to be made from the local one, keeping the count and dropping
        // the path, which ends in the old name.
        Deck a = deckNamed(QStringLiteral("a"), 12);
        a.path = QStringLiteral("Parent::A");
        a.description = QStringLiteral("old");
        // The deck is placed both in the list and, by openDeck, in the selection. A rename has to
        // reach both copies.
        rig.peer->decks[0] = a;
        rig.model->openDeck(a);
        const auto done = watch(rig.model->editDeck(QStringLiteral("a"), QStringLiteral("Новое"), QString()));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        // The null description still goes out, as an empty string. If the key were left out, the
        // service would not be told to clear the old text "old".
        QCOMPARE(bodyOf(rig.requests()[0]), (QJsonObject{{"name", "Новое"}, {"description", ""}}));
        const Deck renamed = rig.model->decks()[0];
        QCOMPARE(renamed.name, QStringLiteral("Новое"));
        QCOMPARE(renamed.description, QString());
        QVERIFY(!renamed.path);
        QCOMPARE(renamed.cardCount, 12);
        // All fields are compared here, so a selection updated in its name alone would fail.
        QVERIFY(sameValue(*rig.model->selectedDeck(), renamed));
        QCOMPARE(rig.model->decks()[1].name, QStringLiteral("B"));
        // A rename marks both sets of counters as out of date, although no count has changed.
        QVERIFY(rig.peer->countersNeedDecks && rig.peer->countersNeedOverview);
    }

    void cardWrittenByHand_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached deck") << true;
        QTest::newRow("deck without a cache entry") << false;
    }
    // In a cached deck the new card goes to the front: a0, a1 becomes new, a0, a1. A deck without
    // a cache entry must not gain one, because an entry holding just the new card would pass for
    // the whole deck.
    void cardWrittenByHand()
    {
        QFETCH(bool, cached);
        DeckRig rig;
        rig.service->route("POST", "/api/v1/vocab/decks/a/cards",
                           StandInResponse::json("{\"ok\":true,\"card\":{\"cardId\":\"new\",\"front\":\"手\"}}"));
        if (cached)
            rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        // What the service holds afterwards, for the open deck's refresh.
        rig.server["a"] = QList<ServerCard>{{QStringLiteral("new"), QStringLiteral("手"), QStringLiteral("рука"), QString()}}
            + serverCards(2, QStringLiteral("a"));
        // Open: its refresh follows the change; another deck for the uncached row.
        rig.show(cached ? QStringLiteral("a") : QStringLiteral("d"), localCards(2, QStringLiteral("a")));
        CreateCustomCardRequest request;
        request.front = QStringLiteral("手");
        request.back = QStringLiteral("рука");
        // Taken just before the call, so that the check below counts exactly one raise for one
        // created card. Loads already under way compare against this version and start again when
        // it moves.
        const quint64 version = rig.peer->deckCardsMutationVersion;
        const auto done = watch(rig.model->createCustomCard(QStringLiteral("a"), request));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(rig.peer->deckCardsMutationVersion, version + 1);
        if (cached) {
            // The same order is expected in all three places, so a card added at the end of one of
            // them would be noticed.
            QCOMPARE(cardIDsOf(rig.cache().value("a")), (QStringList{"new", "a0", "a1"}));
            QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), (QStringList{"new", "a0", "a1"}));
            QCOMPARE(cardIDsOf(DeckRig::file().value("a")), (QStringList{"new", "a0", "a1"}));
        } else {
            // Neither the memory cache nor the file may hold the deck, and the list of the other
            // open deck keeps its two cards.
            QVERIFY(!rig.cache().contains("a"));
            QVERIFY(!DeckRig::file().contains("a"));
            QCOMPARE(cardIDsOf(rig.model->selectedDeckCards()), (QStringList{"a0", "a1"}));
        }
    }

    void bulkAdd_data()
    {
        QTest::addColumn<int>("added");
        QTest::newRow("words added") << 3;
        QTest::newRow("nothing added") << 0;
    }
    // The review queue has to be fetched again only when words were really added. With 3 added the
    // loaded flag drops to false; with 0 it stays true and no reload is caused.
    void bulkAdd()
    {
        QFETCH(int, added);
        DeckRig rig;
        rig.service->route("POST", "/api/v1/vocab/decks/a/bulk",
                           StandInResponse::json("{\"ok\":true,\"added\":" + QByteArray::number(added)
                                                 + ",\"exists\":1,\"notFound\":[\"ёж\"],\"skipped\":[],\"tooLong\":[],\"total\":"
                                                   "200,\"elsewhere\":[]}"));
        // Set by hand to stand for a queue that was loaded earlier and has one item, so that both
        // the flag and the item can be followed through the call.
        rig.peer->hasLoadedReviewQueue = true;
        rig.peer->queueItems = {QueueItem{}};
        // All 200 entries are the same word, and the request is expected to carry all 200.
        // Duplicates are left for the service to sort out, not removed before sending.
        const QList<QString> words(200, QStringLiteral("猫"));
        const auto done = watch(rig.model->addWords(words, QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(done->value->added, added);
        QCOMPARE(done->value->notFound, QList<QString>{QStringLiteral("ёж")});
        QCOMPARE(bodyOf(rig.requests()[0]).value("words").toArray().size(), 200);
        QCOMPARE(rig.peer->hasLoadedReviewQueue, added == 0);
        // The item stays even when the flag was cleared, so the screen keeps its queue until a new
        // one arrives.
        QCOMPARE(rig.model->queueItems().size(), 1);
        QVERIFY(!rig.model->isWorking());
    }

    // Three stages run on one rig in this order: a blank name, a success, then a refusal. The
    // request indexes 0 and 1 in the middle stage hold only because the blank name sent nothing.
    void creatingADeck()
    {
        DeckRig rig;
        const QString before = rig.model->status();
        // The result is read without running the event loop, so a name made of white space has to
        // end the call at once. The status must not change either.
        QVERIFY(watch(rig.model->createDeck(QStringLiteral(" \n\t ")))->finished);
        QCOMPARE(rig.settledRequestCount(), 0);
        QCOMPARE(rig.model->status(), before);

        rig.service->route("POST", "/api/v1/vocab/decks", StandInResponse::json("{\"id\":\"n\",\"name\":\"Новая\"}"));
        // Set as if other work were running. The creation has to go ahead regardless of this flag.
        rig.peer->isWorking = true; // not gated
        const auto done = watch(rig.model->createDeck(QStringLiteral("  Новая \n")));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QCOMPARE(bodyOf(rig.requests()[0]), (QJsonObject{{"name", "Новая"}}));
        // The second request uses the same path as the first because the deck list is read again
        // after a success. The list then comes from the service and not from the answer to the
        // creation.
        QCOMPARE(rig.requests()[1].path(), QByteArray("/api/v1/vocab/decks"));
        QCOMPARE(rig.model->status(), QStringLiteral("Колоды обновлены."));
        QCOMPARE(rig.model->decks().size(), 2); // the list of SyncRig

        rig.service->route("POST", "/api/v1/vocab/decks", StandInResponse::json(errorBody("exists"), 409));
        const auto failed = watch(rig.model->createDeck(QStringLiteral("Новая")));
        QTRY_VERIFY_WITH_TIMEOUT(failed->finished, kNetworkWait);
        // A refusal by the service still counts as a finished, successful call. The failure
        // reaches the user through the status text alone, so a caller cannot learn of it from the
        // result.
        QVERIFY(failed->succeeded());
        QCOMPARE(rig.model->status(), httpText(409, QStringLiteral("exists")));
    }

    // No fault leaves a trace: the cache, the shown list, the file and the
    // data version are as before; isWorking ends unless the account changed.
    void faultsChangeNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("500") << 0;
        QTest::newRow("ok false") << 1;
        QTest::newRow("connection closed mid-body") << 2;
        QTest::newRow("token changed while held") << 3;
    }
    void faultsChangeNothing()
    {
        // The number picks the route below. For fault 2 the headers promise 40 bytes but only 8
        // are sent before the connection closes, so the answer breaks off inside the word "true".
        // For fault 3 a good answer is held back until the account has changed.
        QFETCH(int, fault);
        DeckRig rig;
        if (fault == 0)
            rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json(errorBody("boom"), 500));
        else if (fault == 1)
            rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":false}"));
        else if (fault == 2)
            rig.service->route(
                "POST", "/api/v1/vocab/cards",
                StandInResponse(200, "{\"ok\":tr", {{"Content-Type", "application/json"}, {"Content-Length", "40"}})
                    .closingAfter());
        else
            rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        rig.seed(QStringLiteral("a"), localCards(3, QStringLiteral("a")));
        rig.show(QStringLiteral("a"), localCards(3, QStringLiteral("a")));
        // Both copies are taken after seeding and showing and before the request, so they describe
        // the state that a failed edit must leave behind.
        const DeckCardsCacheStore::Cache cacheBefore = rig.cache();
        const DeckCardsCacheStore::Cache fileBefore = DeckRig::file();
        const quint64 version = rig.peer->deckCardsMutationVersion;
        CardActionRequest request;
        request.action = QStringLiteral("update");
        request.cardId = QStringLiteral("a1");
        request.front = QStringLiteral("変");
        const auto done = watch(rig.model->performCardAction(request, QStringLiteral("a")));
        // Waiting for the held answer makes sure the request went out under the old token.
        // Resetting earlier would test a request that was never sent.
        if (fault == 3) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
            rig.peer->resetAccountState(QStringLiteral("other-token"));
            rig.peer->isWorking = true; // as if the new account's work had begun
            rig.service->releaseAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(!done->succeeded());
        QVERIFY(sameValue(DeckRig::file(), fileBefore)); // the old account's file untouched
        if (fault == 3) {
            // A changed account ends the call as cancelled and not as an ordinary error, so
            // nothing of the old account is reported to the new one.
            QVERIFY(done->cancelled());
            QVERIFY(rig.model->isWorking()); // left to the account reset
            // The reset itself empties the cache in memory. The comparisons further down do not
            // apply to this row, hence the early return.
            QVERIFY(rig.cache().isEmpty());
            return;
        }
        // The status code has to survive in the error, and an "ok" of false counts as an invalid
        // response even though it came with status 200. The broken connection is only required to
        // fail, without a particular kind of error.
        if (fault == 0)
            QCOMPARE(httpOf(done->error).first, 500);
        if (fault == 1)
            QVERIFY(isInvalidResponse(done->error));
        QVERIFY(!rig.model->isWorking());
        QVERIFY(sameValue(rig.cache(), cacheBefore));
        // The seeded front text is "w" followed by the card id. Finding "wa1" shows that the new
        // front from the request was never put into the shown list ahead of the answer.
        QCOMPARE(rig.model->selectedDeckCards()[1].front, QStringLiteral("wa1"));
        QCOMPARE(rig.peer->deckCardsMutationVersion, version);
    }
};

// A core application without a GUI is enough, but it is needed: the network answers and the
// waiting macros depend on its event loop. The moc file is included below because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(DeckCardEditsTest)
#include "tst_deck_card_edits.moc"
