/*
 * Checks a flight: one run of asynchronous work whose outcome several waiters share. start() sets
 * the work going, wait() joins it, and the idle handler runs once the last waiter is gone, whether
 * served or cancelled. Cancelling a waiter does not stop the work; that takes cancel() on the
 * flight itself. Time comes from a fake clock, so advance(1s) resumes the work and its waiters
 * within the call and the checks can follow directly.
 */
#include "base/SharedFlight.h"
#include "support/FakeClock.h"

#include "TaskOutcome.h"

#include <QTest>

#include <stdexcept>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Work that counts its runs, sleeps a second on the fake clock, then
// answers or fails.
struct Load {
    // This and runs point at locals of the test, which must outlive the work.
    FakeClock* clock;
    int* runs;
    const char* failure = nullptr; // fail with this text instead
    // Requires failure to be set as well, since its text is passed on without a null check.
    bool failAtOnce = false;

    QCoro::Task<QByteArray> operator()(CancelToken token) const
    {
        // Counted before either kind of failure, so a failed run shows in the count too.
        ++*runs;
        if (failAtOnce)
            throw std::runtime_error(failure);
        // Passing the token on is what lets a cancelled flight end this sleep early.
        co_await clock->sleep(1s, token);
        if (failure)
            throw std::runtime_error(failure);
        co_return QByteArray("body");
    }
};

// Awaits the flight and then cancels another waiter's source, as a caller
// that reacts to the outcome might.
QCoro::Task<QByteArray> waitThenCancel(SharedFlight<QByteArray> flight, CancelSource* other)
{
    // flight was taken by value, so the coroutine holds a handle of its own while it is suspended.
    QByteArray body = co_await flight.wait();
    other->cancel();
    co_return body;
}

} // namespace

class SharedFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void severalWaitersShareOneRun()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        CancelSource source;
        auto a = watch(flight.wait());
        auto b = watch(flight.wait(source.token()));
        // No source stands behind the empty token, so this waiter cannot be cancelled and gets the
        // body like the others.
        auto c = watch(flight.wait({}, CancelledWaiter::waitsForEnd));
        QCOMPARE(runs, 1);
        QCOMPARE(flight.waiterCount(), 3);
        QVERIFY(!a->finished);

        clock.advance(1s);
        for (const auto& outcome : {a, b, c})
            QCOMPARE(outcome->value, std::optional<QByteArray>("body"));
        QVERIFY(flight.isFinished());
        QCOMPARE(flight.waiterCount(), 0);

        // Answered from the kept outcome: the clock does not move again and runs stays at 1.
        auto late = watch(flight.wait());
        QCOMPARE(late->value, std::optional<QByteArray>("body"));
        QCOMPARE(runs, 1);
    }

    void cancelledWaiterLeavesWhileTheFlightGoesOn()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        int idle = 0;
        flight.setIdleHandler([&] { ++idle; });
        CancelSource leaving;
        auto a = watch(flight.wait(leaving.token()));
        auto b = watch(flight.wait());

        leaving.cancel();
        QVERIFY(a->cancelled());
        QVERIFY(!b->finished);
        QVERIFY(!flight.isCancelled());
        QCOMPARE(flight.waiterCount(), 1);
        // The one sleeper is the work itself, which shows that the cancellation of a did not reach
        // it.
        QCOMPARE(clock.sleeperCount(), 1);
        QCOMPARE(idle, 0);

        clock.advance(1s);
        QCOMPARE(b->value, std::optional<QByteArray>("body"));
        QCOMPARE(idle, 1);
    }

    // The lease idiom of a read cache: the last waiter to leave cancels the
    // load, which cancels the work's own await.
    void lastWaiterLeavingRunsTheIdleHandler_data()
    {
        QTest::addColumn<CancelledWaiter>("mode");
        QTest::newRow("waiters leave") << CancelledWaiter::leaves;
        QTest::newRow("waiters wait for the end") << CancelledWaiter::waitsForEnd;
    }

    void lastWaiterLeavingRunsTheIdleHandler()
    {
        QFETCH(CancelledWaiter, mode);
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        QList<int> countsSeen;
        // The handler reaches the flight through its owner, never by holding it.
        flight.setIdleHandler([&countsSeen, &flight] {
            // Must read 0 here, so the leaving waiter has to be taken off the count before the
            // handler is called.
            countsSeen.append(flight.waiterCount());
            flight.cancel();
        });
        CancelSource first;
        CancelSource second;
        auto a = watch(flight.wait(first.token(), mode));
        auto b = watch(flight.wait(second.token(), mode));

        first.cancel();
        QVERIFY(countsSeen.isEmpty());
        // In the leaves mode a ends here. In the other mode it stays suspended, yet it no longer
        // counts as a waiter, which is why cancelling second alone triggers the handler below.
        QCOMPARE(a->finished, mode == CancelledWaiter::leaves);
        second.cancel();
        QCOMPARE(countsSeen, QList<int>{0});
        QVERIFY(flight.isCancelled());
        // The cancellation travelled from the second source through the handler and the flight to
        // the sleep, all without a clock tick.
        QCOMPARE(clock.sleeperCount(), 0);
        QVERIFY(flight.isFinished());
        QVERIFY(flight.hasFailed());
        QVERIFY(a->cancelled());
        QVERIFY(b->cancelled());
    }

    void waiterThatWaitsForTheEndSeesTheOutcome()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        CancelSource source;
        auto cancelled = watch(flight.wait(source.token(), CancelledWaiter::waitsForEnd));
        auto other = watch(flight.wait());
        source.cancel();
        QVERIFY(!cancelled->finished);
        // Two waits were started, but a cancelled one that stays for the end is not counted, so 2
        // - 1 = 1.
        QCOMPARE(flight.waiterCount(), 1);
        clock.advance(1s);
        // A body is never handed to a cancelled caller.
        QVERIFY(cancelled->cancelled());
        QCOMPARE(other->value, std::optional<QByteArray>("body"));

        int failedRuns = 0;
        auto failing = SharedFlight<QByteArray>::start(Load{&clock, &failedRuns, "broken"});
        CancelSource failingSource;
        auto failed = watch(failing.wait(failingSource.token(), CancelledWaiter::waitsForEnd));
        failingSource.cancel();
        clock.advance(1s);
        // Unlike a body, a real failure is passed on to a waiter that was cancelled and stayed for
        // the end.
        QVERIFY(failed->failedWith<std::runtime_error>());
        QCOMPARE(failed->errorText(), QStringLiteral("broken"));
    }

    void failureReachesEveryWaiter_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("after a suspension") << false;
        QTest::newRow("before the first suspension") << true;
    }

    void failureReachesEveryWaiter()
    {
        QFETCH(bool, atOnce);
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs, "no route", atOnce});
        auto a = watch(flight.wait());
        auto b = watch(flight.wait());
        clock.advance(1s);
        // Joins after the failure in both rows, so the exception has to be kept and given out
        // again without a second run.
        auto late = watch(flight.wait());
        for (const auto& outcome : {a, b, late}) {
            QVERIFY(outcome->failedWith<std::runtime_error>());
            QCOMPARE(outcome->errorText(), QStringLiteral("no route"));
        }
        QCOMPARE(runs, 1);
    }

    void cancelledCallerGetsNothingEvenFromAFinishedFlight()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        clock.advance(1s);
        QVERIFY(flight.isFinished());
        int idle = 0;
        flight.setIdleHandler([&] { ++idle; });
        CancelSource source;
        source.cancel();
        auto outcome = watch(flight.wait(source.token()));
        QVERIFY(outcome->cancelled());
        // A caller that comes with a cancelled token never joins as a waiter, so its departure
        // does not trigger the handler. The next caller joins, is served and leaves, which brings
        // idle to 1.
        QCOMPARE(idle, 0);
        auto fine = watch(flight.wait());
        QCOMPARE(fine->value, std::optional<QByteArray>("body"));
        QCOMPARE(idle, 1);
    }

    // A waiter cancelled while the outcome is being handed out is resumed
    // once, by the hand-out, and gets CancelledError.
    void waiterCancelledDuringTheHandOutIsResumedOnce()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        CancelSource second;
        auto first = watch(waitThenCancel(flight, &second));
        // Has to join after first: the earlier waiter is resumed first and cancels second before
        // this one has its turn.
        auto other = watch(flight.wait(second.token()));
        clock.advance(1s);
        QCOMPARE(first->value, std::optional<QByteArray>("body"));
        QVERIFY(other->cancelled());
    }

    void idleHandlerRunsAfterEveryWaiterHasTheOutcome()
    {
        FakeClock clock;
        int runs = 0;
        auto flight = SharedFlight<QByteArray>::start(Load{&clock, &runs});
        auto a = watch(flight.wait());
        auto b = watch(flight.wait());
        bool allFinished = false;
        int idle = 0;
        flight.setIdleHandler([&] {
            ++idle;
            // Read inside the handler, because after advance() both flags would be true even if
            // the handler had run too early.
            allFinished = a->finished && b->finished;
        });
        clock.advance(1s);
        QCOMPARE(idle, 1);
        QVERIFY(allFinished);
    }

    void workRunsOnWithoutWaitersOrHandles()
    {
        FakeClock clock;
        int runs = 0;
        bool done = false;
        {
            // The captures of a coroutine lambda live in the lambda object, not in the coroutine,
            // so that object has to be kept alive until the work ends.
            auto flight = SharedFlight<void>::start([&clock, &runs, &done](CancelToken token) -> QCoro::Task<void> {
                ++runs;
                co_await clock.sleep(1s, token);
                done = true;
            });
        }
        // The last handle is gone, yet the work still sleeps, so the running work must keep alive
        // what it needs.
        QCOMPARE(clock.sleeperCount(), 1);
        clock.advance(1s);
        QVERIFY(done);
    }

    void voidFlightServesItsWaiters()
    {
        FakeClock clock;
        auto flight =
            SharedFlight<void>::start([&clock](CancelToken token) -> QCoro::Task<void> { co_await clock.sleep(1s, token); });
        auto a = watch(flight.wait());
        auto b = watch(flight.wait());
        QVERIFY(!a->finished);
        clock.advance(1s);
        QVERIFY(a->succeeded());
        QVERIFY(b->succeeded());
        QVERIFY(flight == flight);
        // A started flight must differ from a default-built handle, even though neither carries a
        // value to compare.
        QVERIFY(!(flight == SharedFlight<void>()));
    }
};

QTEST_GUILESS_MAIN(SharedFlightTest)
#include "tst_shared_flight.moc"
