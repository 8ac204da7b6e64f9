/*
 * Checks how cancellation travels from a source through its tokens to registered callbacks and to
 * child sources. Callbacks run synchronously inside `cancel()`, or inside `onCancel()` when the
 * token is already cancelled, so the tests compare counters right after the call without an event
 * loop. A registration must be held in a variable for as long as its callback should stay
 * connected.
 */
#include "base/Cancellation.h"

#include <QTest>

#include <memory>

using namespace korvanel;

class CancellationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultTokenNeverCancels()
    {
        const CancelToken token;
        QVERIFY(!token.canBeCancelled());
        QVERIFY(!token.isCancelled());
        // Passes by returning normally; an exception here would fail the test.
        token.throwIfCancelled();
        bool ran = false;
        auto registration = token.onCancel([&] { ran = true; });
        QVERIFY(!registration.isActive());
        QVERIFY(!ran);
    }

    void callbackRunsOnceOnCancel()
    {
        CancelSource source;
        const CancelToken token = source.token();
        int runs = 0;
        auto registration = token.onCancel([&] { ++runs; });
        QVERIFY(token.canBeCancelled());
        QCOMPARE(runs, 0);
        source.cancel();
        QCOMPARE(runs, 1);
        // Cancelling again must be harmless: the count stays at 1.
        source.cancel();
        QCOMPARE(runs, 1);
        QVERIFY(token.isCancelled());
        QVERIFY(source.isCancelled());
        QVERIFY_THROWS_EXCEPTION(CancelledError, token.throwIfCancelled());
    }

    void droppedRegistrationNeverRuns()
    {
        CancelSource source;
        int runs = 0;
        {
            // Leaving this scope drops the registration through its destructor, while the next one
            // is dropped by an explicit `reset()`; both must disconnect the callback before the
            // source is cancelled.
            auto registration = source.token().onCancel([&] { ++runs; });
        }
        auto reset = source.token().onCancel([&] { ++runs; });
        reset.reset();
        source.cancel();
        QCOMPARE(runs, 0);
    }

    void registeringOnACancelledTokenRunsAtOnce()
    {
        CancelSource source;
        source.cancel();
        bool ran = false;
        auto registration = source.token().onCancel([&] { ran = true; });
        QVERIFY(ran);
    }

    // A resumed coroutine typically drops its registration, and sometimes
    // the owner of the source, from inside the callback.
    void callbackMayDropItsRegistrationAndTheSource()
    {
        auto source = std::make_unique<CancelSource>();
        CancelRegistration first;
        CancelRegistration second;
        int runs = 0;
        // Whichever runs first drops the other one, which then never runs.
        // Dropping its own registration frees the callback's captures, so
        // that comes last.
        first = source->token().onCancel([&] {
            ++runs;
            second.reset();
            source.reset();
            first.reset();
        });
        second = source->token().onCancel([&] {
            ++runs;
            first.reset();
            source.reset();
            second.reset();
        });
        // Cancel through a raw pointer: the unique_ptr is reset inside.
        CancelSource* raw = source.get();
        raw->cancel();
        QCOMPARE(runs, 1);
        QVERIFY(!source);
    }

    void childFollowsItsParent()
    {
        CancelSource parent;
        CancelSource child(parent.token());
        CancelSource otherChild(parent.token());
        // Cancellation flows from parent to child only, so neither the parent nor the sibling may
        // notice this.
        otherChild.cancel();
        QVERIFY(!parent.isCancelled());
        QVERIFY(!child.isCancelled());

        // The link to the parent must survive the move: the token comes from the new owner, and
        // cancelling the parent still has to reach it.
        CancelSource moved = std::move(child);
        const CancelToken token = moved.token();
        bool ran = false;
        auto registration = token.onCancel([&] { ran = true; });
        parent.cancel();
        QVERIFY(ran);
        QVERIFY(token.isCancelled());

        // A child made after its parent was cancelled starts out cancelled, as there will be no
        // later signal to follow.
        CancelSource late(parent.token());
        QVERIFY(late.isCancelled());
    }

    void childOfANeverCancellingTokenCancelsOnItsOwn()
    {
        // The braces matter: with parentheses, `child(CancelToken())` would declare a function
        // instead of a variable.
        CancelSource child{CancelToken()};
        QVERIFY(child.token().canBeCancelled());
        child.cancel();
        QVERIFY(child.token().isCancelled());
    }
};

QTEST_GUILESS_MAIN(CancellationTest)
#include "tst_cancellation.moc"
