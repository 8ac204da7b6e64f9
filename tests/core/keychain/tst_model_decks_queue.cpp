// The deck list and the default deck, and the review queue loading, against
// the stand-in service: one load at a time, stale answers dropped, the
// default-deck change, the per-deck queue requests merged, the level-filter
// paging, and a selection that changes while the queue loads.

#include "SyncRig.h"

#include "model/ReviewSelections.h"

#include <QSignalSpy>

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// The tests drive loadDecks, setDefaultDeck and loadQueue, and many hold an answer so that state
// can change between request and reply. Both loads remember what they were started for and drop an
// answer that no longer fits, but they clear their loading flag in either case. The queue load
// reads the stored deck selection and level filter, asks for each selected deck separately and
// merges the cards and due counts. Changing the default deck sends the change and then reads the
// list again, so the shown default comes from the service.
const QString decksUpdated = QStringLiteral("Колоды обновлены.");
const QString defaultUpdated = QStringLiteral("Колода по умолчанию обновлена.");
const QString cardsReady = QStringLiteral("Карточки готовы к повторению.");

// The extra text is placed right after the items array, so it has to start with its own comma: id
// 9 with a cursor as extra gives an object holding "items" and then "nextCursor".
QByteArray queueBody(const QList<QByteArray>& cardIDs, const QByteArray& extra = {})
{
    QByteArray items;
    for (const QByteArray& id : cardIDs)
        items += (items.isEmpty() ? "" : ",") + QByteArray("{\"cardId\":\"") + id + "\",\"jp\":\"w" + id + "\"}";
    return "{\"items\":[" + items + "]" + extra + "}";
}

// A card without an id becomes an empty string instead of being skipped, so the list keeps the
// length of the queue.
QStringList cardIDs(const QList<QueueItem>& items)
{
    QStringList ids;
    for (const QueueItem& item : items)
        ids.append(item.cardId.value_or(QString()));
    return ids;
}

} // namespace

class ModelDecksQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }

    void loadDecksOnceAndNormalise()
    {
        SyncRig rig;
        // Deck x is not in the service's list. Once the decks are loaded it is dropped from the
        // stored selection, and the single id left is stored as plain "a" instead of a JSON array.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("[\"a\",\"x\"]"));
        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(decksBody).heldUntilReleased());
        const auto first = watch(rig.model->loadDecks());
        const auto second = watch(rig.model->loadDecks());
        QVERIFY(second->finished); // returns at once, without waiting
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        // The second call neither queued up nor repeated the read.
        QCOMPARE(rig.service->requestCount(), 1);
        QCOMPARE(rig.model->status(), decksUpdated);
        QCOMPARE(rig.model->decks().size(), 2);
        QCOMPARE(rig.model->defaultDeck()->id, QStringLiteral("b"));
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("a"));
        QVERIFY(!rig.peer->isLoadingDeckList);
    }

    void loadDecksDropsStaleAnswers_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("deck cards changed") << 0;
        QTest::newRow("counters requested") << 1;
        QTest::newRow("account changed") << 2;
        QTest::newRow("counter refresh scheduled") << 3; // as a grade or a deck edit does
    }
    void loadDecksDropsStaleAnswers()
    {
        QFETCH(int, change);
        SyncRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(decksBody).heldUntilReleased());
        const auto load = watch(rig.model->loadDecks());
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Made while the answer is held, so the load started with the old values and has to notice
        // the difference when it resumes. Rows 1 and 3 both concern the counters: one raises the
        // version directly, the other goes through the scheduling call.
        if (change == 0)
            ++rig.peer->deckCardsMutationVersion;
        else if (change == 1)
            ++rig.peer->countersVersion;
        else if (change == 2)
            rig.peer->resetAccountState(QStringLiteral("other"));
        else
            rig.peer->scheduleCountersRefresh(false, false);
        // Read after the change, because an account reset may alter the status itself; what counts
        // is that the dropped load adds nothing.
        const QString before = rig.model->status();
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QVERIFY(rig.model->decks().isEmpty());
        QCOMPARE(rig.model->status(), before);
        // The flag has to come down for a dropped answer too, since loadDecks returns at once
        // while it is up and the list could never be loaded again.
        QVERIFY(!rig.peer->isLoadingDeckList);
    }

    void defaultDeckIsTheFirstFlagged()
    {
        SyncRig rig;
        Deck a, b, c;
        a.id = QStringLiteral("a");
        b.id = QStringLiteral("b");
        b.isDefault = true;
        c.id = QStringLiteral("c");
        c.isDefault = true;
        // Two decks are flagged and the earlier one, b, wins by list order. With no flag there is
        // no default at all; the first deck is not used as a substitute.
        rig.peer->decks = {a, b, c};
        QCOMPARE(rig.model->defaultDeck()->id, QStringLiteral("b"));
        rig.peer->decks = {a};
        QVERIFY(!rig.model->defaultDeck());
    }

    void setDefaultDeck()
    {
        SyncRig rig;
        rig.service->route("PATCH", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":true}"));
        // Gives the model its list with b as default. This GET is request 0, so the change below
        // is request 1 and its re-read request 2.
        const auto load = watch(rig.model->loadDecks());
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);

        // The default already: nothing is sent.
        QVERIFY(watch(rig.model->setDefaultDeck(rig.model->decks()[1]))->finished);
        QCOMPARE(rig.service->requestCount(), 1);
        QCOMPARE(rig.model->status(), decksUpdated);

        // The service's list now flags a. It is set before the call because the re-read follows
        // the PATCH without a pause the test could use.
        rig.service->route("GET", "/api/v1/vocab/decks",
                           StandInResponse::json(
                               "{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"isDefault\":true},{\"id\":\"b\",\"name\":\"B\"}]}"));
        const auto change = watch(rig.model->setDefaultDeck(rig.model->decks()[0]));
        // The flag goes up before the call returns, without waiting for the first answer.
        QVERIFY(rig.model->isLoadingModule());
        QTRY_VERIFY_WITH_TIMEOUT(change->finished, kNetworkWait);
        QCOMPARE(rig.service->request(1).method, QByteArray("PATCH"));
        // The path names the deck, so the body is just an empty object.
        QCOMPARE(rig.service->request(1).body, QByteArray("{}"));
        QCOMPARE(rig.service->request(2).path(), QByteArray("/api/v1/vocab/decks")); // not from the read cache
        QCOMPARE(rig.model->defaultDeck()->id, QStringLiteral("a"));
        QCOMPARE(rig.model->status(), defaultUpdated);
        QVERIFY(!rig.model->isLoadingModule());

        // The list read fails after the change: its text, the list kept.
        rig.service->route("PATCH", "/api/v1/vocab/decks/b", StandInResponse::json("{\"ok\":true}"));
        // The PATCH for b succeeds and only the read after it fails, which separates the two
        // steps.
        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(errorBody("list down"), 503));
        const auto failing = watch(rig.model->setDefaultDeck(rig.model->decks()[1]));
        QTRY_VERIFY_WITH_TIMEOUT(failing->finished, kNetworkWait);
        QCOMPARE(rig.model->status(), httpText(503, QStringLiteral("list down")));
        // Still a, although the service accepted b: the model does not move the flag itself and
        // waits for a list that shows it.
        QCOMPARE(rig.model->defaultDeck()->id, QStringLiteral("a"));
        QVERIFY(!rig.model->isLoadingModule());
    }

    void queueOfTwoDecksIsMerged()
    {
        SyncRig rig;
        rig.settings->set(QStringLiteral("reviewNewDeckID"),
                          ReviewDeckSelection::encoded({QStringLiteral("b"), QStringLiteral("a")}));
        rig.service->route("GET", "/api/v1/queue", [](const StandInRequest& request) {
            if (request.query().contains("deckId=a"))
                return StandInResponse::json(queueBody({"1", "2"}));
            return StandInResponse::json(queueBody({"2", "3"}));
        });
        // The two decks answer with different grammar counts, 2 and 9, so the check can tell which
        // one was taken.
        rig.service->route("GET", "/api/v1/due", [](const StandInRequest& request) {
            if (request.query().contains("deckId=a"))
                return StandInResponse::json("{\"grammar\":2,\"vocab\":3}");
            return StandInResponse::json("{\"grammar\":9,\"vocab\":4}");
        });
        const auto load = watch(rig.model->loadQueue(false, false));
        QVERIFY(rig.model->isLoadingModule());
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        // Answers 1, 2 and 2, 3 are joined in deck order, and the repeated card 2 keeps its first
        // place.
        QCOMPARE(cardIDs(rig.model->queueItems()), (QStringList{"1", "2", "3"}));
        // Grammar is the first deck's 2, neither 9 nor the sum 11. Vocab is 3 + 4 = 7, and the
        // total is worked out as 2 + 7 = 9.
        QCOMPARE(rig.model->reviewDue()->grammar, 2);
        QCOMPARE(rig.model->reviewDue()->vocab, 7);
        QCOMPARE(rig.model->reviewDue()->total, 9);
        QVERIFY(!rig.model->due()); // a deck selection: the account-wide counts stay
        QCOMPARE(rig.model->statsToday()->cards, 12);
        QCOMPARE(rig.model->status(), cardsReady);
        QVERIFY(!rig.model->isLoadingModule());
        QVERIFY(rig.peer->hasLoadedReviewQueue);

        // Due and stats requests are mixed in with these, so the queue requests are picked out by
        // path before their order is compared.
        QList<QByteArray> queueTargets;
        for (const StandInRequest& request : rig.service->requests()) {
            if (request.path() == "/api/v1/queue")
                queueTargets.append(request.target);
        }
        // The selection was given as b, a but is requested as a, b. This order matters, because it
        // decides the card order and which deck supplies the grammar count.
        QCOMPARE(queueTargets,
                 (QList<QByteArray>{"/api/v1/queue?type=vocab&limit=20&deckId=a", "/api/v1/queue?type=vocab&limit=20&deckId=b"}));

        // Loaded and unchanged: nothing is sent.
        const qsizetype sent = rig.service->requestCount();
        QVERIFY(watch(rig.model->loadQueue(false, false))->finished);
        QCOMPARE(rig.service->requestCount(), sent);
    }

    // The due counts of several decks: grammar from the first deck, vocab
    // summed only when every deck has it, total only when both are there.
    void dueCountsOfSeveralDecksCombine_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers"); // of decks a, b, c in turn
        QTest::addColumn<int>("grammar");               // -1: absent
        QTest::addColumn<int>("vocab");
        QTest::addColumn<int>("total");
        // The total of 50 sent by the first deck is ignored; the result is 2 + 7 = 9.
        QTest::newRow("both kinds everywhere")
            << QList<QByteArray>{"{\"grammar\":2,\"vocab\":3,\"total\":50}", "{\"grammar\":9,\"vocab\":4}"} << 2 << 7 << 9;
        // A partial sum of 3 would understate the work, so vocab is absent, and the total with it.
        // The second deck's own total of 9 does not stand in.
        QTest::newRow("second lacks vocab") << QList<QByteArray>{"{\"grammar\":2,\"vocab\":3}", "{\"grammar\":9,\"total\":9}"}
                                            << 2 << -1 << -1;
        QTest::newRow("first lacks vocab") << QList<QByteArray>{"{\"grammar\":2}", "{\"grammar\":9,\"vocab\":4}"} << 2 << -1
                                           << -1;
        // The second deck's grammar count of 9 does not fill the gap, so the total is missing
        // although vocab is 3 + 4 = 7.
        QTest::newRow("first lacks grammar")
            << QList<QByteArray>{"{\"vocab\":3}", "{\"grammar\":9,\"vocab\":4}"} << -1 << 7 << -1;
        QTest::newRow("second lacks grammar") << QList<QByteArray>{"{\"grammar\":2,\"vocab\":3}", "{\"vocab\":4}"} << 2 << 7 << 9;
        // One deck without vocab is enough to drop the sum, even as the last of three; grammar
        // still comes from the first.
        QTest::newRow("one lacks both") << QList<QByteArray>{"{\"grammar\":2,\"vocab\":3}", "{\"grammar\":1,\"vocab\":1}", "{}"}
                                        << 2 << -1 << -1;
        QTest::newRow("first lacks both") << QList<QByteArray>{"{}", "{\"grammar\":1,\"vocab\":1}"} << -1 << -1 << -1;
    }
    void dueCountsOfSeveralDecksCombine()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, grammar);
        QFETCH(int, vocab);
        QFETCH(int, total);
        SyncRig rig;
        // Takes as many ids as there are answers, so answer i belongs to deck i.
        const QStringList deckIDs = QStringList{"a", "b", "c"}.mid(0, answers.size());
        rig.settings->set(QStringLiteral("reviewNewDeckID"), ReviewDeckSelection::encoded(deckIDs));
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({"1"})));
        rig.service->route("GET", "/api/v1/due", [&](const StandInRequest& request) {
            for (qsizetype i = 0; i < deckIDs.size(); ++i) {
                // Compares the whole query, so a request with anything besides the deck id gets
                // the 404 and not a plausible count.
                if (request.query() == "deckId=" + deckIDs[i].toLatin1())
                    return StandInResponse::json(answers[i]);
            }
            return StandInResponse::json(errorBody("no such deck"), 404);
        });
        const auto load = watch(rig.model->loadQueue(false, false));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(rig.model->status(), cardsReady);
        const std::optional<DueResponse> due = rig.model->reviewDue();
        QVERIFY(due);
        // Turns the -1 of the data rows into an absent value, while a zero would stay a real
        // count.
        const auto count = [](int value) { return value < 0 ? std::nullopt : std::optional<qint64>(value); };
        QCOMPARE(due->grammar, count(grammar));
        QCOMPARE(due->vocab, count(vocab));
        QCOMPARE(due->total, count(total));
    }

    void levelFilterPagesAndFailsOnARepeatedCursor()
    {
        SyncRig rig;
        rig.settings->set(QStringLiteral("reviewLevelFilter"), QStringLiteral("N5,N4"));
        // Levels are compared without surrounding spaces and case, so " n4 " passes. Card 2 has no
        // level and card 3 is N1, so both are left out.
        const QByteArray page1 = "{\"items\":[{\"cardId\":\"1\",\"level\":\" n4 \"},{\"cardId\":\"2\"},"
                                 "{\"cardId\":\"3\",\"level\":\"N1\"}],\"nextCursor\":\"c1\"}";
        // Card 1 comes again and is kept once. There is no cursor to follow, so paging ends here
        // even though hasMore is true.
        const QByteArray page2 =
            "{\"items\":[{\"cardId\":\"1\",\"level\":\"N4\"},{\"cardId\":\"4\",\"level\":\"N5\"}],\"hasMore\":true}";
        rig.service->route("GET", "/api/v1/queue", [&](const StandInRequest& request) {
            return StandInResponse::json(request.query().contains("cursor=c1") ? page2 : page1);
        });
        const auto load = watch(rig.model->loadQueue(false, false));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(cardIDs(rig.model->queueItems()), (QStringList{"1", "4"}));
        // A level filter switches the request from pages of 20 to stable pages of 500, since the
        // filtering is done on the model's side and needs the whole queue.
        QCOMPARE(rig.service->request(rig.indexOf("/api/v1/queue")).query(), QByteArray("type=vocab&limit=500&order=stable"));
        QVERIFY(rig.model->due().has_value()); // all decks: the account-wide counts too

        // Each page names the same next cursor, so following it would never end. The load stops
        // with an error instead of publishing a partial queue.
        rig.service->route(
            "GET", "/api/v1/queue",
            StandInResponse::json(queueBody({"9"}, ",\"nextCursor\":\"same\"")).withHeader("Cache-Control", "no-store"));
        rig.settings->set(QStringLiteral("reviewLevelFilter"), QStringLiteral("N5"));
        const auto failing = watch(rig.model->loadQueue(true, true));
        QTRY_VERIFY_WITH_TIMEOUT(failing->finished, kNetworkWait);
        QCOMPARE(rig.model->reviewError(), QStringLiteral("Не удалось загрузить всю очередь повторений."));
        QCOMPARE(rig.model->status(), QStringLiteral("Не удалось загрузить всю очередь повторений."));
        // The failed load leaves the queue marked as not loaded, so a later call is not skipped.
        QVERIFY(!rig.peer->hasLoadedReviewQueue);
    }

    void selectionChangedWhileLoadingIsDroppedAndReloaded()
    {
        SyncRig rig;
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({"1"})).heldUntilReleased());
        const auto load = watch(rig.model->loadQueue(false, false));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The join adds no requests of its own: the count stays at the three of the first load.
        const auto joiner = watch(rig.model->loadQueue(true, false)); // same selection: joins
        QCOMPARE(rig.settledRequestCount(), 3);                       // queue, due and today once
        // Changed once the requests are out, so the answer on its way belongs to the old
        // selection.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("a"));
        // Set before the release, so the reload that follows finds the new answer; card 5 can only
        // come from a request sent after this point.
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({"5"})));
        rig.service->releaseAll();
        // Both callers are completed although their load was dropped; neither is left waiting for
        // the reload.
        QTRY_VERIFY_WITH_TIMEOUT(load->finished && joiner->finished, kNetworkWait);
        // The dropped load started a forced reload for the new selection.
        QTRY_COMPARE_WITH_TIMEOUT(cardIDs(rig.model->queueItems()), QStringList{"5"}, kNetworkWait);
        // The model records which selection its queue was loaded for, and this has to be the new
        // one.
        QCOMPARE(rig.peer->loadedReviewDeckID, QStringLiteral("a"));
        // The test holds no handle to the reload, so it follows its end through the loading flag.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isLoadingModule(), kNetworkWait);
    }

    void pendingGradeRefusesTheLoad()
    {
        SyncRig rig;
        // An empty request is enough, because the load checks whether a grade is waiting and not
        // what it contains.
        rig.peer->pendingReviewRequest = ReviewRequest{};
        // Refused before the first suspension, so the task is finished at once, the loading flag
        // stays down and nothing is sent.
        QVERIFY(watch(rig.model->loadQueue(true, false))->finished);
        QCOMPARE(rig.model->reviewError(), QStringLiteral("Повторите отправку оценки перед обновлением очереди."));
        QVERIFY(!rig.model->isLoadingModule());
        QCOMPARE(rig.settledRequestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ModelDecksQueueTest)
#include "tst_model_decks_queue.moc"
