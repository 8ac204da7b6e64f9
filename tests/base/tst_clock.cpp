/*
 * Holds the system clock and the fake clock to the same sleeping rules, then checks what only the
 * fake one offers. Each sleep is started through `watch`, which returns at the first suspension,
 * so a test can look at a sleeper before and after it moves time or cancels. Real sleeps need the
 * event loop to turn, which the `QTRY_` macros do; fake ones wake inside `advance()`, and
 * cancelled ones inside `cancel()`, so those results are checked at once.
 */
#include "base/Cancellation.h"
#include "base/Clock.h"
#include "support/FakeClock.h"

#include "TaskOutcome.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Sleeps `duration` on `clock` and appends `name` with the monotonic time
// it woke at.
QCoro::Task<void> sleepAndNote(Clock& clock, Clock::Duration duration, QString name, QStringList* log, CancelToken token = {})
{
    // A cancelled sleep throws here, so the name is logged only after a full sleep. The clock and
    // the log are held by reference and pointer and must outlive a sleeper that is going to use
    // them again.
    co_await clock.sleep(duration, token);
    log->append(name + QLatin1Char('@')
                + QString::number(std::chrono::duration_cast<std::chrono::seconds>(clock.monotonicNow()).count()));
}

QCoro::Task<void> sleepTwice(Clock& clock, QStringList* log)
{
    co_await clock.sleep(2s, {});
    log->append(QStringLiteral("first@")
                + QString::number(std::chrono::duration_cast<std::chrono::seconds>(clock.monotonicNow()).count()));
    // This deadline counts from the moment the first sleep woke, so the two wake at +2s and +4s.
    co_await clock.sleep(2s, {});
    log->append(QStringLiteral("second@")
                + QString::number(std::chrono::duration_cast<std::chrono::seconds>(clock.monotonicNow()).count()));
}

} // namespace

class ClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void systemClockSleepsAtLeastTheInterval()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        const auto before = Clock::system().monotonicNow();
        auto outcome = watch(Clock::system().sleep(30ms, {}));
        // No event loop has run since the sleep began, so its timer can't have fired yet.
        QVERIFY(!outcome->finished);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 5000);
        QVERIFY(outcome->succeeded());
        QVERIFY(elapsed.elapsed() >= 30);
        QVERIFY(Clock::system().monotonicNow() - before >= 30ms);
        QCOMPARE(Clock::system().now().timeSpec(), Qt::UTC);
    }

    // The timer must be gone with the sleep: a late timeout would resume a
    // freed frame (AddressSanitizer reports it).
    void cancellingWakesARealSleeperAtOnce()
    {
        CancelSource source;
        auto outcome = watch(Clock::system().sleep(20ms, source.token()));
        auto longOne = watch(Clock::system().sleep(1h, source.token()));
        QVERIFY(!outcome->finished);
        source.cancel();
        // No event loop turns between `cancel()` and this check, so both sleepers must have been
        // resumed inside the call, the one-hour sleep included.
        QVERIFY(outcome->cancelled());
        QVERIFY(longOne->cancelled());
        // A later sleeper wakes after the cancelled timer would have fired.
        auto sentinel = watch(Clock::system().sleep(40ms, {}));
        QTRY_VERIFY(sentinel->finished);
    }

    void sleepEndsAtOnceWhenCancelledOrNotPositive_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<bool>("expectCancelled");
        QTest::newRow("cancelled before") << true << qint64(1000) << true;
        // Cancellation takes precedence over a duration that has already run out: a zero sleep on
        // a cancelled token ends as cancelled, not as a success.
        QTest::newRow("cancelled, zero") << true << qint64(0) << true;
        QTest::newRow("zero") << false << qint64(0) << false;
        QTest::newRow("negative") << false << qint64(-5) << false;
    }

    void sleepEndsAtOnceWhenCancelledOrNotPositive()
    {
        QFETCH(bool, cancelled);
        QFETCH(qint64, milliseconds);
        QFETCH(bool, expectCancelled);
        FakeClock fake;
        Clock* clocks[] = {&Clock::system(), &fake};
        for (Clock* clock : clocks) {
            CancelSource source;
            if (cancelled)
                source.cancel();
            auto outcome = watch(clock->sleep(std::chrono::milliseconds(milliseconds), source.token()));
            // Finished straight after `watch` means the sleep never waited, on either clock.
            QVERIFY(outcome->finished);
            QCOMPARE(outcome->cancelled(), expectCancelled);
        }
        // The fake clock must not have kept an entry for a sleep that ended at once.
        QCOMPARE(fake.sleeperCount(), 0);
    }

    void fakeClockWakesSleepersInDeadlineOrder()
    {
        FakeClock clock;
        const auto start = clock.monotonicNow();
        const QDateTime wallStart = clock.now();
        QStringList log;
        const auto base = std::chrono::duration_cast<std::chrono::seconds>(start).count();
        auto late = watch(sleepAndNote(clock, 5s, QStringLiteral("late"), &log));
        auto early = watch(sleepAndNote(clock, 1s, QStringLiteral("early"), &log));
        auto tie = watch(sleepAndNote(clock, 5s, QStringLiteral("tie"), &log));
        auto twice = watch(sleepTwice(clock, &log));
        QCOMPARE(clock.sleeperCount(), 4);
        // The waiting sleeps are 5s, 1s, 5s and the first 2s of `twice`, so the nearest wake is in
        // 1s.
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(1s));

        // Stops one millisecond short of the earliest deadline; the 4001ms that follow bring the
        // total to exactly 5s.
        clock.advance(999ms);
        QVERIFY(log.isEmpty());
        clock.advance(4001ms); // now at +5s: the second sleep of `twice` (due at +4s) wakes too
        const auto at = [&](qint64 offset) { return QString::number(base + offset); };
        // A single `advance()` steps through the deadlines on its way, so each sleeper reads its
        // own wake time rather than the final +5s. Of two equal deadlines the sleep started first
        // wakes first, hence "late" before "tie".
        QCOMPARE(log, (QStringList{"early@" + at(1), "first@" + at(2), "second@" + at(4), "late@" + at(5), "tie@" + at(5)}));
        QVERIFY(late->succeeded() && early->succeeded() && tie->succeeded() && twice->succeeded());
        QCOMPARE(clock.sleeperCount(), 0);
        QCOMPARE(clock.nextWakeIn(), std::nullopt);
        QCOMPARE(clock.monotonicNow() - start, Clock::Duration(5s));
        QCOMPARE(clock.now(), wallStart.addSecs(5));
    }

    void fakeSleeperWakesAtOnceOnCancel()
    {
        FakeClock clock;
        CancelSource source;
        QStringList log;
        auto cancelled = watch(sleepAndNote(clock, 10s, QStringLiteral("cancelled"), &log, source.token()));
        auto other = watch(sleepAndNote(clock, 10s, QStringLiteral("other"), &log));
        source.cancel();
        QVERIFY(cancelled->cancelled());
        // The cancelled sleeper has left the clock's list, and the other, with the same deadline,
        // still waits.
        QCOMPARE(clock.sleeperCount(), 1);
        clock.advance(10s);
        QVERIFY(other->succeeded());
        // The one entry belongs to "other"; the cancelled coroutine threw before it could append.
        QCOMPARE(log.size(), 1);
    }

    void fakeClockWallTimeCanJumpAlone()
    {
        FakeClock clock;
        QStringList log;
        auto sleeper = watch(sleepAndNote(clock, 3s, QStringLiteral("s"), &log));
        const QDateTime jump(QDate(2030, 6, 1), QTime(12, 0), QTimeZone::utc());
        clock.setNow(jump);
        QCOMPARE(clock.now(), jump);
        // Deadlines follow the monotonic clock, so a wall-clock jump of any size wakes nobody, and
        // the sleeper still needs its 3s.
        QCOMPARE(clock.sleeperCount(), 1);
        clock.advance(3s);
        QVERIFY(sleeper->succeeded());
        QCOMPARE(clock.now(), jump.addSecs(3));
    }

    void destroyingTheFakeClockCancelsItsSleepers()
    {
        // The log and the outcome are declared outside the block because both must outlive the
        // clock destroyed in it.
        QStringList log;
        std::shared_ptr<TaskOutcome<void>> outcome;
        {
            FakeClock clock;
            outcome = watch(sleepAndNote(clock, 1s, QStringLiteral("s"), &log));
        }
        QVERIFY(outcome->cancelled());
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
