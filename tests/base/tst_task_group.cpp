/*
 * Drives a task group on a fake clock and checks three things: results arrive in finish order, a
 * group without children ends at once, and cancelling the owner ends the children before the owner
 * itself. Each case starts collect, which spawns one child per pair and takes outcomes until the
 * group has none left. Nothing waits in real time, because sleeping children move on only when a
 * test advances the clock or cancels.
 */
#include "base/TaskGroup.h"

#include "TaskOutcome.h"
#include "support/FakeClock.h"

#include <QTest>

#include <chrono>
#include <stdexcept>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> after(FakeClock& clock, std::chrono::milliseconds delay, int value, CancelToken token)
{
    co_await clock.sleep(delay, token);
    if (value < 0)
        throw std::runtime_error("child failed");
    co_return value;
}

// Takes every outcome in finish order; a failed child is recorded as -1.
QCoro::Task<QList<int>> collect(FakeClock& clock, QList<std::pair<int, int>> children, CancelToken token)
{
    TaskGroup<int> group(token);
    for (const auto& [delay, value] : children)
        group.spawn(after(clock, std::chrono::milliseconds(delay), value, group.token()));
    QList<int> order;
    bool cancelled = false;
    while (!cancelled) {
        try {
            const std::optional<int> value = co_await group.next();
            if (!value)
                break;
            order.append(*value);
        } catch (const CancelledError&) {
            cancelled = true;
        } catch (const std::exception&) {
            order.append(-1);
        }
    }
    if (cancelled) {
        // C++ forbids co_await inside a catch handler, so the loop only sets a flag and the
        // draining happens here. Throwing without it would end the owner while children still
        // sleep.
        co_await group.cancelAndDrain();
        throw CancelledError();
    }
    co_return order;
}

} // namespace

class TaskGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takesOutcomesInFinishOrder()
    {
        FakeClock clock;
        // By delay the children finish with 4 (0 ms), 2 (10 ms), a failure (20 ms) and 1 (30 ms),
        // hence 4, 2, -1, 1.
        const auto outcome = watch(collect(clock, {{30, 1}, {10, 2}, {20, -5}, {0, 4}}, {}));
        QVERIFY(!outcome->finished);
        clock.advance(30ms);
        QVERIFY(outcome->succeeded());
        QCOMPARE(*outcome->value, (QList<int>{4, 2, -1, 1}));
    }

    void anEmptyGroupEndsAtOnce()
    {
        FakeClock clock;
        const auto outcome = watch(collect(clock, {}, {}));
        QVERIFY(outcome->succeeded());
        QVERIFY(outcome->value->isEmpty());
    }

    void cancellingTheOwnerEndsEveryChildFirst()
    {
        FakeClock clock;
        CancelSource source;
        const auto outcome = watch(collect(clock, {{10, 1}, {20, 2}}, source.token()));
        QCOMPARE(clock.sleeperCount(), 2);
        source.cancel();
        QVERIFY(outcome->cancelled());
        QCOMPARE(clock.sleeperCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TaskGroupTest)
#include "tst_task_group.moc"
