/*
 * Drives the read cache on a fake clock and checks which reads share a load, which bodies are
 * kept, and what drops them. The cache tests pair a cache with Loaders, whose run counts show
 * whether a read reached its load or was answered from a kept body. A test starts reads, then
 * advances the clock to let sleeping loads finish, so delays and lifetimes cost no real time.
 * Loads point back at their Loader and its clock, so both must outlive any load still pending. The
 * table tests check request classification, lifetimes and key derivation without a cache instance.
 */
#include "client/APIReadCache.h"
#include "client/KorvanelError.h"
#include "support/FakeClock.h"

#include "base/TaskOutcome.h"

#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// The first digest in requestKeyForm is pinned to exactly this URL and the token below, so
// changing either string breaks it.
const QUrl overview(QStringLiteral("https://korvanel.test/api/v1/overview"));
const QByteArray token("Bearer abc");

// A load that counts its runs, waits `delay` on the fake clock (with the
// load's token, unless it ignores cancellation), then answers `body` or
// fails with a server error.
struct Loader {
    // Not owned, and first on purpose: tests fill the struct positionally as clock, body, delay,
    // so reordering these members changes what those initializers mean.
    FakeClock* clock;
    QByteArray body = "body";
    // The default leaves a load pending until the test advances the clock by 1 s, which gives
    // other reads time to join it. Tests pass 0s when the body should be there as soon as the read
    // is made.
    Clock::Duration delay = 1s;
    bool fails = false;
    bool ignoresCancel = false;
    int runs = 0;
    // Counts only cancellations that reach the sleep, so a Loader with ignoresCancel stays at 0
    // here even when its load has been abandoned.
    int cancelled = 0;

    // The lambda captures this, so all loads made from one Loader share its counters and settings,
    // and the Loader must stay in place until they end.
    APIReadCache::Load load()
    {
        return [this](CancelToken token) { return run(std::move(token)); };
    }

    // The token is taken by value because the coroutine frame has to hold it across the
    // suspension.
    QCoro::Task<QByteArray> run(CancelToken token)
    {
        // Counted before the first suspension, so a test can check runs straight after starting a
        // read, without moving the clock.
        ++runs;
        // Named first: GCC 12 mishandles a conditional temporary inside a
        // co_await expression.
        const CancelToken sleepToken = ignoresCancel ? CancelToken() : token;
        try {
            co_await clock->sleep(delay, sleepToken);
        } catch (const CancelledError&) {
            // Rethrown after counting, so the awaiting side still sees the cancellation;
            // swallowing it would let the load go on and answer with a body.
            ++cancelled;
            throw;
        }
        // The failure comes after the sleep, so a failing load can gather several waiters first,
        // as failedLoadReachesEveryWaiterAndIsNotKept needs.
        if (fails)
            throw KorvanelError::http(500, QStringLiteral("broken"));
        // A copy: QCoro 0.8 moves out of a non-const lvalue given to co_return.
        co_return QByteArray(body);
    }
};

// Goes through data() with a ready key and lifetime, so these tests do not depend on how serve()
// classifies a request or derives its key. With the default key, two calls count as identical
// reads even when they pass different Loaders; several tests use that to see whose load answered.
std::shared_ptr<TaskOutcome<QByteArray>> read(APIReadCache& cache, Loader& loader, const QString& key = QStringLiteral("k"),
                                              Clock::Duration lifetime = 15s, CancelToken token = {})
{
    return watch(cache.data(key, lifetime, loader.load(), std::move(token)));
}

// Gives QCOMPARE the same optional type as the outcome's value, so a read without a body fails the
// comparison instead of being dereferenced.
std::optional<QByteArray> bytes(const char* text)
{
    return QByteArray(text);
}

} // namespace

// QtTest runs the private slots one by one, and a slot ending in _data supplies the rows for its
// namesake. The cache tests build their own clock and cache, so no kept body carries over from one
// test or row to the next.
class ReadCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readOnlyRequests_data()
    {
        // A QString column cannot hold "no method", so this flag says whether the method column is
        // to be used at all.
        QTest::addColumn<bool>("hasMethod");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("readOnly");
        // Uses the same path as the "other POST" row, which is not read-only, so the result here
        // comes from the missing method and not from the path.
        QTest::newRow("no method") << false << ""
                                   << "/api/v1/review" << true;
        QTest::newRow("GET") << true << "GET"
                             << "/api/v1/overview" << true;
        QTest::newRow("translate") << true << "POST"
                                   << "/api/v1/translate" << true;
        QTest::newRow("grammar check") << true << "POST"
                                       << "/api/v1/grammar/check" << true;
        QTest::newRow("other POST") << true << "POST"
                                    << "/api/v1/review" << false;
        // The trailing slash alone makes this a write: a POST path has to match in full, not by
        // prefix.
        QTest::newRow("POST near a read path") << true << "POST"
                                               << "/api/v1/translate/" << false;
        // Methods are compared by exact case, so "get" does not count as GET.
        // writeBetweenReadsGivesTwoLoads relies on this to send a write to a readable URL.
        QTest::newRow("lower-case get") << true << "get"
                                        << "/api/v1/overview" << false;
        QTest::newRow("lower-case post") << true << "post"
                                         << "/api/v1/translate" << false;
        QTest::newRow("PUT") << true << "PUT"
                             << "/api/v1/vocab/decks/7" << false;
        QTest::newRow("DELETE") << true << "DELETE"
                                << "/api/v1/vocab/decks/7" << false;
        QTest::newRow("HEAD") << true << "HEAD"
                              << "/api/v1/overview" << false;
    }

    void readOnlyRequests()
    {
        QFETCH(bool, hasMethod);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, readOnly);
        // Both branches of the conditional become std::optional<QString>, which is how an absent
        // method reaches the call as nullopt.
        QCOMPARE(APIRequestSemantics::isReadOnly(hasMethod ? std::optional(method) : std::nullopt, path), readOnly);
    }

    // The rows expect one of two lifetimes, 300 s or 15 s. The 15 s rows include near misses of
    // the long-lived paths, to pin where each match ends.
    void lifetimeByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("seconds");
        QTest::newRow("lookup") << "/api/v1/lookup" << 300;
        QTest::newRow("batched lookup") << "/api/v1/lookup/batch" << 300;
        QTest::newRow("grammar lookup") << "/api/v1/grammar/lookup" << 300;
        QTest::newRow("dictionary") << "/api/v1/dict" << 300;
        QTest::newRow("audio") << "/api/v1/audio" << 300;
        QTest::newRow("media") << "/api/media/ab12.png" << 300;
        QTest::newRow("translate") << "/api/v1/translate" << 300;
        // The media match needs something after the slash: "/api/media/ab12.png" gets 300 s, while
        // the bare directory falls back to 15 s.
        QTest::newRow("media without a name") << "/api/media" << 15;
        // Unlike lookup, whose "/batch" path also gets 300 s, translate has the long lifetime only
        // as a whole path.
        QTest::newRow("below translate") << "/api/v1/translate/x" << 15;
        QTest::newRow("overview") << "/api/v1/overview" << 15;
        QTest::newRow("grammar check") << "/api/v1/grammar/check" << 15;
        QTest::newRow("grammar detail") << "/api/v1/grammar/te-form" << 15;
        QTest::newRow("card pages") << "/api/v1/cards" << 15;
        QTest::newRow("queue") << "/api/v1/queue" << 15;
        QTest::newRow("no path") << "" << 15;
    }

    void lifetimeByPath()
    {
        QFETCH(QString, path);
        QFETCH(int, seconds);
        QCOMPARE(APIReadCache::lifetime(path), Clock::Duration(std::chrono::seconds(seconds)));
    }

    void requestKeyForm()
    {
        // SHA-256 of "Bearer abc\n<url>\n<SHA-256 of no bytes>", and of
        // "\n<url>\n<SHA-256 of the body>" for a request without a token.
        QCOMPARE(APIReadCache::requestKey(token, overview, {}),
                 QStringLiteral("1930ebb6423c70a4fc865646d5450c05e65d8372b71f81dc3d880884602cf791"));
        // The non-ASCII character makes this digest depend on the body being hashed as its UTF-8
        // bytes.
        QCOMPARE(APIReadCache::requestKey({}, QUrl(QStringLiteral("https://korvanel.test/api/v1/translate")),
                                          QStringLiteral("{\"text\":\"猫\"}").toUtf8()),
                 QStringLiteral("ed0c4a20cb8317b8579cb3430f3a8f1f1f7150fcc7e632676014993d3d9cf0df"));

        // The reference key; each of the next three checks changes one input against it: the token
        // by one letter, then the body, then the query string.
        const QString key = APIReadCache::requestKey(token, overview, {});
        QVERIFY(APIReadCache::requestKey("Bearer abd", overview, {}) != key);
        QVERIFY(APIReadCache::requestKey(token, overview, "{}") != key);
        QVERIFY(APIReadCache::requestKey(token, QUrl(QStringLiteral("https://korvanel.test/api/v1/overview?x=1")), {}) != key);
        // The line breaks keep the parts apart.
        QVERIFY(APIReadCache::requestKey("a\nb", QUrl(QStringLiteral("c")), {})
                != APIReadCache::requestKey("a", QUrl(QStringLiteral("b\nc")), {}));
    }

    void concurrentIdenticalReadsShareOneLoad()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        // The first read starts the load, which sleeps for 1 s. The second finds that flight under
        // the same key and joins it, so there is one run and one flight for two callers.
        auto a = read(cache, loader);
        auto b = read(cache, loader);
        QCOMPARE(loader.runs, 1);
        QCOMPARE(cache.flightCount(), 1);
        QVERIFY(!a->finished);

        // One advance ends the shared load and resumes both waiters; the flight is then replaced
        // by a kept body.
        clock.advance(1s);
        QCOMPARE(a->value, bytes("body"));
        QCOMPARE(b->value, bytes("body"));
        QCOMPARE(cache.flightCount(), 0);
        QCOMPARE(cache.keptCount(), 1);

        // Within the lifetime: answered at once, no load, as often as asked.
        for (int hit = 0; hit < 2; ++hit)
            QCOMPARE(read(cache, loader)->value, bytes("body"));
        QCOMPARE(loader.runs, 1);
        // Only the body's size is counted: "body" is 4 bytes, and the key adds nothing.
        QCOMPARE(cache.keptBytes(), 4);
    }

    // A kept body is fresh until its lifetime has passed since it was
    // stored; the read at that moment loads again. A load that answers at
    // once (no suspension) is kept as well.
    void lifetimeEndsAKeptBody_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("15 s") << 15;
        QTest::newRow("300 s") << 300;
    }

    void lifetimeEndsAKeptBody()
    {
        QFETCH(int, seconds);
        const Clock::Duration lifetime = std::chrono::seconds(seconds);
        FakeClock clock;
        APIReadCache cache(clock);
        // With no delay the body is stored at the moment of the read, so its age equals the time
        // advanced. For 15 s, the read at 14.999 s is a hit and the read at 15 s runs the load
        // again.
        Loader loader{&clock, "body", 0s};
        QCOMPARE(read(cache, loader, "k", lifetime)->value, bytes("body"));
        QCOMPARE(cache.keptCount(), 1);
        clock.advance(lifetime - 1ms);
        QVERIFY(read(cache, loader, "k", lifetime)->succeeded());
        QCOMPARE(loader.runs, 1);
        clock.advance(1ms);
        QVERIFY(read(cache, loader, "k", lifetime)->succeeded());
        QCOMPARE(loader.runs, 2);
        // The reloaded body takes the place of the expired one under the same key, so the count
        // stays at 1.
        QCOMPARE(cache.keptCount(), 1);
    }

    // Cancellation wins over a fresh body: the caller's token is already cancelled, so it gets
    // CancelledError although the answer is at hand, and no load is run either.
    void cancelledCallerGetsNothingFromAFreshBody()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock, "body", 0s};
        QVERIFY(read(cache, loader)->succeeded());
        CancelSource source;
        source.cancel();
        QVERIFY(read(cache, loader, "k", 15s, source.token())->cancelled());
        QCOMPARE(loader.runs, 1);
    }

    void loadFinishingAfterInvalidationDoesNotStore()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader old{&clock, "old"};
        // Twice as long as the old load, so the old one ends alone at 1 s and the check for
        // nothing kept cannot be confused by the new body, which arrives at 2 s.
        Loader fresh{&clock, "new", 2s};
        auto before = read(cache, old);
        cache.invalidate();
        // A new call after the invalidation does not join the old load.
        auto after = read(cache, fresh);
        QCOMPARE(old.runs, 1);
        QCOMPARE(fresh.runs, 1);

        clock.advance(1s);
        // Callers that were waiting before the invalidation still get their body; it is only kept
        // from being stored for later reads.
        QCOMPARE(before->value, bytes("old"));
        QCOMPARE(cache.keptCount(), 0);
        clock.advance(1s);
        QCOMPARE(after->value, bytes("new"));
        // Passes the old Loader but expects "new", so the answer can only have come from the kept
        // body.
        QCOMPARE(read(cache, old)->value, bytes("new"));
        QCOMPARE(old.runs, 1);
    }

    // The only waiter cancelled: the load is cancelled through its own
    // token, the caller fails with CancelledError, nothing is kept.
    void onlyWaiterCancelledCancelsTheLoad()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        CancelSource source;
        auto outcome = read(cache, loader, "k", 15s, source.token());
        // Cancelling resumes the sleeping load at once, so the checks below hold without advancing
        // the clock.
        source.cancel();
        QCOMPARE(loader.cancelled, 1);
        QVERIFY(outcome->cancelled());
        QCOMPARE(clock.sleeperCount(), 0);
        QCOMPARE(cache.flightCount(), 0);
        QCOMPARE(cache.keptCount(), 0);

        // The next identical read starts a load of its own.
        auto next = read(cache, loader);
        QCOMPARE(loader.runs, 2);
        clock.advance(1s);
        QCOMPARE(next->value, bytes("body"));
    }

    // A load that does not stop when cancelled: the abandoned flight is
    // gone at once, its cancelled caller waits for its end and gets no
    // body, and the body is not kept.
    void abandonedLoadThatRunsOnDoesNotStore()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        // The load then sleeps on an empty token, so cancelling the caller cannot end it; only the
        // clock can.
        loader.ignoresCancel = true;
        CancelSource source;
        auto outcome = read(cache, loader, "k", 15s, source.token());
        source.cancel();
        QVERIFY(!outcome->finished);
        QCOMPARE(cache.flightCount(), 0);

        // A caller arriving now does not join the abandoned load.
        Loader other{&clock, "other", 2s};
        // Same key as the abandoned load, which is still sleeping. A run of its own shows that the
        // load was detached from the key when its last waiter left.
        auto late = read(cache, other);
        QCOMPARE(other.runs, 1);

        // At 1 s the abandoned load ends with a body, yet its caller gets the cancellation and
        // nothing is stored. The second load ends at 2 s and is kept as usual.
        clock.advance(1s);
        QVERIFY(outcome->cancelled());
        QCOMPARE(cache.keptCount(), 0);
        clock.advance(1s);
        QCOMPARE(late->value, bytes("other"));
        QCOMPARE(cache.keptCount(), 1);
    }

    // The counterpart of onlyWaiterCancelledCancelsTheLoad: while one waiter still wants the body,
    // a cancelled one must not take the load away from it.
    void cancelledWaiterAmongTwoLeavesTheLoadRunning()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        CancelSource source;
        auto cancelled = read(cache, loader, "k", 15s, source.token());
        auto other = read(cache, loader);
        source.cancel();
        QCOMPARE(loader.cancelled, 0);
        QCOMPARE(cache.flightCount(), 1);
        // It waits for the load's end, then fails.
        QVERIFY(!cancelled->finished);

        clock.advance(1s);
        QVERIFY(cancelled->cancelled());
        QCOMPARE(other->value, bytes("body"));
        QCOMPARE(cache.keptCount(), 1);
    }

    void failedLoadReachesEveryWaiterAndIsNotKept()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        loader.fails = true;
        auto a = read(cache, loader);
        auto b = read(cache, loader);
        clock.advance(1s);
        QVERIFY(a->failedWith<KorvanelError>());
        QVERIFY(b->failedWith<KorvanelError>());
        QCOMPARE(loader.runs, 1);
        QCOMPARE(cache.keptCount(), 0);
        QCOMPARE(cache.flightCount(), 0);
        // The error is not remembered: the next identical read starts a second load instead of
        // repeating the failure.
        read(cache, loader);
        QCOMPARE(loader.runs, 2);
    }

    // Overflowing the budget evicts the earliest-stored bodies, as few as
    // needed, after the expired ones have been swept.
    void budgetEvictsEarliestStoredFirst()
    {
        constexpr qint64 mib = 1 << 20;
        FakeClock clock;
        APIReadCache cache(clock);
        // Together the first four bodies fill the budget exactly: 10 + 10 + 10 + 2 = 32 MiB.
        Loader ten{&clock, QByteArray(10 * mib, 'a'), 0s};
        Loader two{&clock, QByteArray(2 * mib, 'b'), 0s};
        Loader one{&clock, QByteArray(1, 'c'), 0s};
        // The clock moves between the reads so that the bodies get distinct store times, in the
        // order a, b, c, d.
        read(cache, ten, "a", 300s);
        clock.advance(1s);
        read(cache, ten, "b", 300s);
        clock.advance(1s);
        read(cache, ten, "c", 300s);
        clock.advance(1s);
        read(cache, two, "d", 300s);
        // 32 MiB exactly: everything kept.
        QCOMPARE(cache.keptBytes(), APIReadCache::maximumBytes);
        QCOMPARE(cache.keptCount(), 4);

        // One byte over the budget. Dropping "a", the earliest, is enough: 32 MiB + 1 - 10 MiB
        // leaves 22 MiB + 1 in four bodies.
        read(cache, one, "e", 300s);
        QCOMPARE(cache.keptCount(), 4);
        QCOMPARE(cache.keptBytes(), 22 * mib + 1);
        for (const char* key : {"b", "c", "d", "e"})
            QVERIFY2(read(cache, one, QString::fromLatin1(key), 300s)->succeeded(), key);
        // Still the single run that stored "e", so the four reads in the loop were hits. Reading
        // "a" afterwards does run the load, which shows it was the one evicted.
        QCOMPARE(one.runs, 1);
        read(cache, one, "a", 300s);
        QCOMPARE(one.runs, 2);

        // An expired body goes before a fresh earlier one is evicted.
        APIReadCache swept(clock);
        read(swept, ten, "long", 300s);
        clock.advance(1s);
        read(swept, ten, "short", 15s);
        // "short" is now 20 s old and past its 15 s, while "long" is 21 s old and good for 300 s.
        clock.advance(20s);
        Loader twenty{&clock, QByteArray(20 * mib, 'd'), 0s};
        // 10 + 10 + 20 MiB is over the budget. Sweeping "short" leaves 30 MiB, which fits, so
        // "long" stays although it was stored first. Evicting by age alone would have dropped
        // "long" instead.
        read(swept, twenty, "big", 300s);
        QCOMPARE(swept.keptCount(), 2);
        const int runs = ten.runs;
        QVERIFY(read(swept, ten, "long", 300s)->succeeded());
        QCOMPARE(ten.runs, runs);
    }

    void bodyOverTheBudgetIsReturnedButNotKept()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader small{&clock, "small", 0s};
        read(cache, small, "small");
        // Keeps the default 1 s delay so that both reads share the flight, showing that each
        // waiter gets the whole oversized body.
        Loader huge{&clock, QByteArray(APIReadCache::maximumBytes + 1, 'x')};
        auto a = read(cache, huge, "huge");
        auto b = read(cache, huge, "huge");
        clock.advance(1s);
        QCOMPARE(a->value->size(), APIReadCache::maximumBytes + 1);
        QCOMPARE(b->value->size(), APIReadCache::maximumBytes + 1);
        // "small" is still there: a body that can never fit must not push others out on its way.
        QCOMPARE(cache.keptCount(), 1);

        // Exactly the budget is kept, in place of everything else.
        Loader full{&clock, QByteArray(APIReadCache::maximumBytes, 'y'), 0s};
        read(cache, full, "full");
        QCOMPARE(cache.keptCount(), 1);
        QCOMPARE(cache.keptBytes(), APIReadCache::maximumBytes);

        // A lifetime that is not positive keeps nothing.
        read(cache, small, "now", 0s);
        QCOMPARE(cache.keptCount(), 1);
    }

    void keyIncludesTheToken()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock, "body", 0s};
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, token, {}, loader.load(), {}))->succeeded());
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, "Bearer other", {}, loader.load(), {}))->succeeded());
        QCOMPARE(loader.runs, 2);
        // A request without a method is a hit on the entry stored by GET, so the method does not
        // take part in the key.
        QVERIFY(watch(cache.serve(std::nullopt, overview, token, {}, loader.load(), {}))->succeeded());
        QCOMPARE(loader.runs, 2);
        // The same translation with another body is another entry.
        const QUrl translate(QStringLiteral("https://korvanel.test/api/v1/translate"));
        watch(cache.serve(QStringLiteral("POST"), translate, token, "{\"text\":\"a\"}", loader.load(), {}));
        watch(cache.serve(QStringLiteral("POST"), translate, token, "{\"text\":\"b\"}", loader.load(), {}));
        watch(cache.serve(QStringLiteral("POST"), translate, token, "{\"text\":\"a\"}", loader.load(), {}));
        // Two loads for the two tokens and two for the two translation bodies; the third
        // translation repeats the first and is a hit.
        QCOMPARE(loader.runs, 4);
        QCOMPARE(cache.keptCount(), 4);
    }

    // A write empties the cache before it is sent and again after it ends,
    // also when it fails, so the read after it loads again.
    void writeBetweenReadsGivesTwoLoads_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("write succeeds") << false;
        QTest::newRow("write fails") << true;
    }

    void writeBetweenReadsGivesTwoLoads()
    {
        QFETCH(bool, writeFails);
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock, "body", 0s};
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, token, {}, loader.load(), {}))->succeeded());

        // The default 1 s delay leaves the write under way long enough for a read to slip in
        // between its two invalidations.
        Loader writer{&clock, "{\"ok\":true}"};
        writer.fails = writeFails;
        const quint64 generation = cache.generation();
        auto write = watch(cache.serve(QStringLiteral("POST"), QUrl(QStringLiteral("https://korvanel.test/api/v1/vocab/decks")),
                                       token, "{}", writer.load(), {}));
        QCOMPARE(writer.runs, 1);
        // The first of two steps: the generation rises once before the write is sent and once
        // after it ends. The second is needed because a read during the write may have stored a
        // body from before the change.
        QCOMPARE(cache.generation(), generation + 1);
        QCOMPARE(cache.keptCount(), 0);
        // A read while the write is under way is kept only until it ends.
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, token, {}, loader.load(), {}))->succeeded());
        QCOMPARE(cache.keptCount(), 1);

        clock.advance(1s);
        QCOMPARE(write->failedWith<KorvanelError>(), writeFails);
        QCOMPARE(write->succeeded(), !writeFails);
        QCOMPARE(cache.generation(), generation + 2);
        QCOMPARE(cache.keptCount(), 0);
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, token, {}, loader.load(), {}))->succeeded());
        // One load before the write, one during it and one after it; none of the three could use
        // an earlier body.
        QCOMPARE(loader.runs, 3);

        // Writes are not shared: each one is sent.
        auto again = watch(cache.serve(QStringLiteral("get"), overview, token, {}, writer.load(), {}));
        // The lower-case "get" is not read-only, so it goes out as a write even though a body for
        // this URL, token and body is kept.
        QCOMPARE(writer.runs, 2);
        clock.advance(1s);
        // Checks only that it ended, since the writer fails in one of the two rows.
        QVERIFY(again->finished);
    }

    // The unchanged generation shows that cancellation is checked before the write's first
    // invalidation, so a write that is never sent does not cost the kept bodies.
    void cancelledCallerSendsNothing()
    {
        FakeClock clock;
        APIReadCache cache(clock);
        Loader loader{&clock};
        CancelSource source;
        source.cancel();
        const quint64 generation = cache.generation();
        QVERIFY(watch(cache.serve(QStringLiteral("DELETE"), overview, token, {}, loader.load(), source.token()))->cancelled());
        QVERIFY(watch(cache.serve(QStringLiteral("GET"), overview, token, {}, loader.load(), source.token()))->cancelled());
        QCOMPARE(loader.runs, 0);
        QCOMPARE(cache.generation(), generation);
    }

    // A cache that goes away cancels its loads; they store nothing.
    void destroyedCacheCancelsItsLoads()
    {
        FakeClock clock;
        // Declared outside the inner scope, like the clock and the outcome, because the cancelled
        // load still counts into it while the cache is being destroyed.
        Loader loader{&clock};
        std::shared_ptr<TaskOutcome<QByteArray>> outcome;
        {
            APIReadCache cache(clock);
            outcome = read(cache, loader);
        }
        QCOMPARE(loader.cancelled, 1);
        QVERIFY(outcome->cancelled());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ReadCacheTest)
#include "tst_read_cache.moc"
