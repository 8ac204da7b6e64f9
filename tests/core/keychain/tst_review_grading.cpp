// Grading, resending, undoing and timing review cards against the stand-in
// service: a grade the service did not take stays pending and goes out
// again byte for byte; only its own 4xx refusals drop it; the undo; the
// review clock on the fake clock; automatic word audio and context audio on
// mpv's null output; a cancelled queue load that is loaded again; and
// replies that arrive after the account changed.

#include "SyncRig.h"

#include "lookup/AudioFixtures.h"
#include "model/JSONCodec.h"
#include "support/KorvanelAPIClientTestSeam.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// The _data functions below hand StandInResponse values to QTest columns, and QFETCH reads them
// back through Qt's meta-type system. The macro specialises a Qt template, so it has to stand at
// global scope, with the type's full name.
Q_DECLARE_METATYPE(korvanel::StandInResponse)

namespace {

// These texts are compared whole with the model's status() and reviewError(), so a message
// reworded in the model has to be reworded here too.
const QString saved = QStringLiteral("Оценка сохранена.");
const QString undone = QStringLiteral("Последняя оценка отменена.");
const QString resendFirst = QStringLiteral("Повторите отправку оценки перед обновлением очереди.");
// The undo object is what makes lastReviewUndo() hold a value after a grade. Tests that answer
// with a bare {"ok":true} expect it to stay empty.
const QByteArray okWithUndo = "{\"ok\":true,\"undo\":{\"token\":\"u1\",\"cardId\":\"c1\"}}";

QueueItem card(const QString& id, const QString& jp = QStringLiteral("猫"))
{
    QueueItem item;
    item.cardId = id;
    item.jp = jp;
    item.kana = QStringLiteral("ねこ");
    return item;
}

// Builds the JSON by hand and does not escape the ids, so pass plain ones. {c1, c2} gives two
// items parted by a comma; an empty list gives {"items":[]}.
QByteArray queueBody(const QStringList& ids)
{
    QByteArray items;
    for (const QString& id : ids)
        items += (items.isEmpty() ? "" : ",") + ("{\"cardId\":\"" + id.toUtf8() + "\",\"jp\":\"w\"}");
    return "{\"items\":[" + items + "]}";
}

// A rig whose queue of `ids` counts as loaded for the stored selection.
struct ReviewRig : SyncRig {
    // Fills the model through the peer and sends nothing, so a test that counts requests starts
    // from zero.
    explicit ReviewRig(const QStringList& ids = {QStringLiteral("c1"), QStringLiteral("c2")})
    {
        QList<QueueItem> items;
        for (const QString& id : ids)
            items.append(card(id));
        peer->queueItems = items;
        // These three fields record the selection the queue was loaded for. They have to agree
        // with the stored settings, or a grade would count as made under a changed selection and
        // start a reload, which lastCardOrChangedSelectionReloads() brings about on purpose.
        peer->hasLoadedReviewQueue = true;
        peer->loadedReviewLevelFilter = QStringLiteral("all");
        peer->loadedReviewDeckID = std::nullopt;
        // A reload gets the same ids back, unless the test routes this path again with another
        // answer.
        service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody(ids)));
    }

    // The path has to match exactly, which keeps /api/v1/review/undo out of the list.
    QList<StandInRequest> grades() const
    {
        QList<StandInRequest> result;
        for (const StandInRequest& request : requests()) {
            if (request.path() == "/api/v1/review")
                result.append(request);
        }
        return result;
    }

    // Spins the event loop until the task ends or the network wait runs out. On a timeout the QTRY
    // macro does a bare return, which would not compile in a function with a result; hence the
    // lambda. The caller gets the outcome even then, so it still has to check succeeded(). Do not
    // use this for a reply that is held: nothing would release it.
    template<class T>
    std::shared_ptr<TaskOutcome<T>> run(QCoro::Task<T> task)
    {
        auto outcome = watch(std::move(task));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait); }();
        return outcome;
    }
};

// A card without an id becomes an empty string instead of being skipped, so the list keeps the
// queue's length. One anonymous card gives {""}, which differs from the {} of an emptied queue.
QStringList cardIDs(const QList<QueueItem>& items)
{
    QStringList ids;
    for (const QueueItem& item : items)
        ids.append(item.cardId.value_or(QString()));
    return ids;
}

// A body that is not a JSON object gives an empty object. Its values then read as "" and 0, so the
// comparisons fail and nothing crashes.
QJsonObject jsonOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// Each test builds its own ReviewRig, so queue, routes and clock are not shared. What outlives a
// test is handled by the first three slots: the audio output is set once, cache files go before
// each data row, and the client's timeouts are put back after each row.
class ReviewGradingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }
    void init() { removeCacheFiles(); }
    // Runs after a failed row as well, so the short timeouts of the "stalled body" row cannot leak
    // into the next one.
    void cleanup() { KorvanelAPIClientTestSeam::resetSessionTimeouts(); }

    void refusalsSendNothing_data()
    {
        // The number picks the case in the switch of refusalsSendNothing(); keep the two in step.
        QTest::addColumn<int>("refusal");
        QTest::newRow("busy") << 0;
        QTest::newRow("loading") << 1;
        QTest::newRow("grade pending") << 2;
        QTest::newRow("rating 0") << 3;
        QTest::newRow("rating 5") << 4;
        QTest::newRow("empty queue") << 5;
        QTest::newRow("card without id") << 6;
    }
    // Each row sets up one reason for rateCurrentCard() to do nothing. A refusal is not an error:
    // the task succeeds, no request goes out, the queue stays as it was and reviewError() stays
    // empty.
    void refusalsSendNothing()
    {
        QFETCH(int, refusal);
        ReviewRig rig;
        // A valid rating by default, so the rows that leave it alone are refused for their own
        // reason only.
        int rating = 3;
        std::optional<ReviewRequest> pending;
        switch (refusal) {
        case 0: rig.peer->isWorking = true; break;
        case 1: rig.peer->isLoadingModule = true; break;
        case 2:
            pending = ReviewRequest{QStringLiteral("c9"), 1, 5, QStringLiteral("2025-01-01T00:00:00.000Z"),
                                    QStringLiteral("self_grade")};
            rig.peer->pendingReviewRequest = pending;
            break;
        case 3: rating = 0; break;
        case 4: rating = 5; break;
        case 5: rig.peer->queueItems.clear(); break;
        case 6: {
            // cardId stays unset, so there is nothing a grade could name, although the card has a
            // word to show.
            QueueItem anonymous;
            anonymous.jp = QStringLiteral("猫");
            rig.peer->queueItems = {anonymous};
            break;
        }
        }
        const auto queueBefore = rig.model->queueItems();
        QVERIFY(rig.run(rig.model->rateCurrentCard(rating))->succeeded());
        QCOMPARE(rig.settledRequestCount(), 0);
        QCOMPARE(cardIDs(rig.model->queueItems()), cardIDs(queueBefore));
        // The "grade pending" row must keep its old request, and the other rows must not create
        // one.
        QCOMPARE(rig.model->pendingReviewRequest().has_value(), pending.has_value());
        QCOMPARE(rig.model->reviewError(), std::nullopt);
    }

    void gradeIsBuiltOnceAndAccepted_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("looked");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("reviewedAt");
        QTest::newRow("2.5 s") << std::chrono::milliseconds(2500) << qint64(2500) << QStringLiteral("2025-01-01T00:00:02.500Z");
        // Only the interval is capped. 40 minutes are 2400000 ms, sent as 1800000, which is 30
        // minutes; reviewedAt still shows the full 40 minutes on the wall clock.
        QTest::newRow("40 min is capped") << std::chrono::milliseconds(40min) << qint64(1800000)
                                          << QStringLiteral("2025-01-01T00:40:00.000Z");
        QTest::newRow("sub-millisecond truncated")
            << std::chrono::milliseconds(1) << qint64(1) << QStringLiteral("2025-01-01T00:00:00.001Z");
    }
    // The expected time stamps rest on the fake clock starting at 2025-01-01T00:00:00.000Z:
    // advancing it by 2500 ms gives 00:00:02.500Z. One advance moves both the monotonic interval
    // and the wall time.
    void gradeIsBuiltOnceAndAccepted()
    {
        QFETCH(std::chrono::milliseconds, looked);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, reviewedAt);
        ReviewRig rig;
        rig.service->route("POST", "/api/v1/review", StandInResponse::json(okWithUndo));
        // The interval runs from this call, so it has to come before the clock is advanced.
        rig.model->beginReviewTiming();
        rig.clock.advance(looked);
        QVERIFY(rig.run(rig.model->rateCurrentCard(3))->succeeded());

        QCOMPARE(rig.grades().size(), 1);
        const QJsonObject body = jsonOf(rig.grades().first().body);
        QCOMPARE(body.value(QStringLiteral("cardId")).toString(), QStringLiteral("c1"));
        QCOMPARE(body.value(QStringLiteral("rating")).toInteger(), 3);
        QCOMPARE(body.value(QStringLiteral("elapsedMs")).toInteger(), elapsedMs);
        QCOMPARE(body.value(QStringLiteral("reviewedAt")).toString(), reviewedAt);
        QCOMPARE(body.value(QStringLiteral("answerMode")).toString(), QStringLiteral("self_grade"));

        QCOMPARE(rig.model->pendingReviewRequest(), std::nullopt);
        QCOMPARE(cardIDs(rig.model->queueItems()), QStringList{QStringLiteral("c2")});
        QVERIFY(rig.model->lastReviewUndo().has_value());
        QCOMPARE(rig.model->status(), saved);
        QVERIFY(!rig.model->isWorking());
        // The next card's clock starts from zero.
        QCOMPARE(rig.peer->timedReviewCardID, QStringLiteral("c2"));
        QCOMPARE(rig.peer->reviewElapsed, 0.0);
        QVERIFY(rig.peer->reviewStartedAt.has_value());
        // Cards are left and the selection is the loaded one: only the counters refresh.
        QCOMPARE(rig.settledRequestCount(), 1);
    }

    // The order matters because a grade that was sent before it was recorded could be lost if the
    // answer never came.
    void theRequestIsPendingBeforeItIsSent()
    {
        ReviewRig rig;
        rig.service->route("POST", "/api/v1/review", StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        // watch() and not run(), since the reply is held and the task cannot end yet. The checks
        // that follow run before the event loop turns again, so rateCurrentCard() must have set
        // the pending request and the working flag before it first suspends.
        const auto grade = watch(rig.model->rateCurrentCard(1));
        QVERIFY(rig.model->pendingReviewRequest().has_value());
        QCOMPARE(rig.model->pendingReviewRequest()->rating, 1);
        QVERIFY(rig.model->isWorking());
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(grade->finished, kNetworkWait);
        // No undo in the answer: no undo offer.
        QCOMPARE(rig.model->lastReviewUndo(), std::nullopt);
    }

    // Two ways a grade leads to a reload: the queue of one card is empty after it, or the stored
    // level filter, now N5, no longer matches the "all" that the rig counts as loaded.
    void lastCardOrChangedSelectionReloads_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<bool>("changeSelection");
        QTest::newRow("last card") << QStringList{QStringLiteral("c1")} << false;
        QTest::newRow("selection changed") << QStringList{QStringLiteral("c1"), QStringLiteral("c2")} << true;
    }
    void lastCardOrChangedSelectionReloads()
    {
        QFETCH(QStringList, queue);
        QFETCH(bool, changeSelection);
        ReviewRig rig(queue);
        rig.service->route("POST", "/api/v1/review", StandInResponse::json("{\"ok\":true}"));
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({QStringLiteral("c7")})));
        if (changeSelection)
            rig.settings->set(QStringLiteral("reviewLevelFilter"), QStringLiteral("N5"));
        QVERIFY(rig.run(rig.model->rateCurrentCard(3))->succeeded());
        // The grade's task may end before the reload does, so the test polls for the request and
        // then for the end of the load.
        QTRY_VERIFY_WITH_TIMEOUT(rig.indexOf("/api/v1/queue") >= 0, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isLoadingModule(), kNetworkWait);
    }

    // Every failure but the service's own refusal keeps the grade, and the
    // resend is the same request to the byte.
    void keptGradeIsResentUnchanged_data()
    {
        QTest::addColumn<StandInResponse>("failure");
        QTest::addColumn<bool>("shortTimeouts");
        QTest::newRow("500") << StandInResponse::json(errorBody("boom"), 500) << false;
        QTest::newRow("503") << StandInResponse::json(errorBody("later"), 503) << false;
        // 429 is a 4xx status too, yet it keeps the grade, unlike the statuses in
        // refusedGradeIsDropped_data().
        QTest::newRow("429") << StandInResponse::json(errorBody("slow"), 429) << false;
        // The status is 200 here, so success has to be read from the ok field and not from the
        // status alone.
        QTest::newRow("ok false") << StandInResponse::json("{\"ok\":false}") << false;
        // The length of 9 fits the body, one control byte and eight characters, so the transfer is
        // complete and it is the decoding that fails.
        QTest::newRow("garbage") << StandInResponse::fromRaw(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\n\r\n\x01garbage!")
                                 << false;
        // Announces 40 bytes, sends 5 and closes, so the reply is cut short in transit.
        QTest::newRow("closed early") << StandInResponse(200, "{\"ok\"", {{"Content-Length", "40"}}).closingAfter() << false;
        // The connection stays open after three bytes, so only a timeout can end this request;
        // that is why the row asks for short ones.
        QTest::newRow("stalled body") << StandInResponse::json("{\"ok\":true}").stalledAfter(3) << true;
    }
    void keptGradeIsResentUnchanged()
    {
        QFETCH(StandInResponse, failure);
        QFETCH(bool, shortTimeouts);
        // Set before the rig exists and before the first request is made. cleanup() takes it back.
        if (shortTimeouts)
            KorvanelAPIClientTestSeam::setSessionTimeouts(300ms, 2s);
        ReviewRig rig;
        rig.service->route("POST", "/api/v1/review", failure);
        rig.model->beginReviewTiming();
        rig.clock.advance(1234ms);
        QVERIFY(rig.run(rig.model->rateCurrentCard(3))->succeeded());

        const std::optional<ReviewRequest> pending = rig.model->pendingReviewRequest();
        QVERIFY(pending.has_value());
        QCOMPARE(pending->elapsedMs, 1234);
        QVERIFY(rig.model->reviewError().has_value());
        QCOMPARE(rig.model->status(), *rig.model->reviewError());
        // The graded card leaves the queue only once the service has accepted the grade, so c1 is
        // still first here.
        QCOMPARE(cardIDs(rig.model->queueItems()), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
        QVERIFY(!rig.model->isWorking());
        const QByteArray firstBody = rig.grades().first().body;

        // Loads and the sync are refused while the grade waits.
        QVERIFY(rig.run(rig.model->loadQueue(true, false))->succeeded());
        QCOMPARE(rig.model->reviewError(), resendFirst);
        QVERIFY(rig.run(rig.model->sync())->succeeded());
        // indexOf() gives -1 for a path that was never requested, so neither refused call reached
        // the service.
        QCOMPARE(rig.indexOf("/api/v1/queue"), -1);
        QCOMPARE(rig.indexOf("/api/v1/me"), -1);

        // Time passes; the resend still carries the first interval and time stamp.
        rig.clock.advance(10s);
        rig.service->route("POST", "/api/v1/review", StandInResponse::json(okWithUndo));
        // A body built anew here would carry a reviewedAt 10 s later than the first, and the byte
        // comparison below would catch it.
        QVERIFY(rig.run(rig.model->retryPendingReview())->succeeded());
        const QList<StandInRequest> grades = rig.grades();
        // At least two and not exactly two: the test leaves room for one call reaching the service
        // more than once. What counts is that each copy is the same.
        QVERIFY(grades.size() >= 2);
        for (const StandInRequest& grade : grades)
            QCOMPARE(grade.body, firstBody);
        QCOMPARE(rig.model->pendingReviewRequest(), std::nullopt);
        QCOMPARE(rig.model->reviewError(), std::nullopt);
        QCOMPARE(cardIDs(rig.model->queueItems()), QStringList{QStringLiteral("c2")});
        QCOMPARE(rig.model->status(), saved);
    }

    void refusedGradeIsDropped_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("404") << 404;
        QTest::newRow("409") << 409;
        QTest::newRow("499") << 499;
    }
    // A pending grade blocks loading, undoing and grading, so one that the service has turned down
    // must be cleared or the review could not go on.
    void refusedGradeIsDropped()
    {
        QFETCH(int, status);
        ReviewRig rig;
        rig.service->route("POST", "/api/v1/review", StandInResponse::json(errorBody("refused"), status));
        // Connected before the grade, so it sees both changes. A look at the final state alone
        // would not show that the request had been pending in between.
        QSignalSpy pendingChanges(rig.model.get(), &KorvanelModel::pendingReviewRequestChanged);
        QVERIFY(rig.run(rig.model->rateCurrentCard(1))->succeeded());
        QCOMPARE(pendingChanges.count(), 2); // set, then dropped
        QCOMPARE(rig.model->pendingReviewRequest(), std::nullopt);
        QCOMPARE(rig.model->reviewError(), httpText(status, QStringLiteral("refused")));
        // The card stays and can be graded again.
        QCOMPARE(rig.model->queueItems().size(), 2);
        // The new answer takes the place of the refusal, so the same card c1 goes through on the
        // second try.
        rig.service->route("POST", "/api/v1/review", StandInResponse::json("{\"ok\":true}"));
        QVERIFY(rig.run(rig.model->rateCurrentCard(3))->succeeded());
        QCOMPARE(rig.grades().size(), 2);
        QCOMPARE(rig.model->queueItems().size(), 1);
    }

    void undo_data()
    {
        QTest::addColumn<StandInResponse>("answer");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("keepsRecord");
        QTest::newRow("ok") << StandInResponse::json("{\"ok\":true}") << true << false;
        // For an undo only the 400 row drops the record. The 409 row keeps it, whereas a 409 drops
        // a pending grade.
        QTest::newRow("400 drops the record") << StandInResponse::json(errorBody("gone"), 400) << false << false;
        QTest::newRow("500 keeps it") << StandInResponse::json(errorBody("boom"), 500) << false << true;
        QTest::newRow("409 keeps it") << StandInResponse::json(errorBody("no"), 409) << false << true;
        QTest::newRow("ok false keeps it") << StandInResponse::json("{\"ok\":false}") << false << true;
    }
    void undo()
    {
        QFETCH(StandInResponse, answer);
        QFETCH(bool, succeeds);
        QFETCH(bool, keepsRecord);
        // The queue starts with c2 alone, as if c1 had just been graded. The reload route below
        // returns both, so c1 coming back shows that the queue was fetched again.
        ReviewRig rig({QStringLiteral("c2")});
        // The number does not fit in 32 bits. It is there to show that fields of the record the
        // test's service made up come back with their digits intact.
        rig.peer->lastReviewUndo = ReviewUndo::fromJSON(json::decode<JSONValue>("{\"token\":\"u1\",\"n\":12345678901234}"));
        rig.service->route("POST", "/api/v1/review/undo", answer);
        rig.service->route("GET", "/api/v1/queue",
                           StandInResponse::json(queueBody({QStringLiteral("c1"), QStringLiteral("c2")})));
        // Collects the two signals in the order they arrive, for the check of the failure path
        // below.
        QList<QString> order;
        connect(rig.model.get(), &KorvanelModel::reviewErrorChanged, this, [&] { order.append(QStringLiteral("error")); });
        connect(rig.model.get(), &KorvanelModel::statusChanged, this, [&] { order.append(QStringLiteral("status")); });
        // Starts the clock on c2, so the success path has to move it to c1 by itself.
        rig.model->beginReviewTiming();
        QVERIFY(rig.run(rig.model->undoLastReview())->succeeded());

        const qsizetype undoIndex = rig.indexOf("/api/v1/review/undo");
        QVERIFY(undoIndex >= 0);
        // The record goes back whole, with its keys in sorted order: n comes before token,
        // although it was decoded the other way round.
        QCOMPARE(rig.requests().at(undoIndex).body, QByteArray("{\"n\":12345678901234,\"token\":\"u1\"}"));
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(rig.model->lastReviewUndo().has_value(), keepsRecord);
        if (succeeds) {
            // The reload is awaited before the status is set.
            QCOMPARE(cardIDs(rig.model->queueItems()), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
            QCOMPARE(rig.model->status(), undone);
            QCOMPARE(rig.model->reviewError(), std::nullopt);
            QCOMPARE(rig.peer->timedReviewCardID, QStringLiteral("c1"));
        } else {
            QVERIFY(rig.model->reviewError().has_value());
            QCOMPARE(rig.model->status(), *rig.model->reviewError());
            // The error is set before the status, so a listener woken by statusChanged already
            // finds the new reviewError(). Only the last two signals count, as earlier steps may
            // emit some too.
            QCOMPARE(order.mid(order.size() - 2), (QList<QString>{QStringLiteral("error"), QStringLiteral("status")}));
            QCOMPARE(rig.indexOf("/api/v1/queue"), -1);
        }
    }

    // Three calls, each refused for one reason: no undo record, a pending grade, a module load.
    void undoRefusals()
    {
        ReviewRig rig;
        QVERIFY(rig.run(rig.model->undoLastReview())->succeeded()); // no record
        rig.peer->lastReviewUndo = ReviewUndo::fromJSON(json::decode<JSONValue>("{\"token\":\"u1\"}"));
        // The undo record is in place from here on, so only the pending grade can stop the next
        // call.
        rig.peer->pendingReviewRequest =
            ReviewRequest{QStringLiteral("c1"), 3, 0, QStringLiteral("2025-01-01T00:00:00.000Z"), QStringLiteral("self_grade")};
        QVERIFY(rig.run(rig.model->undoLastReview())->succeeded());
        // Cleared so that the last call is refused for the load alone.
        rig.peer->pendingReviewRequest.reset();
        rig.peer->isLoadingModule = true;
        QVERIFY(rig.run(rig.model->undoLastReview())->succeeded());
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    // reviewElapsed is in seconds and grows when endReviewTiming() closes a stretch: 3 + 1 gives
    // 4.0, then 0.5 and 2 more give 4.5 and 6.5. The ten minutes between end and begin are left
    // out.
    void clockCountsOnlyVisibleTime()
    {
        ReviewRig rig;
        rig.model->beginReviewTiming();
        rig.clock.advance(3s);
        // Repeated calls never restart a running clock.
        rig.model->beginReviewTiming();
        rig.clock.advance(1s);
        rig.model->endReviewTiming();
        QCOMPARE(rig.peer->reviewElapsed, 4.0);
        QVERIFY(!rig.peer->isReviewVisible);
        rig.clock.advance(10min); // away: not counted
        rig.model->beginReviewTiming();
        rig.clock.advance(500ms);
        rig.model->endReviewTiming();
        QCOMPARE(rig.peer->reviewElapsed, 4.5);

        // A start in the future adds nothing.
        rig.peer->reviewStartedAt = rig.clock.monotonicNow() + 5s;
        rig.model->endReviewTiming();
        QCOMPARE(rig.peer->reviewElapsed, 4.5);

        // Wall time going back changes nothing: the interval is monotonic.
        rig.model->beginReviewTiming();
        // The wall clock ends 3598 s behind the start of this stretch, while the monotonic reading
        // is 2 s ahead, which takes 4.5 to 6.5.
        rig.clock.setNow(rig.clock.now().addSecs(-3600));
        rig.clock.advance(2s);
        rig.model->endReviewTiming();
        QCOMPARE(rig.peer->reviewElapsed, 6.5);

        // A new first card starts from zero.
        rig.peer->queueItems.removeFirst();
        rig.model->beginReviewTiming();
        QCOMPARE(rig.peer->timedReviewCardID, QStringLiteral("c2"));
        QCOMPARE(rig.peer->reviewElapsed, 0.0);
    }

    // beginReviewTiming() notes that the screen is visible even when it cannot start the clock.
    // The end of a load relies on that note to start it later, as cancelledLoadIsNotJoined()
    // shows. Both busy flags hold the clock back, each tested alone.
    void clockWaitsWhileBusy()
    {
        ReviewRig rig;
        rig.peer->isLoadingModule = true;
        rig.model->beginReviewTiming();
        QVERIFY(rig.peer->isReviewVisible);
        QVERIFY(!rig.peer->reviewStartedAt);
        rig.peer->isLoadingModule = false;
        rig.peer->isWorking = true;
        rig.model->beginReviewTiming();
        QVERIFY(!rig.peer->reviewStartedAt);
    }

    void autoplay_data()
    {
        // An optional, because the account may leave the setting out; an absent value counts as
        // off.
        QTest::addColumn<std::optional<bool>>("setting");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("plays");
        QTest::newRow("on") << std::optional<bool>(true) << QString() << 1;
        QTest::newRow("on, anki card") << std::optional<bool>(true) << QStringLiteral("anki") << 0;
        // The kind is compared with case, so only the exact "anki" silences the card.
        QTest::newRow("on, Anki is another kind") << std::optional<bool>(true) << QStringLiteral("Anki") << 1;
        QTest::newRow("off") << std::optional<bool>(false) << QString() << 0;
        QTest::newRow("absent") << std::optional<bool>() << QString() << 0;
    }
    void autoplay()
    {
        QFETCH(std::optional<bool>, setting);
        QFETCH(QString, kind);
        QFETCH(int, plays);
        ReviewRig rig;
        rig.service->route("GET", "/api/v1/audio", StandInResponse(200, wavTone(0.2)).withHeader("Content-Type", "audio/wav"));
        MeResponse user;
        user.audioAutoplay = setting;
        rig.peer->user = user;
        // A null string leaves the card's kind unset, which is not the same as an empty kind.
        if (!kind.isNull())
            rig.peer->queueItems.first().kind = kind;
        rig.model->beginReviewTiming();
        rig.model->beginReviewTiming(); // the same card: not again
        rig.model->endReviewTiming();
        rig.model->beginReviewTiming(); // nor after a pause
        if (plays)
            QTRY_COMPARE_WITH_TIMEOUT(rig.requests().size(), plays, kNetworkWait);
        // The rows that expect 0 have nothing to wait for above, so this count is their whole
        // check. For the others it shows that the repeated calls brought no second request.
        QCOMPARE(rig.settledRequestCount(), plays);
        if (plays) {
            QCOMPARE(rig.requests().first().path(), QByteArray("/api/v1/audio"));
            // The player appears only after the clip has arrived, which is later than the request,
            // so the test polls for it.
            QTRY_VERIFY_WITH_TIMEOUT(rig.model->audioPlayer() != nullptr, kNetworkWait);
            QCOMPARE(rig.peer->activeAudioVolumeKey, QStringLiteral("wordAudioVolume"));
        }
    }

    void sceneAudioPlaysAtTheVideoVolume()
    {
        ReviewRig rig;
        rig.settings->set(QStringLiteral("wordVideoVolume"), 0.25);
        rig.service->route("GET", "/api/media/clip.wav",
                           StandInResponse(200, wavTone(0.3)).withHeader("Content-Type", "audio/wav"));
        QUrl url = rig.service->baseUrl();
        url.setPath(QStringLiteral("/api/media/clip.wav"));
        // Taken before playback and compared after it: an unchanged count means that the main
        // thread did not probe the clip.
        const int mainThreadProbes = AudioClipProbe::mainThreadProbes();
        QVERIFY(rig.run(rig.model->playSceneAudio(url))->succeeded());
        QCOMPARE(AudioClipProbe::mainThreadProbes(), mainThreadProbes); // probed on the thread pool
        QVERIFY(rig.model->audioPlayer());
        QCOMPARE(rig.peer->activeAudioVolumeKey, QStringLiteral("wordVideoVolume"));
        QCOMPARE(rig.model->audioPlayer()->volume(), 0.25);
        // The request carries no token.
        QVERIFY(!rig.requests().last().header("Authorization"));

        // A failure goes to the status only; a clip that asks for 2 GB is refused like any other.
        rig.service->route("GET", "/api/media/huge.wav", StandInResponse(200, wavWithHugeInfoItem()));
        url.setPath(QStringLiteral("/api/media/huge.wav"));
        QVERIFY(rig.run(rig.model->playSceneAudio(url))->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Не удалось воспроизвести аудио."));
        rig.service->route("GET", "/api/media/broken.wav", StandInResponse(200, "not audio"));
        url.setPath(QStringLiteral("/api/media/broken.wav"));
        QVERIFY(rig.run(rig.model->playSceneAudio(url))->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Не удалось воспроизвести аудио."));
        // Nothing is routed here, so the answer is a 404. An HTTP failure shows its own text
        // instead of the general audio message used for a clip that cannot be played.
        url.setPath(QStringLiteral("/api/media/missing.wav"));
        QVERIFY(rig.run(rig.model->playSceneAudio(url))->succeeded());
        QCOMPARE(rig.model->status(), httpText(404, QString()));
        QCOMPARE(rig.model->reviewError(), std::nullopt);
    }

    // A grade or an undo whose answer comes after the account changed leaves
    // the new account alone.
    void answersAfterAnAccountSwitchChangeNothing_data()
    {
        QTest::addColumn<bool>("isUndo");
        QTest::addColumn<bool>("fails");
        QTest::newRow("grade accepted") << false << false;
        QTest::newRow("grade failed") << false << true;
        QTest::newRow("undo accepted") << true << false;
    }
    // The same steps for a grade and an undo: send, wait until the service holds the reply, change
    // the account, then let the reply go.
    void answersAfterAnAccountSwitchChangeNothing()
    {
        QFETCH(bool, isUndo);
        QFETCH(bool, fails);
        ReviewRig rig;
        const StandInResponse answer = fails ? StandInResponse::json(errorBody("boom"), 500) : StandInResponse::json(okWithUndo);
        rig.service->route("POST", isUndo ? "/api/v1/review/undo" : "/api/v1/review", answer.heldUntilReleased());
        if (isUndo)
            rig.peer->lastReviewUndo = ReviewUndo::fromJSON(json::decode<JSONValue>("{\"token\":\"u1\"}"));
        const auto run = watch(isUndo ? rig.model->undoLastReview() : rig.model->rateCurrentCard(3));
        // The request has to be on its way before the account changes, or the test would not meet
        // a late reply at all.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);

        rig.peer->resetAccountState(QStringLiteral("other"));
        // Copies taken after the switch and before the release, so a difference found later can
        // only come from the late reply.
        const KorvanelModelTestPeer::AccountState fresh = rig.peer->account;
        const QString status = rig.model->status();
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, kNetworkWait);
        // Still one request: an accepted undo normally reloads the queue, but must not do so for
        // the new account.
        QCOMPARE(rig.settledRequestCount(), 1);
        QVERIFY(KorvanelModelTestPeer::sameAccountState(rig.peer->account, fresh));
        QCOMPARE(rig.model->status(), status);
    }

    void headerCounters()
    {
        ReviewRig rig;
        // Without a level filter: the due vocabulary count; with one, the queue's size.
        QCOMPARE(rig.model->reviewQueueCount(), 2);
        // The 2 above is the queue's own size, used while no due count is known. Once one is
        // there, its vocab value of 7 wins.
        rig.peer->account.reviewDue = json::decode<DueResponse>("{\"vocab\":7}");
        QCOMPARE(rig.model->reviewQueueCount(), 7);
        rig.settings->set(QStringLiteral("reviewLevelFilter"), QStringLiteral("N5"));
        QCOMPARE(rig.model->reviewQueueCount(), 2);

        // Deck a has 5 new cards of its own and 12 in its branch, b has 8 and no branch total, and
        // c has no counts.
        rig.peer->account.decks =
            json::decode<DecksResponse>("{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"newCount\":5,\"total\":{\"newCount\":12}},"
                                        "{\"id\":\"b\",\"name\":\"B\",\"newCount\":8},{\"id\":\"c\",\"name\":\"C\"}]}")
                .decks;
        // 5 + 8, with c counting as 0. Adding up a's branch count instead would give 12 + 8 = 20.
        QCOMPARE(rig.model->newReviewCardCount(), 13); // all decks: own counts
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("a"));
        QCOMPARE(rig.model->newReviewCardCount(), 12); // one deck: its branch count
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("c"));
        QCOMPARE(rig.model->newReviewCardCount(), 0);
        // One setting holds either a plain deck id or a JSON array of ids, so the model has to
        // tell the two apart.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("[\"a\",\"b\"]"));
        QCOMPARE(rig.model->newReviewCardCount(), 13); // several: own counts, 5 + 8
        // An id that is no longer among the decks gives 0 and does not fall back to the count for
        // all decks.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("gone"));
        QCOMPARE(rig.model->newReviewCardCount(), 0);
    }

    // A load cancelled because the screen went away is loaded again, never joined.
    void cancelledLoadIsNotJoined()
    {
        ReviewRig rig{QStringList{}};
        // Undoes what the constructor set, so hasLoadedReviewQueue() can only turn true through a
        // load made in this test.
        rig.peer->hasLoadedReviewQueue = false;
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({QStringLiteral("c1")})).heldUntilReleased());
        rig.model->beginReviewTiming();
        const auto first = watch(rig.model->loadQueue(false, false));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Leaving the screen cancels the load. The flag must stay false, or the empty queue would
        // pass for a loaded one.
        rig.model->endReviewTiming();
        QVERIFY(!rig.model->hasLoadedReviewQueue());

        // This answer comes at once, while the first reply is still held. A second load that
        // joined the first would wait for that reply, and run() would time out.
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(queueBody({QStringLiteral("c1")})));
        rig.model->beginReviewTiming();
        QVERIFY(rig.run(rig.model->loadQueue(false, false))->succeeded());
        QVERIFY(rig.model->hasLoadedReviewQueue());
        QCOMPARE(cardIDs(rig.model->queueItems()), QStringList{QStringLiteral("c1")});
        // The load's end started the clock of the visible screen.
        QCOMPARE(rig.peer->timedReviewCardID, QStringLiteral("c1"));
        QVERIFY(rig.peer->reviewStartedAt.has_value());
        // Lets the first load's reply go, so that its task ends before the rig is destroyed.
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
    }
};

// Provides a QCoreApplication, whose event loop the QTRY waits need, without asking for a display.
QTEST_GUILESS_MAIN(ReviewGradingTest)
#include "tst_review_grading.moc"
