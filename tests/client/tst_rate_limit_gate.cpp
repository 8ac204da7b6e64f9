/*
 * Tests the gate that holds back requests after a rate-limit answer. A request is sorted into a
 * bucket by method and path, a Retry-After value is turned into a delay, postpone() sets the
 * bucket's deadline from it, and wait() sleeps until that deadline has passed. The two conversions
 * are checked as tables with a fixed "now"; the waiting is checked on a fake clock, where time
 * moves only through advance(). Buckets are independent of each other, and a deadline can move
 * later but not earlier.
 */
#include "client/APIRequestPolicy.h"
#include "client/CountingClock.h"
#include "support/FakeClock.h"

#include "base/TaskOutcome.h"

#include <QTest>
#include <QTimeZone>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

qint64 ms(Clock::Duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

class RateLimitGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The path is looked at first: audio, an ending of /bulk, translate and grammar/check each
    // have their own bucket whatever the method. Only then does the method count, with GET or no
    // method giving "read" and the others "write".
    void bucketOfARequest_data()
    {
        QTest::addColumn<bool>("hasMethod");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("word audio") << true << "GET"
                                    << "/api/v1/audio"
                                    << "audio";
        QTest::newRow("audio before the method") << true << "POST"
                                                 << "/api/v1/audio"
                                                 << "audio";
        QTest::newRow("bulk add") << true << "POST"
                                  << "/api/v1/vocab/decks/7/bulk"
                                  << "bulk";
        // The ending /bulk is enough, whatever stands before it, and a GET does not turn it into
        // "read".
        QTest::newRow("bulk read") << true << "GET"
                                   << "/x/bulk"
                                   << "bulk";
        QTest::newRow("translate") << true << "POST"
                                   << "/api/v1/translate"
                                   << "translate";
        QTest::newRow("grammar check") << true << "POST"
                                       << "/api/v1/grammar/check"
                                       << "grammar-check";
        QTest::newRow("read") << true << "GET"
                              << "/api/v1/overview"
                              << "read";
        QTest::newRow("no method") << false << ""
                                   << "/api/v1/overview"
                                   << "read";
        QTest::newRow("no path") << false << ""
                                 << ""
                                 << "read";
        // Methods are compared with case, so "get" is not GET and falls to "write".
        QTest::newRow("lower-case get") << true << "get"
                                        << "/api/v1/overview"
                                        << "write";
        // An empty method is not the same as none: it is a given method other than GET, hence
        // "write", while the absent one above is "read".
        QTest::newRow("empty method") << true << ""
                                      << "/api/v1/overview"
                                      << "write";
        QTest::newRow("write") << true << "POST"
                               << "/api/v1/review"
                               << "write";
        QTest::newRow("delete") << true << "DELETE"
                                << "/api/v1/vocab/decks/7"
                                << "write";
        // The slash stops the audio path from matching, so the method decides.
        QTest::newRow("audio with a trailing slash") << true << "GET"
                                                     << "/api/v1/audio/"
                                                     << "read";
        QTest::newRow("case counts") << true << "GET"
                                     << "/api/v1/Audio"
                                     << "read";
        QTest::newRow("bulk only at the end") << true << "POST"
                                              << "/api/v1/bulkadd"
                                              << "write";
    }

    void bucketOfARequest()
    {
        QFETCH(bool, hasMethod);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, bucket);
        // The table cannot hold a missing method as plain text, so the flag tells nullopt from an
        // empty string.
        const std::optional<QString> givenMethod = hasMethod ? std::optional(method) : std::nullopt;
        QCOMPARE(APIRateLimitGate::bucket(givenMethod, path), bucket);
    }

    // Valid seconds and dates ahead of "now" give their own delay, capped at 300 s. A value that
    // cannot be read, a negative number or a date not in the future gives 1 s.
    void retryAfterDelay_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("delayMs");
        // "now" is Wednesday, 1 January 2025, 00:00:00 UTC.
        QTest::newRow("seconds") << true << "120" << qint64(120000);
        // Zero is a valid delay and stays 0; it must not fall back to 1 s.
        QTest::newRow("zero") << true << "0" << qint64(0);
        QTest::newRow("fraction") << true << "2.5" << qint64(2500);
        QTest::newRow("leading point") << true << ".5" << qint64(500);
        QTest::newRow("exponent") << true << "1e2" << qint64(100000);
        QTest::newRow("plus sign") << true << "+5" << qint64(5000);
        QTest::newRow("minus zero") << true << "-0" << qint64(0);
        // 900 s is valid but cut to the cap of 300 s.
        QTest::newRow("over the cap") << true << "900" << qint64(300000);
        QTest::newRow("huge") << true << "99999999999999999999" << qint64(300000);
        // 1e400 is too large for a double and counts as unreadable, giving 1 s. The huge value
        // before it is still finite and is therefore capped instead.
        QTest::newRow("out of range") << true << "1e400" << qint64(1000);
        QTest::newRow("negative") << true << "-5" << qint64(1000);
        QTest::newRow("empty") << true << "" << qint64(1000);
        QTest::newRow("blank") << true << " " << qint64(1000);
        QTest::newRow("leading blank") << true << " 5" << qint64(1000);
        QTest::newRow("trailing blank") << true << "5 " << qint64(1000);
        // Common number parsers accept "inf" and "nan", so these need to be turned away explicitly
        // or by the form of the text.
        QTest::newRow("inf") << true << "inf" << qint64(1000);
        QTest::newRow("infinity") << true << "infinity" << qint64(1000);
        QTest::newRow("nan") << true << "nan" << qint64(1000);
        QTest::newRow("hexadecimal") << true << "0x10" << qint64(1000);
        QTest::newRow("two signs") << true << "+-5" << qint64(1000);
        QTest::newRow("word") << true << "soon" << qint64(1000);
        // This is a digit in Unicode but not in ASCII, and only ASCII digits are accepted.
        QTest::newRow("full-width digits") << true << "５" << qint64(1000);
        QTest::newRow("absent") << false << "" << qint64(1000);
        QTest::newRow("date two minutes ahead") << true << "Wed, 01 Jan 2025 00:02:00 GMT" << qint64(120000);
        QTest::newRow("date ten minutes ahead") << true << "Wed, 01 Jan 2025 00:10:00 GMT" << qint64(300000);
        QTest::newRow("date in the past") << true << "Tue, 31 Dec 2024 23:00:00 GMT" << qint64(1000);
        // A date equal to "now" gives 1 s, unlike "0" in seconds, which gives no delay.
        QTest::newRow("date now") << true << "Wed, 01 Jan 2025 00:00:00 GMT" << qint64(1000);
        QTest::newRow("date in UTC") << true << "Wed, 01 Jan 2025 00:00:30 UTC" << qint64(30000);
        // 01:00:30 at +0100 is 00:00:30 UTC, 30 s ahead. Ignoring the offset would give an hour
        // and so the 300 s cap.
        QTest::newRow("date with an offset") << true << "Wed, 01 Jan 2025 01:00:30 +0100" << qint64(30000);
        // 23:00:30 on the day before, one hour behind GMT, is 00:00:30 UTC on 1 January: again 30
        // s.
        QTest::newRow("date with a GMT offset") << true << "Tue, 31 Dec 2024 23:00:30 GMT-01:00" << qint64(30000);
        QTest::newRow("date in lower case") << true << "wed, 01 jan 2025 00:00:30 gmt" << qint64(30000);
        // The day was a Wednesday; the wrong name is not held against the date.
        QTest::newRow("date with another day name") << true << "Fri, 01 Jan 2025 00:00:30 GMT" << qint64(30000);
        QTest::newRow("date without a zone") << true << "Wed, 01 Jan 2025 00:00:30" << qint64(1000);
        QTest::newRow("date in another zone") << true << "Wed, 01 Jan 2025 00:00:30 CET" << qint64(1000);
        // A pattern ending in $ would let this through, since $ also matches before a final line
        // feed.
        QTest::newRow("date with a final line feed") << true << "Wed, 01 Jan 2025 00:00:30 GMT\n" << qint64(1000);
        QTest::newRow("offset with a final line feed") << true << "Wed, 01 Jan 2025 01:00:30 +0100\n" << qint64(1000);
        QTest::newRow("date with trailing text") << true << "Wed, 01 Jan 2025 00:00:30 GMT x" << qint64(1000);
        QTest::newRow("date in RFC 850 form") << true << "Wednesday, 01-Jan-25 00:00:30 GMT" << qint64(1000);
        QTest::newRow("date in asctime form") << true << "Wed Jan  1 00:00:30 2025" << qint64(1000);
        QTest::newRow("date with a bad day") << true << "Wed, 32 Jan 2025 00:00:30 GMT" << qint64(1000);
        QTest::newRow("date with a bad offset") << true << "Wed, 01 Jan 2025 00:00:30 +2500" << qint64(1000);
    }

    void retryAfterDelay()
    {
        QFETCH(bool, present);
        QFETCH(QString, value);
        QFETCH(qint64, delayMs);
        // A fixed time in UTC keeps the date rows independent of the machine's clock and time
        // zone.
        const QDateTime now(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
        const std::optional<QString> header = present ? std::optional(value) : std::nullopt;
        QCOMPARE(ms(APIRateLimitGate::retryAfterDelay(header, now)), delayMs);
    }

    // A 429 on word audio holds back audio alone, for exactly its delay,
    // with one sleep.
    void postponedBucketWaitsAndOthersGoOn()
    {
        CountingClock clock;
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("audio"), QStringLiteral("30"));

        auto audio = watch(gate.wait(QStringLiteral("audio"), {}));
        QVERIFY(!audio->finished);
        QCOMPARE(clock.fake.nextWakeIn(), std::optional<Clock::Duration>(30s));
        // Each of the other buckets must pass at once while audio is still waiting.
        for (const char* other : {"read", "write", "bulk", "translate", "grammar-check"})
            QVERIFY2(watch(gate.wait(QString::fromLatin1(other), {}))->succeeded(), other);

        // Stops 1 ms short of the 30 s deadline, so the next step shows that the wait ends exactly
        // on it.
        clock.fake.advance(29999ms);
        QVERIFY(!audio->finished);
        clock.fake.advance(1ms);
        QVERIFY(audio->succeeded());
        QCOMPARE(clock.sleeps, 1);

        // Once past, the deadline holds nobody back.
        QVERIFY(watch(gate.wait(QStringLiteral("audio"), {}))->succeeded());
    }

    // The later calls ask for 10 s, 0 s and, with no header, 1 s. All end before the 60 s already
    // set, so none may shorten the wait.
    void deadlinesOnlyMoveLater()
    {
        FakeClock clock;
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("read"), QStringLiteral("60"));
        gate.postpone(QStringLiteral("read"), QStringLiteral("10"));
        gate.postpone(QStringLiteral("read"), QStringLiteral("0"));
        gate.postpone(QStringLiteral("read"), std::nullopt);
        auto read = watch(gate.wait(QStringLiteral("read"), {}));
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(60s));
        clock.advance(59s);
        QVERIFY(!read->finished);
        clock.advance(1s);
        QVERIFY(read->succeeded());
    }

    // A sleeper wakes at the deadline it slept for, finds it moved by a later
    // 429, and sleeps once more to the new one.
    void sleeperLooksAgainAfterWaking()
    {
        CountingClock clock;
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("write"), QStringLiteral("10"));
        auto write = watch(gate.wait(QStringLiteral("write"), {}));
        clock.fake.advance(5s);
        // Called at 5 s, this moves the deadline from 10 s to 25 s, but the sleep already under
        // way still ends at 10 s.
        gate.postpone(QStringLiteral("write"), QStringLiteral("20"));
        clock.fake.advance(5s);
        QVERIFY(!write->finished);
        QCOMPARE(clock.sleeps, 2);
        // The clock stands at 10 s and the deadline at 25 s, so the second sleep has 15 s to go.
        QCOMPARE(clock.fake.nextWakeIn(), std::optional<Clock::Duration>(15s));
        clock.fake.advance(15s);
        QVERIFY(write->succeeded());
        QCOMPARE(clock.sleeps, 2);
    }

    void zeroRetryAfterDoesNotHoldBack()
    {
        FakeClock clock;
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("audio"), QStringLiteral("0"));
        QVERIFY(watch(gate.wait(QStringLiteral("audio"), {}))->succeeded());
        // Not even a sleep of zero length may be started.
        QCOMPARE(clock.sleeperCount(), 0);
    }

    // A date can only become a delay through the clock's wall time, so that is set to noon here;
    // 12:00:45 then means 45 s. Using the real time would make the result depend on the day the
    // test runs.
    void dateRetryAfterIsReadAtWallTime()
    {
        FakeClock clock(QDateTime(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc()));
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("translate"), QStringLiteral("Wed, 01 Jan 2025 12:00:45 GMT"));
        auto translate = watch(gate.wait(QStringLiteral("translate"), {}));
        QCOMPARE(clock.nextWakeIn(), std::optional<Clock::Duration>(45s));
        clock.advance(45s);
        QVERIFY(translate->succeeded());
    }

    // Covers a token cancelled during the sleep and one cancelled before the call.
    void cancelledWaiterFailsAtOnce()
    {
        FakeClock clock;
        APIRateLimitGate gate(clock);
        gate.postpone(QStringLiteral("read"), QStringLiteral("300"));
        CancelSource source;
        auto read = watch(gate.wait(QStringLiteral("read"), source.token()));
        QCOMPARE(clock.sleeperCount(), 1);
        source.cancel();
        QVERIFY(read->cancelled());
        // The sleep itself has to be gone too, not just the task, or the clock would keep a
        // sleeper for up to 300 s.
        QCOMPARE(clock.sleeperCount(), 0);

        // Cancelled on arrival: fails also when nothing holds the bucket back.
        CancelSource early;
        early.cancel();
        // Nothing postpones "write" here, while "read" still has its 300 s deadline, as the clock
        // has not moved. Both must fail, so the token is checked whether or not there is something
        // to wait for.
        QVERIFY(watch(gate.wait(QStringLiteral("write"), early.token()))->cancelled());
        QVERIFY(watch(gate.wait(QStringLiteral("read"), early.token()))->cancelled());
        QCOMPARE(clock.sleeperCount(), 0);
    }
};

QTEST_GUILESS_MAIN(RateLimitGateTest)
#include "tst_rate_limit_gate.moc"
