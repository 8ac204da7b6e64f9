// Deleting decks and cards against the stand-in service: what the deletion
// sheet is given, the refusals, everything a deletion makes stale, a card's
// deletion keeping the shown page full, and account changes meanwhile.

#include "DeckRig.h"

#include "model/JSONValue.h"

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// Wraps deck objects into the body of a deck listing. The argument is pasted in as it is, so
// several decks must already be separated by commas.
QByteArray decksJSON(const QByteArray& decks)
{
    return "{\"decks\":[" + decks + "]}";
}

} // namespace

class DeckDeletionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Several cases count the entries of the cache file, so it must not carry over from the
    // previous case or data row.
    void init() { removeCacheFiles(); }

    // The listing's count is taken when it is present and not negative. Otherwise the number comes
    // from the deck's own cards, and the service has four of them, hence 4 in the last two rows.
    void preparingReadsTheCount_data()
    {
        QTest::addColumn<QByteArray>("deckA");
        QTest::addColumn<int>("requests");
        QTest::addColumn<qint64>("count");
        QTest::newRow("count known") << QByteArray("{\"id\":\"a\",\"name\":\"A\",\"cardCount\":7}") << 2 << qint64(7);
        QTest::newRow("no count") << QByteArray("{\"id\":\"a\",\"name\":\"A\"}") << 3 << qint64(4);
        QTest::newRow("negative count") << QByteArray("{\"id\":\"a\",\"name\":\"A\",\"cardCount\":-1}") << 3 << qint64(4);
    }
    void preparingReadsTheCount()
    {
        QFETCH(QByteArray, deckA);
        QFETCH(int, requests);
        QFETCH(qint64, count);
        DeckRig rig;
        rig.server["a"] = serverCards(4, QStringLiteral("a"));
        // The listing gives "a" a child "c" and an unrelated deck "b", which settles both
        // hasChildren and the possible move targets.
        rig.service->route("GET", "/api/v1/vocab/decks",
                           StandInResponse::json(decksJSON(deckA
                                                           + ",{\"id\":\"c\",\"name\":\"C\",\"parentId\":\"a\"},"
                                                             "{\"id\":\"b\",\"name\":\"B\"}")));
        const auto prepared = watch(rig.model->prepareDeckDeletion(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(prepared->finished, kNetworkWait);
        QVERIFY2(prepared->succeeded(), qPrintable(prepared->errorText()));
        QCOMPARE(prepared->value->deck.id, QStringLiteral("a"));
        QCOMPARE(prepared->value->cardCount, count);
        QVERIFY(prepared->value->hasChildren);
        // The deck itself is left out while its child stays a valid target; "c" comes before "b"
        // as in the listing.
        QCOMPARE(prepared->value->destinations.size(), 2);
        QCOMPARE(prepared->value->destinations[0].id, QStringLiteral("c"));
        QCOMPARE(rig.model->decks().size(), 3);
        // The column is one above the number of requests sent: a known count takes the listing
        // alone, 2 - 1 = 1, and an unknown one adds a card request, 3 - 1 = 2.
        QCOMPARE(rig.settledRequestCount(), requests - 1);
        if (requests == 3)
            QCOMPARE(rig.requests()[1].query(), QByteArray("page=1&perPage=1"));
    }

    void preparingADeckThatIsGoneFails()
    {
        DeckRig rig;
        // The rig's own deck list still has "a". The fresh listing decides, so a deck removed
        // elsewhere is noticed before the sheet is filled.
        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(decksJSON("{\"id\":\"b\",\"name\":\"B\"}")));
        const auto prepared = watch(rig.model->prepareDeckDeletion(QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(prepared->finished, kNetworkWait);
        QVERIFY(isInvalidResponse(prepared->error));
    }

    // The situation number selects which one of the conditions in the test body is set up; the
    // other columns are the status and text the user gets. 409 stands for a state that can pass or
    // needs another choice, 400 for a request that cannot be carried out as given.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("a grade waits") << 0 << 409 << QStringLiteral("Дождитесь завершения текущей операции.");
        QTest::newRow("a module loads") << 1 << 409 << QStringLiteral("Дождитесь завершения текущей операции.");
        QTest::newRow("the default deck") << 2 << 400 << QStringLiteral("Эту колоду нельзя удалить.");
        QTest::newRow("not empty") << 3 << 409 << QStringLiteral("Колода не пуста. Выберите, что сделать с карточками.");
        QTest::newRow("move target gone") << 4 << 400 << QStringLiteral("Выберите другую колоду для переноса.");
    }
    void refusalsSendNothing()
    {
        QFETCH(int, situation);
        QFETCH(int, status);
        QFETCH(QString, text);
        DeckRig rig;
        DeckDeletionInfo info;
        info.deck = deckNamed(QStringLiteral("a"));
        // Two cards make the deck non-empty, which matters for situation 3: the empty() action is
        // refused while cards remain.
        info.cardCount = 2;
        DeckDeletionAction action = DeckDeletionAction::deleteCards();
        if (situation == 0)
            rig.peer->pendingReviewRequest = ReviewRequest{};
        if (situation == 1)
            rig.peer->isLoadingModule = true;
        // The flag is set on the model's deck and not on the copy in info, so the refusal must
        // consult the current list.
        if (situation == 2)
            rig.peer->decks[0].isDefault = true;
        if (situation == 3)
            action = DeckDeletionAction::empty();
        // "x" is in no deck list of the rig, as if the target had vanished while the sheet was
        // open.
        if (situation == 4)
            action = DeckDeletionAction::moveCards(QStringLiteral("x"));
        const auto done = watch(rig.model->deleteDeck(info, action));
        // No waiting here: a refusal is decided before anything is sent, so the result is ready
        // when the call returns.
        QVERIFY(done->finished);
        QCOMPARE(httpOf(done->error), std::pair(status, httpText(status, text)));
        // A refusal must not leave the model marked as busy, or later operations would be turned
        // away.
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    void deletionClearsWhatItMakesStale()
    {
        DeckRig rig;
        rig.service->route("DELETE", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":true}"));
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[]}"));
        // Three cached decks play three parts: "a" is deleted, "b" receives its cards and "d" has
        // nothing to do with it, so only "d" may survive in the cache.
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        rig.seed(QStringLiteral("b"), localCards(2, QStringLiteral("b")));
        rig.seed(QStringLiteral("d"), localCards(2, QStringLiteral("d")));
        rig.show(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        // One membership is already loaded and one is still loading. Both are dropped, since a
        // lookup begun before the deletion could answer with the deleted deck.
        rig.peer->vocabularyDeckIDsByHitID = {{QStringLiteral("k"), {QStringLiteral("a")}}};
        rig.peer->loadingVocabularyMembershipDeckIDsByHitID = {{QStringLiteral("k"), {QStringLiteral("b")}}};
        rig.peer->queueItems = {QueueItem{}};
        rig.peer->hasLoadedReviewQueue = true;
        rig.peer->lastReviewUndo = ReviewUndo{};
        rig.peer->overview = OverviewResponse{};
        // A visible review makes the model fetch the queue again after clearing it, which is why
        // the queue route is set up above.
        rig.peer->isReviewVisible = true;
        // The setting points at the deck to be deleted and has to be cleared, or new cards would
        // go on being looked for in a deck that no longer exists.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("a"));
        DeckDeletionInfo info;
        info.deck = deckNamed(QStringLiteral("a"));
        info.cardCount = 2;
        // Read before the call, so that the check below can demand exactly one step. A deck
        // refresh under way can tell from such a step that its data is out of date.
        const quint64 version = rig.peer->deckCardsMutationVersion;
        const auto done = watch(rig.model->deleteDeck(info, DeckDeletionAction::moveCards(QStringLiteral("b"))));
        // Busy from the moment the call returns, before the service has answered.
        QVERIFY(rig.model->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(rig.requests()[0].query(), QByteArray("moveToDeckId=b"));
        QCOMPARE(rig.peer->deckCardsMutationVersion, version + 1);
        QCOMPARE(rig.cache().keys(), QStringList{QStringLiteral("d")}); // the deleted deck and the move target
        QCOMPARE(DeckRig::file().keys(), QStringList{QStringLiteral("d")});
        QVERIFY(rig.model->vocabularyDeckIDsByHitID().isEmpty());
        QVERIFY(rig.peer->loadingVocabularyMembershipDeckIDsByHitID.isEmpty());
        QCOMPARE(rig.model->decks().size(), 2);
        // Passes for a removed setting as well as for an empty one.
        QVERIFY(rig.settings->text(QStringLiteral("reviewNewDeckID")).value_or(QString()).isEmpty());
        QVERIFY(rig.model->queueItems().isEmpty());
        QVERIFY(!rig.model->lastReviewUndo());
        QVERIFY(!rig.model->overview());
        QVERIFY(!rig.model->selectedDeck());
        QVERIFY(rig.model->selectedDeckCards().isEmpty());
        QVERIFY(!rig.peer->selectedDeckCardsID);
        QCOMPARE(rig.model->status(), QStringLiteral("Колода удалена."));
        QVERIFY(!rig.model->isWorking());
        // The visible review reloads its queue at once.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requestsTo("/api/v1/queue").isEmpty(), kNetworkWait);
    }

    // None of the three outcomes may touch the cache file: an HTTP error, a 200 whose body denies
    // success, and a success that arrives for an account no longer in use.
    void deletionFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("500") << 0;
        QTest::newRow("ok false") << 1;
        QTest::newRow("account changed") << 2;
    }
    void deletionFaults()
    {
        QFETCH(int, fault);
        DeckRig rig;
        if (fault == 0)
            rig.service->route("DELETE", "/api/v1/vocab/decks/a", StandInResponse::json(errorBody("boom"), 500));
        else if (fault == 1)
            rig.service->route("DELETE", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":false}"));
        else
            rig.service->route("DELETE", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        DeckDeletionInfo info;
        info.deck = deckNamed(QStringLiteral("a"));
        // The count in info is left at its default, so empty() is accepted although two cards are
        // cached: info decides, not the cache.
        const auto done = watch(rig.model->deleteDeck(info, DeckDeletionAction::empty()));
        // The account has to change between the sending of the request and its answer, so the
        // reply is held until the reset is done.
        if (fault == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
            rig.peer->resetAccountState(QStringLiteral("other-token"));
            rig.service->releaseAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        if (fault == 0)
            QCOMPARE(httpOf(done->error).first, 500);
        if (fault == 1)
            QVERIFY(isInvalidResponse(done->error));
        if (fault == 2)
            QVERIFY(done->cancelled());
        // Checked for each fault: the busy state ends on the failing and cancelled paths too.
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(DeckRig::file().value("a").size(), 2);
    }

    // The 3rd of 50 shown cards of a deck cached with 120: still 50 shown,
    // the former 51st now last.
    void cardDeletionKeepsThePageFull()
    {
        DeckRig rig;
        rig.service->route("POST", "/api/v1/vocab/cards", StandInResponse::json("{\"ok\":true}"));
        // Real counts are needed here, since the deletion lowers that of "a" from 120 to 119 and
        // must not push the 0 of "b" or touch it otherwise.
        rig.peer->decks = {deckNamed(QStringLiteral("a"), 120), deckNamed(QStringLiteral("b"), 0)};
        const QList<DeckCard> cards = localCards(120, QStringLiteral("a"));
        rig.seed(QStringLiteral("a"), cards);
        rig.show(QStringLiteral("a"), cards.mid(0, 50));
        rig.peer->vocabularyDeckIDsByHitID = {{QStringLiteral("k"), {QStringLiteral("a")}}};
        rig.peer->loadingVocabularyMembershipDeckIDsByHitID = {{QStringLiteral("k"), {QStringLiteral("b")}}};
        QueueItem item;
        item.cardId = QStringLiteral("a2");
        // One queued item is the deleted card and the other has no card id. Only the first may go,
        // so one item remains.
        rig.peer->queueItems = {item, QueueItem{}};
        const auto done = watch(rig.model->deleteDeckCard(cards[2], QStringLiteral("a")));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY2(done->succeeded(), qPrintable(done->errorText()));
        QCOMPARE(rig.requests()[0].body, QByteArray("{\"action\":\"delete\",\"cardIds\":[\"a2\"]}"));
        QCOMPARE(rig.model->selectedDeckCards().size(), 50);
        // The list was a0 to a49; without a2 there are 49, and a50 moves up from the cache to make
        // 50 again.
        QCOMPARE(rig.model->selectedDeckCards().last().cardId, QStringLiteral("a50"));
        QVERIFY(rig.model->hasMoreDeckCards());
        QCOMPARE(rig.cache().value("a").size(), 119);
        QCOMPARE(DeckRig::file().value("a").size(), 119);
        QCOMPARE(rig.model->decks()[0].cardCount, 119);
        QCOMPARE(rig.model->decks()[1].cardCount, 0);
        QCOMPARE(rig.model->queueItems().size(), 1);
        QVERIFY(rig.model->vocabularyDeckIDsByHitID().isEmpty());
        // Deck deletion clears both maps, card deletion only the loaded one.
        QVERIFY(!rig.peer->loadingVocabularyMembershipDeckIDsByHitID.isEmpty()); // left as it is
        // The clock has not moved since the call, so equality means the entry was stamped by this
        // deletion: the trimmed cache counts as current.
        QCOMPARE(rig.peer->deckCacheUpdatedAt.value("a"), rig.clock.monotonicNow());
    }

    void cardDeletionEdges_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("no card id") << 0;
        QTest::newRow("ok false") << 1;
        QTest::newRow("account changed") << 2;
    }
    void cardDeletionEdges()
    {
        QFETCH(int, situation);
        DeckRig rig;
        // Only the refusal is answered at once. The successful reply is held for the account
        // change; without a card id the route is not reached at all.
        rig.service->route("POST", "/api/v1/vocab/cards",
                           situation == 1 ? StandInResponse::json("{\"ok\":false}")
                                          : StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        DeckCard card = localCard(QStringLiteral("a1"), QStringLiteral("wa1"));
        if (situation == 0)
            card.cardId = QString();
        const auto done = watch(rig.model->deleteDeckCard(card, QStringLiteral("a")));
        if (situation == 0) {
            // With no id there is nothing to ask the service for, so the call succeeds at once and
            // the cached cards stay.
            QVERIFY(done->succeeded());
            QCOMPARE(rig.settledRequestCount(), 0);
            return;
        }
        if (situation == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
            rig.peer->resetAccountState(QStringLiteral("other-token"));
            rig.service->releaseAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        if (situation == 1) {
            try {
                // The watcher keeps the failure as an exception pointer, and rethrowing it is the
                // way to reach the fields of ModelError.
                std::rethrow_exception(done->error);
            } catch (const ModelError& error) {
                QCOMPARE(error.domain(), QStringLiteral("Korvanel"));
                QCOMPARE(error.code(), 1);
                QCOMPARE(error.text(), QStringLiteral("Не удалось удалить карточку."));
            } catch (...) {
                QFAIL("another error");
            }
        } else {
            // Unlike deleteDeck, which ends as cancelled when the account changes, this call ends
            // without an error; the file check below shows that it stored nothing all the same.
            QVERIFY(done->succeeded()); // returns normally
        }
        QCOMPARE(DeckRig::file().value("a").size(), 2);
    }
};

// No window is needed, just the event loop that carries the requests and the timed waits.
QTEST_GUILESS_MAIN(DeckDeletionTest)
#include "tst_deck_deletion.moc"
