/*
 * Tests the gate that spaces out requests for cards sorted by creation: which URLs count as such,
 * and when waiting callers are let through. The timing tests run on a fake clock, where watch()
 * starts a task and advance() moves time and wakes the sleepers that are due. Grants are 1.1 s
 * apart, and a cancelled caller must not use one up. Gate and clock are local to each test and
 * reach the tasks by reference, so they have to outlive them.
 */
#include "client/APIRequestPolicy.h"
#include "client/CountingClock.h"
#include "support/FakeClock.h"

#include "base/TaskOutcome.h"

#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Acquires a slot and records the monotonic time of the grant.
QCoro::Task<Clock::MonotonicTime> granted(OrderedCardsRequestGate& gate, Clock& clock, CancelToken token = {})
{
    co_await gate.acquire(token);
    // Read straight after the grant, so a waiter woken in the middle of a long advance() reports
    // its own wake time, not the end of the advance.
    co_return clock.monotonicNow();
}

// Gives -1 for a waiter that has no time yet. Expected grants are 0 or later, so an unfinished
// task fails the comparison instead of being dereferenced.
qint64 msSince(Clock::MonotonicTime start, const std::optional<Clock::MonotonicTime>& time)
{
    return time ? std::chrono::duration_cast<std::chrono::milliseconds>(*time - start).count() : -1;
}

} // namespace

class OrderedGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A URL counts when its path is exactly /api/v1/cards and one of its "sort" parameters is
    // "created", with case respected in both name and value.
    void orderedCardsRequest_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("ordered");
        QTest::newRow("deck page") << QUrl("https://korvanel.test/api/v1/cards?deckId=7&sort=created&dir=desc&limit=200") << true;
        QTest::newRow("sort alone") << QUrl("https://korvanel.test/api/v1/cards?sort=created") << true;
        // Every "sort" has to be looked at: reading only the first would find "due" and miss this
        // one.
        QTest::newRow("sort among others") << QUrl("https://korvanel.test/api/v1/cards?sort=due&x=1&sort=created") << true;
        // %6F is the letter o, so the name must be compared after decoding.
        QTest::newRow("encoded name") << QUrl("https://korvanel.test/api/v1/cards?s%6Frt=created") << true;
        QTest::newRow("relative") << QUrl("/api/v1/cards?sort=created") << true;
        QTest::newRow("card metadata") << QUrl("https://korvanel.test/api/v1/cards?ids=1,2&limit=2") << false;
        QTest::newRow("other sort") << QUrl("https://korvanel.test/api/v1/cards?sort=due") << false;
        QTest::newRow("case of the value") << QUrl("https://korvanel.test/api/v1/cards?sort=Created") << false;
        QTest::newRow("case of the name") << QUrl("https://korvanel.test/api/v1/cards?SORT=created") << false;
        QTest::newRow("no query") << QUrl("https://korvanel.test/api/v1/cards") << false;
        QTest::newRow("trailing slash") << QUrl("https://korvanel.test/api/v1/cards/?sort=created") << false;
        // This path also ends in /cards, so a check of the ending alone would wrongly match it.
        QTest::newRow("deck cards") << QUrl("https://korvanel.test/api/v1/vocab/decks/7/cards?sort=created") << false;
    }

    void orderedCardsRequest()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, ordered);
        QCOMPARE(OrderedCardsRequestGate::isOrderedCardsRequest(url), ordered);
    }

    // Started together, three pages are granted 1.1 s apart; each waiter
    // sleeps once per slot it waits for.
    void waitersStartedTogetherAreSpaced()
    {
        CountingClock clock;
        OrderedCardsRequestGate gate(clock);
        const auto start = clock.monotonicNow();
        auto a = watch(granted(gate, clock));
        auto b = watch(granted(gate, clock));
        auto c = watch(granted(gate, clock));
        // A free gate grants without any clock movement, so the first task is done as soon as it
        // is started.
        QVERIFY(a->succeeded());
        QVERIFY(!b->finished);
        // One advance covers both remaining slots; the grants must still be recorded at 1.1 s and
        // 2.2 s, not at 5 s.
        clock.fake.advance(5s);
        QCOMPARE(msSince(start, a->value), qint64(0));
        QCOMPARE(msSince(start, b->value), qint64(1100));
        QCOMPARE(msSince(start, c->value), qint64(2200));
        // b: one sleep; c: one to 1.1 s, where b took the slot, one to 2.2 s.
        QCOMPARE(clock.sleeps, 3);
    }

    void spacingRunsFromGrantToGrant()
    {
        FakeClock clock;
        OrderedCardsRequestGate gate(clock);
        const auto start = clock.monotonicNow();
        QVERIFY(watch(gate.acquire({}))->succeeded());
        clock.advance(500ms);
        auto second = watch(granted(gate, clock));
        // 500 ms of the 1100 ms have passed since the first grant, which leaves 600 ms. Counting
        // from the second caller's arrival would give 1100 ms instead.
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(600ms));
        clock.advance(600ms);
        QCOMPARE(msSince(start, second->value), qint64(1100));

        // After a pause longer than the spacing the next page goes at once.
        clock.advance(3s);
        // The last grant was at 1.1 s and the clock now stands at 4.1 s, well past the next slot
        // at 2.2 s.
        QVERIFY(watch(gate.acquire({}))->succeeded());
    }

    // A cancelled waiter takes no slot: the one behind it is granted at the
    // next slot, not the one after.
    void cancelledWaiterTakesNoSlot()
    {
        FakeClock clock;
        OrderedCardsRequestGate gate(clock);
        const auto start = clock.monotonicNow();
        QVERIFY(watch(gate.acquire({}))->succeeded());
        CancelSource source;
        auto cancelled = watch(granted(gate, clock, source.token()));
        auto other = watch(granted(gate, clock));
        clock.advance(500ms);
        source.cancel();
        // The cancellation takes effect without the clock moving, while the waiter behind it goes
        // on sleeping.
        QVERIFY(cancelled->cancelled());
        QVERIFY(!other->finished);
        clock.advance(600ms);
        // 500 ms + 600 ms reaches the slot at 1.1 s. Had the cancelled waiter kept its place, this
        // one would be granted only at 2.2 s.
        QCOMPARE(msSince(start, other->value), qint64(1100));
    }

    // The token is cancelled before acquire() is called, so even a free gate must refuse it, and
    // must do so before reserving a slot.
    void callerCancelledOnArrivalDoesNotMoveNext()
    {
        FakeClock clock;
        OrderedCardsRequestGate gate(clock);
        CancelSource source;
        source.cancel();
        QVERIFY(watch(gate.acquire(source.token()))->cancelled());
        // The gate is still free: the next caller goes at once.
        QVERIFY(watch(gate.acquire({}))->succeeded());
        // Neither call may leave a sleep behind on the clock.
        QCOMPARE(clock.sleeperCount(), 0);
    }
};

QTEST_GUILESS_MAIN(OrderedGateTest)
#include "tst_ordered_gate.moc"
