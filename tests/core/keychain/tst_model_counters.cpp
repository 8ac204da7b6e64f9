// The counter refresh: its wait on the fake clock after each kind of
// request, the flags that survive a replaced refresh, and what a refresh
// publishes by the review deck selection against the stand-in service.

#include "SyncRig.h"

#include <algorithm>
#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// A refresh has two phases: scheduleCountersRefresh works out a wait from the last refresh and
// sleeps on the fake clock, then the due counts, today's stats and the lists asked for are read
// and published together. A further request replaces the wait but keeps the flags already raised.
// Before publishing, the refresh compares its version and the deck selection with the current
// ones, so the tests hold an answer and change one of them meanwhile. The metatype declaration
// lets the wait be used as a test data column.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

class ModelCountersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }

    void waitsByTheLastRefresh_data()
    {
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("sinceLast"); // none: never refreshed
        QTest::addColumn<bool>("decks");
        QTest::addColumn<bool>("overview");
        QTest::addColumn<std::chrono::milliseconds>("wait");
        // The stream operator takes the column type from the value, so "never" needs the full
        // optional type; a bare std::nullopt would not match the column.
        const std::optional<std::chrono::milliseconds> never;
        QTest::newRow("first grade") << never << false << false << 500ms;
        // Without flags the wait is what remains of 10 s since the last refresh, but at least 500
        // ms: 10 - 3 gives 7 s, 10 - 9.8 gives 200 ms and is raised to 500, and after 20 s nothing
        // remains, so 500 again.
        QTest::newRow("grade 3 s after a refresh") << std::optional(3000ms) << false << false << 7000ms;
        QTest::newRow("grade 9.8 s after a refresh") << std::optional(9800ms) << false << false << 500ms;
        QTest::newRow("grade 20 s after a refresh") << std::optional(20000ms) << false << false << 500ms;
        // Either flag shortens the interval to 1 s with the same lower bound: 1000 - 200 gives 800
        // ms, and 1000 - 700 gives 300 ms, raised to 500.
        QTest::newRow("deck edit 0.2 s after a refresh") << std::optional(200ms) << true << false << 800ms;
        QTest::newRow("overview 0.7 s after a refresh") << std::optional(700ms) << false << true << 500ms;
    }
    void waitsByTheLastRefresh()
    {
        QFETCH(std::optional<std::chrono::milliseconds>, sinceLast);
        QFETCH(bool, decks);
        QFETCH(bool, overview);
        QFETCH(std::chrono::milliseconds, wait);
        SyncRig rig;
        if (sinceLast)
            rig.peer->lastCountersRefresh = rig.clock.now().addMSecs(-sinceLast->count());
        rig.peer->scheduleCountersRefresh(decks, overview);
        // The wait is registered before the call returns, so it can be inspected at once, and no
        // request leaves until the clock moves.
        QCOMPARE(rig.clock.sleeperCount(), 1);
        QCOMPARE(rig.clock.nextWakeIn(), std::optional<Clock::Duration>(wait));
        QCOMPARE(rig.service->requestCount(), 0);
    }

    void furtherRequestRestartsTheWaitWithCombinedFlags()
    {
        SyncRig rig;
        rig.peer->lastCountersRefresh = rig.clock.now();
        rig.peer->scheduleCountersRefresh(false, false);
        QCOMPARE(rig.clock.nextWakeIn(), std::optional<Clock::Duration>(10s));
        rig.clock.advance(300ms);
        rig.peer->scheduleCountersRefresh(true, false);
        // One sleeper means the old wait was cancelled and not left to fire as well. With the deck
        // flag the interval is 1 s, of which 300 ms have passed.
        QCOMPARE(rig.clock.sleeperCount(), 1);
        QCOMPARE(rig.clock.nextWakeIn(), std::optional<Clock::Duration>(700ms));
        rig.peer->scheduleCountersRefresh(false, false); // never lowers the flags
        // Taken by itself this request would wait 10 s - 300 ms = 9.7 s; the 700 ms show that the
        // earlier deck flag still counts.
        QCOMPARE(rig.clock.nextWakeIn(), std::optional<Clock::Duration>(700ms));
        QVERIFY(rig.peer->countersNeedDecks);
    }

    void publishesByTheDeckSelection_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("changedWhileReading");
        QTest::addColumn<bool>("reviewDue");
        QTest::addColumn<bool>("due");
        QTest::newRow("all decks") << QString() << false << true << true;
        // Counts for one deck may fill reviewDue but not due, which stands for the whole account.
        QTest::newRow("one deck") << QStringLiteral("a") << false << true << false;
        QTest::newRow("selection changed while reading") << QString() << true << false << false;
    }
    void publishesByTheDeckSelection()
    {
        QFETCH(QString, selection);
        QFETCH(bool, changedWhileReading);
        QFETCH(bool, reviewDue);
        QFETCH(bool, due);
        SyncRig rig;
        rig.settings->set(QStringLiteral("reviewNewDeckID"), selection);
        // Holding this answer keeps the refresh open after its requests are out, which leaves a
        // moment to change the selection.
        rig.service->route("GET", "/api/v1/stats/today", StandInResponse::json(todayBody).heldUntilReleased());
        rig.peer->scheduleCountersRefresh(true, false);
        rig.clock.advance(500ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->requestCount(), 3, kNetworkWait);
        QList<QByteArray> targets;
        for (const StandInRequest& request : rig.service->requests())
            targets.append(request.target);
        // The order of arrival is not fixed, so the targets are sorted before the comparison.
        std::sort(targets.begin(), targets.end());
        const QByteArray dueTarget = selection.isEmpty() ? QByteArray("/api/v1/due") : QByteArray("/api/v1/due?deckId=a");
        QCOMPARE(targets, (QList<QByteArray>{dueTarget, "/api/v1/stats/today", "/api/v1/vocab/decks"}));
        if (changedWhileReading)
            rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("b"));
        rig.service->releaseAll();
        // Today's stats do not depend on the selection and are published in all three rows, so
        // their arrival marks the point from which a missing value means it was held back.
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->statsToday().has_value(), kNetworkWait);
        QCOMPARE(rig.model->reviewDue().has_value(), reviewDue);
        QCOMPARE(rig.model->due().has_value(), due);
        QCOMPARE(rig.model->decks().size(), 2);
        QVERIFY(!rig.model->overview());
        QVERIFY(!rig.peer->countersNeedDecks);
    }

    void staleRefreshPublishesNothingAndKeepsItsFlags()
    {
        SyncRig rig;
        rig.service->route("GET", "/api/v1/due", StandInResponse::json(dueBody).heldUntilReleased());
        rig.peer->scheduleCountersRefresh(false, true);
        rig.clock.advance(500ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Raising the version by hand does not cancel the running task, so it is the refresh's own
        // comparison that has to stop the publishing.
        ++rig.peer->countersVersion; // a newer request, as far as this refresh can tell
        rig.service->releaseAll();
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->requestCount(), 3, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->countersRefreshTask.isRunning(), kNetworkWait); // all three answers read
        QVERIFY(!rig.model->due() && !rig.model->statsToday() && !rig.model->overview());
        // The flag stays up because the overview was never published; the next refresh still has
        // to read it.
        QVERIFY(rig.peer->countersNeedOverview);
    }

    void signOutWhileWaitingSendsNothing()
    {
        SyncRig rig;
        rig.peer->scheduleCountersRefresh(true, true);
        rig.peer->resetAccountState(QString());
        // The reset cancels the wait itself. The 2 s that follow are longer than the 500 ms of a
        // first refresh, so a surviving wait would fire and be counted.
        QCOMPARE(rig.clock.sleeperCount(), 0);
        rig.clock.advance(2s);
        QCOMPARE(rig.settledRequestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ModelCountersTest)
#include "tst_model_counters.moc"
