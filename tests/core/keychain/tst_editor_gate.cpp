// The editor gate and what a change of cards makes stale, against the
// stand-in service: one edit at a time (the others get 409 and send
// nothing), input refused before the gate, and the propagation steps.

#include "DeckRig.h"

#include "model/JSONValue.h"

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// The tests set model state through the rig's peer, or hold a service answer to keep an edit under
// way, then call the edit or propagation step. They read back the error, the busy flag, the cards
// and the number of requests sent. An edit passes two barriers in a fixed order, first the check
// of its input and then the gate, and the kind of error tells which one stopped it. A finished
// edit goes on to mark what the changed cards make stale: the review queue, the undo, the counters
// and the cached decks.
const QString busyText = QStringLiteral("Дождитесь завершения текущей операции.");

QueueItem queued(const QString& cardID)
{
    QueueItem item;
    item.cardId = cardID;
    return item;
}

// Sets just the front besides the action and the card id; the other optional fields stay unset.
CardActionRequest update(const QString& cardID, const QString& front)
{
    CardActionRequest request;
    request.action = QStringLiteral("update");
    request.cardId = cardID;
    request.front = front;
    return request;
}

} // namespace

class EditorGateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The cache file outlives a
    // rig, so without this one row could start with the cards the previous one wrote.
    void init() { removeCacheFiles(); }

    void gateRefusesWhileBusy_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("another operation runs") << 0;
        QTest::newRow("a grade waits to be resent") << 1;
        QTest::newRow("no token") << 2;
    }
    void gateRefusesWhileBusy()
    {
        QFETCH(int, situation);
        DeckRig rig;
        // One condition per row is broken directly on the peer, so the refusal can be put down to
        // it. For the waiting grade an empty ReviewRequest is enough, because its presence counts
        // and not its content.
        if (situation == 0)
            rig.peer->isWorking = true;
        else if (situation == 1)
            rig.peer->pendingReviewRequest = ReviewRequest{};
        else
            rig.peer->activeToken.clear();
        // Read after the setup, since the first row has already raised the flag. A refusal that
        // lowered it there would let a second operation start beside the one still running.
        const bool before = rig.model->isWorking();
        std::exception_ptr error;
        try {
            rig.peer->beginEditorMutation();
        } catch (...) {
            error = std::current_exception();
        }
        // A missing token is not told apart from a running operation: all three rows expect the
        // same 409 and the same text.
        QCOMPARE(httpOf(error), std::pair(409, httpText(409, busyText)));
        QCOMPARE(rig.model->isWorking(), before);
    }

    void gateOpensForTheCurrentAccount()
    {
        DeckRig rig;
        // The review clock has to be running beforehand, or the last check would pass even if the
        // gate never touched it.
        rig.peer->reviewStartedAt = rig.clock.monotonicNow();
        // The gate returns the generation of the account it opened for, and raises the busy flag
        // before it returns.
        QCOMPARE(rig.peer->beginEditorMutation(), rig.peer->accountGeneration);
        QVERIFY(rig.model->isWorking());
        QVERIFY(!rig.peer->reviewStartedAt); // the review clock paused
    }

    // The centre: while an edit's answer is held, every other edit is
    // refused with 409 and sends nothing; the held edit then lands in the
    // cache, the shown list and the file.
    void heldEditKeepsOthersOutAndLands()
    {
        DeckRig rig;
        // The same three cards are put in twice, once for the cache and once for the shown list,
        // so the end of the test can see whether the edit reached both. Ids count from 0, which
        // puts card a1 at index 1.
        rig.seed(QStringLiteral("a"), localCards(3, QStringLiteral("a")));
        rig.show(QStringLiteral("a"), localCards(3, QStringLiteral("a")));
        rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        const auto first = watch(rig.model->performCardAction(update(QStringLiteral("a1"), QStringLiteral("新しい")), "a"));
        // Waiting until the service holds the request makes sure the edit is really in flight, so
        // the later count of 1 is this edit and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QVERIFY(rig.model->isWorking());

        // Another card of the same deck is refused too, so the gate covers more than the card
        // being edited. The five inputs from here on have to be valid in themselves; otherwise the
        // input check would answer first and the error would not be a 409.
        const auto second = watch(rig.model->performCardAction(update(QStringLiteral("a2"), QStringLiteral("x")), "a"));
        CreateCustomCardRequest custom;
        custom.front = QStringLiteral("手");
        custom.back = QStringLiteral("рука");
        const auto add = watch(rig.model->createCustomCard(QStringLiteral("a"), custom));
        const auto bulk = watch(rig.model->addWords({QStringLiteral("猫")}, QStringLiteral("a")));
        const auto rename = watch(rig.model->editDeck(QStringLiteral("a"), QStringLiteral("N"), QString()));
        DeckDeletionInfo info;
        info.deck = deckNamed(QStringLiteral("d"));
        const auto deletion = watch(rig.model->deleteDeck(info, DeckDeletionAction::deleteCards()));
        // The errors are read with no wait after the calls, so a refusal has to be settled by the
        // time the call hands back its task.
        for (const auto* refused : {&second->error, &add->error, &bulk->error, &rename->error, &deletion->error})
            QCOMPARE(httpOf(*refused), std::pair(409, httpText(409, busyText)));
        QCOMPARE(rig.settledRequestCount(), 1);

        // The service holds the edit from now on (the open deck's refresh reads it).
        rig.server["a"] = serverCards(3, QStringLiteral("a"));
        // Has to happen before the release, because the refresh may read the deck as soon as the
        // edit is answered and would bring the old front back.
        rig.server["a"][1].front = QStringLiteral("新しい");
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QVERIFY2(first->succeeded(), qPrintable(first->errorText()));
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(rig.cache().value("a")[1].front, QStringLiteral("新しい"));
        QCOMPARE(rig.model->selectedDeckCards()[1].front, QStringLiteral("新しい"));
        QCOMPARE(DeckRig::file().value("a")[1].front, QStringLiteral("新しい"));
        // The neighbouring card keeps its front: the edit is applied by card id and not to the
        // whole deck.
        QCOMPARE(rig.cache().value("a")[0].front, QStringLiteral("wa0"));
    }

    // Bad input is refused before the gate: invalidResponse even while
    // another operation runs, nothing sent, isWorking left as it was.
    void inputIsRefusedBeforeTheGate_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("no card id") << 0;
        QTest::newRow("1001 card ids") << 1;
        QTest::newRow("present empty cardIds") << 2;
        QTest::newRow("move to the same deck") << 3;
        QTest::newRow("move to an unknown deck") << 4;
        QTest::newRow("no words") << 5;
        QTest::newRow("201 words") << 6;
        QTest::newRow("deck id \"..\" in a path") << 7;
    }
    void inputIsRefusedBeforeTheGate()
    {
        QFETCH(int, operation);
        DeckRig rig;
        // With the gate already shut, the order of the two checks shows in the error: asking the
        // gate first would give a 409 instead of invalidResponse.
        rig.peer->isWorking = true;
        CardActionRequest request;
        request.action = QStringLiteral("move");
        std::shared_ptr<TaskOutcome<void>> outcome;
        if (operation == 0) {
            outcome = watch(rig.model->performCardAction(request, "a"));
        } else if (operation == 1) {
            // The ids run from "0" to "1000" without repeats, so dropping duplicates could not
            // bring the count down.
            QList<QString> ids;
            for (int i = 0; i < 1001; ++i)
                ids.append(QString::number(i));
            request.cardIds = ids;
            outcome = watch(rig.model->performCardAction(request, "a"));
        } else if (operation == 2) {
            // A list that is present but empty differs from one that is not set: the request is
            // refused even though it also names a single card.
            request.cardId = QStringLiteral("a1");
            request.cardIds = QList<QString>{};
            outcome = watch(rig.model->performCardAction(request, "a"));
        } else if (operation == 3 || operation == 4) {
            request.cardId = QStringLiteral("a1");
            // The source deck is the "a" passed to the call, so row 3 moves the card to where it
            // already is, while "x" is a deck this rig was never given.
            request.toDeckId = operation == 3 ? QStringLiteral("a") : QStringLiteral("x");
            outcome = watch(rig.model->performCardAction(request, "a"));
        } else if (operation == 7) {
            // In a URL path ".." means the parent segment, so as a deck id it could turn the
            // request towards a different resource.
            outcome = watch(rig.model->editDeck(QStringLiteral(".."), QStringLiteral("N"), QString()));
        }
        std::exception_ptr error;
        // For rows 5 and 6 outcome stays null, so they keep their own result and take the error
        // from it inside this branch.
        if (operation == 5 || operation == 6) {
            // This constructor makes 201 copies of one word. The count is therefore checked before
            // duplicates are merged, as a merged list would hold a single word.
            const auto bulk = watch(rig.model->addWords(QList<QString>(operation == 5 ? 0 : 201, QStringLiteral("猫")), "a"));
            QVERIFY(bulk->finished);
            error = bulk->error;
        } else {
            // Finished without any wait: the input check runs before the task first suspends.
            QVERIFY(outcome->finished);
            error = outcome->error;
        }
        QVERIFY(isInvalidResponse(error));
        QVERIFY(rig.model->isWorking());
        rig.peer->isWorking = false;
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    void changeOfOneDeckWithoutRemovedCards()
    {
        DeckRig rig;
        // Everything the change should clear is filled first, since a check for an empty map
        // proves nothing if the map was empty from the start.
        rig.peer->queueItems = {queued("x"), queued("y")};
        rig.peer->hasLoadedReviewQueue = true;
        rig.peer->lastReviewUndo = ReviewUndo{{{QStringLiteral("cardId"), JSONValue::fromString(QStringLiteral("x"))}}};
        rig.peer->vocabularyDeckIDsByHitID = {{QStringLiteral("猫-ねこ-кошка"), {QStringLiteral("a")}}};
        rig.peer->loadedVocabularyMembershipDeckIDsByHitID = rig.peer->vocabularyDeckIDsByHitID;
        rig.peer->loadingVocabularyMembershipDeckIDsByHitID = rig.peer->vocabularyDeckIDsByHitID;
        rig.peer->deckCacheUpdatedAt = {{QStringLiteral("a"), 1s}, {QStringLiteral("b"), 2s}};
        rig.model->openDeck(deckNamed(QStringLiteral("b"))); // another deck is open
        // Both versions are read after openDeck, so a step of exactly one belongs to
        // editorCardsChanged alone.
        const quint64 version = rig.peer->deckCardsMutationVersion;
        const quint64 counters = rig.peer->countersVersion;

        // The second argument lists the removed cards. It is empty here, so the undo for x and
        // both queue items have to survive.
        rig.peer->editorCardsChanged({QStringLiteral("a")}, {});
        QCOMPARE(rig.peer->deckCardsMutationVersion, version + 1);
        QVERIFY(rig.model->vocabularyDeckIDsByHitID().isEmpty());
        QVERIFY(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.isEmpty());
        QVERIFY(rig.peer->loadingVocabularyMembershipDeckIDsByHitID.isEmpty());
        // The queue is marked as not loaded while its items stay, so the user keeps the cards on
        // screen and the next load is not skipped as unnecessary.
        QVERIFY(!rig.peer->hasLoadedReviewQueue);
        QCOMPARE(rig.model->queueItems().size(), 2);
        QVERIFY(rig.model->lastReviewUndo());
        // Only the changed deck loses its update time; the entry of deck b is still valid.
        QCOMPARE(rig.peer->deckCacheUpdatedAt.keys(), QStringList{QStringLiteral("b")});
        QVERIFY(rig.peer->dirtyDeckIDs.isEmpty()); // not the open deck: nothing scheduled
        QVERIFY(!rig.peer->isRefreshingDeckCards());
        QCOMPARE(rig.peer->countersVersion, counters + 1); // the counter refresh is scheduled
        QVERIFY(rig.peer->countersNeedDecks && rig.peer->countersNeedOverview);
        QCOMPARE(rig.settledRequestCount(), 0); // the review is hidden: no queue reload
    }

    void removedCardsLeaveTheQueueAndTheUndo_data()
    {
        QTest::addColumn<QString>("undoCard");
        QTest::addColumn<bool>("undoKept");
        QTest::newRow("undo of the removed card") << "x" << false;
        QTest::newRow("undo of another card") << "y" << true;
    }
    void removedCardsLeaveTheQueueAndTheUndo()
    {
        QFETCH(QString, undoCard);
        QFETCH(bool, undoKept);
        DeckRig rig;
        rig.peer->queueItems = {queued("x"), queued("y"), queued("x"), QueueItem{}};
        rig.peer->lastReviewUndo = ReviewUndo{{{QStringLiteral("cardId"), JSONValue::fromString(undoCard)}}};
        rig.model->openDeck(deckNamed(QStringLiteral("a")));
        // Of the four items both copies of x go, the item without a card matches the empty id, and
        // y is left. The undo is dropped only when its own card is among the removed ones.
        rig.peer->editorCardsChanged({QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("x"), QString()});
        QCOMPARE(rig.model->queueItems().size(), 1); // the item without a card counts as the empty id
        QCOMPARE(rig.model->queueItems()[0].cardId, QStringLiteral("y"));
        QCOMPARE(bool(rig.model->lastReviewUndo()), undoKept);
        // The open deck is among the changed ones: its refresh is under way.
        QVERIFY(rig.peer->isRefreshingDeckCards());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requestsTo("/api/v1/vocab/decks/a/cards").isEmpty(), kNetworkWait);
    }

    void visibleReviewReloadsTheQueue()
    {
        DeckRig rig;
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[]}"));
        // Visibility is what sets this case apart from the hidden review above. The queue also
        // counts as loaded, and the reload has to happen in spite of that.
        rig.peer->isReviewVisible = true;
        rig.peer->hasLoadedReviewQueue = true;
        rig.peer->editorCardsChanged({QStringLiteral("a")}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requestsTo("/api/v1/queue").isEmpty(), kNetworkWait);
    }
};

QTEST_GUILESS_MAIN(EditorGateTest)
#include "tst_editor_gate.moc"
