/*
 * Checks the life of a task owned by a handle: a new start replaces the running task, cancelling
 * or destroying the handle ends it, and errors it throws reach only the log. Tasks sleep for one
 * second on a fake clock, so each stays suspended until the test advances the clock or cancels it.
 * The order of endings is read from a Journal that the tasks append to, and the number of sleepers
 * shows whether a replaced task left anything behind.
 */
#include "base/TaskHandle.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Records how each task of a test ended.
struct Journal {
    QStringList lines;
};

// Name and token are taken by value because the coroutine outlives the call that made it. The
// clock and the journal are only referred to, so a test declares both before the handle, which is
// then destroyed first.
QCoro::Task<void> sleeper(FakeClock& clock, QString name, Journal* journal, CancelToken token)
{
    try {
        co_await clock.sleep(1s, token);
        journal->lines.append(name + QStringLiteral(" done"));
    } catch (const CancelledError&) {
        journal->lines.append(name + QStringLiteral(" cancelled"));
        // Passed on after the note, so the task still ends as cancelled and not as a normal
        // finish.
        throw;
    }
}

} // namespace

class TaskHandleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startingANewTaskCancelsTheOldOneAtOnce()
    {
        FakeClock clock;
        Journal journal;
        TaskHandle handle;
        QVERIFY(!handle.isRunning());
        handle.start([&](CancelToken token) { return sleeper(clock, QStringLiteral("first"), &journal, token); });
        QVERIFY(handle.isRunning());
        handle.start([&](CancelToken token) { return sleeper(clock, QStringLiteral("second"), &journal, token); });
        // The clock has not moved yet, so this line can only come from the second start, which
        // ends the first task before it returns.
        QCOMPARE(journal.lines, QStringList{QStringLiteral("first cancelled")});
        QVERIFY(handle.isRunning());
        QCOMPARE(clock.sleeperCount(), 1);
        clock.advance(1s);
        QCOMPARE(journal.lines, (QStringList{QStringLiteral("first cancelled"), QStringLiteral("second done")}));
        QVERIFY(!handle.isRunning());
    }

    void cancelAndTheEndOfTheHandleCancelTheTask()
    {
        FakeClock clock;
        Journal journal;
        {
            TaskHandle handle;
            handle.start([&](CancelToken token) { return sleeper(clock, QStringLiteral("a"), &journal, token); });
            handle.cancel();
            QVERIFY(!handle.isRunning());
            // With no task left, a second cancel has no effect: the journal below holds "a
            // cancelled" once.
            handle.cancel();
            // Left running on purpose, so that the end of the block, and with it the handle's
            // destructor, has a task to cancel.
            handle.start([&](CancelToken token) { return sleeper(clock, QStringLiteral("b"), &journal, token); });
        }
        QCOMPARE(journal.lines, (QStringList{QStringLiteral("a cancelled"), QStringLiteral("b cancelled")}));
        QCOMPARE(clock.sleeperCount(), 0);
    }

    // The handle keeps the factory, and so the lambda's captures, for as long
    // as the coroutine it made runs (AddressSanitizer reports a dangling one).
    void capturingLambdaCoroutineOutlivesItsStartCall()
    {
        FakeClock clock;
        Journal journal;
        TaskHandle handle;
        {
            auto text = std::make_shared<QString>(QStringLiteral("captured text that lives on the heap"));
            // A lambda coroutine reads its captures from the lambda object, not from its own
            // frame. Both this temporary and the local pointer are gone when the clock advances,
            // so the text survives only if the handle holds the lambda.
            handle.start([text, &clock, &journal](CancelToken token) -> QCoro::Task<void> {
                co_await clock.sleep(1s, token);
                journal.lines.append(*text);
            });
        }
        clock.advance(1s);
        QCOMPARE(journal.lines, QStringList{QStringLiteral("captured text that lives on the heap")});
    }

    void failuresAreSwallowedAndNoted_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("cancellation is expected") << 0 << QStringList();
        QTest::newRow("another error") << 1 << QStringList{QStringLiteral("task ended with an error: disk full")};
        QTest::newRow("not an exception type") << 2 << QStringList{QStringLiteral("task ended with an unknown error")};
    }

    void failuresAreSwallowedAndNoted()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, noted);
        FakeClock clock;
        LogCapture tasks(QStringLiteral("local.korvanel.app.tasks"));
        LogCapture api; // nothing here ever writes to the service log
        TaskHandle handle;
        // The sleep comes first so that the error is thrown after start has returned, while the
        // clock is being advanced.
        handle.start([&clock, kind](CancelToken token) -> QCoro::Task<void> {
            co_await clock.sleep(1s, token);
            if (kind == 0)
                throw CancelledError();
            if (kind == 1)
                throw std::runtime_error("disk full");
            // An int does not derive from std::exception, so a handler for that type alone would
            // miss it.
            throw 42;
        });
        clock.advance(1s);
        QVERIFY(!handle.isRunning());
        QStringList texts = tasks.texts();
        // QDebug puts quotes around a streamed QString, so quotes are dropped before the texts are
        // compared.
        for (QString& text : texts)
            text.remove(QLatin1Char('"'));
        QCOMPARE(texts, noted);
        for (const auto& message : tasks.messages())
            QCOMPARE(message.type, QtDebugMsg);
        QVERIFY(api.texts().isEmpty());
    }

    // A cancelled task that starts another on its own handle leaves exactly
    // one task running.
    void restartFromInsideACancelledTaskLeavesOneTask()
    {
        FakeClock clock;
        Journal journal;
        TaskHandle handle;
        handle.start([&](CancelToken token) -> QCoro::Task<void> {
            try {
                co_await clock.sleep(1s, token);
            } catch (const CancelledError&) {
                journal.lines.append(QStringLiteral("restarting"));
            }
            if (token.isCancelled())
                handle.start([&](CancelToken inner) { return sleeper(clock, QStringLiteral("inner"), &journal, inner); });
        });
        // This start cancels the first task, which reacts by starting "inner" on the same handle
        // while this call is still under way. "inner" must then be cancelled too before "outer"
        // takes its place, or two sleepers would remain.
        handle.start([&](CancelToken token) { return sleeper(clock, QStringLiteral("outer"), &journal, token); });
        QCOMPARE(clock.sleeperCount(), 1);
        QVERIFY(handle.isRunning());
        clock.advance(1s);
        QCOMPARE(journal.lines,
                 (QStringList{QStringLiteral("restarting"), QStringLiteral("inner cancelled"), QStringLiteral("outer done")}));
    }
};

QTEST_GUILESS_MAIN(TaskHandleTest)
#include "tst_task_handle.moc"
