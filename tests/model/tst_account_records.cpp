/*
 * Checks how JSON answers on statistics, today's figures, the overview, the user and due cards
 * decode into records, and what those records then compute. Table tests come in pairs: a _data
 * slot fills rows of input and expected results, and the slot of the same name runs once per row.
 * The two retention tests share their columns and comparison through helpers, so a change there
 * affects StatsResponse and StatsTodayResponse alike. Expected figures travel as QVariant, an
 * invalid one meaning absent, and figure() turns them into optionals. Rows that must fail go
 * through decodes(), which reduces a DecodeError to false.
 */
#include "model/AccountRecords.h"

#include <QTest>

#include <limits>

using namespace korvanel;

namespace {

// Drops the decoded record and reports just whether decoding succeeded. Another exception type is
// not caught here, so it fails the test instead of passing as a refused answer.
template<class T>
bool decodes(const QByteArray& json)
{
    try {
        json::decode<T>(json);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

// An invalid QVariant stands for an absent figure, so a row can tell "no figure" from 0.0, which
// is valid and stays a figure.
std::optional<double> figure(const QVariant& v)
{
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Rows must stream their values in this column order: json, decodes, present, then the three
// figures. checkRetention() fetches the last four by name, so renaming one here breaks it at run
// time, not at compile time.
void addRetentionColumns()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QVariant>("today");
    QTest::addColumn<QVariant>("sevenDays");
    QTest::addColumn<QVariant>("thirtyDays");
}

// QFETCH works in a plain function because it reads the current row of the running test. A failed
// QCOMPARE returns from this helper alone, not from the calling slot, so the call should stay the
// last statement there.
void checkRetention(const std::optional<RetentionStats>& retention)
{
    QFETCH(bool, present);
    QFETCH(QVariant, today);
    QFETCH(QVariant, sevenDays);
    QFETCH(QVariant, thirtyDays);
    QCOMPARE(retention.has_value(), present);
    // When no record is expected, the figure columns of the row are not looked at.
    if (retention) {
        QCOMPARE(retention->today, figure(today));
        QCOMPARE(retention->sevenDays, figure(sevenDays));
        QCOMPARE(retention->thirtyDays, figure(thirtyDays));
    }
}

} // namespace

class AccountRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A bare number is taken as today's figure. An object is searched for several spellings of
    // each period, and a missing or null retention gives no record at all.
    void retentionForms_data()
    {
        addRetentionColumns();
        const QVariant none;
        QTest::newRow("bare number") << QByteArray(R"({"retention":0.82})") << true << true << QVariant(0.82) << none << none;
        QTest::newRow("bare integer") << QByteArray(R"({"retention":1})") << true << true << QVariant(1.0) << none << none;
        // "week" already supplies 0.9, so the text under "7d" does no harm. The next row has the
        // same bad text as its sole candidate, and there the whole answer fails.
        QTest::newRow("later key never read")
            << QByteArray(R"({"retention":{"week":0.9,"7d":"x"}})") << true << true << none << QVariant(0.9) << none;
        QTest::newRow("text under the only key")
            << QByteArray(R"({"retention":{"7d":"x"}})") << false << false << none << none << none;
        // A null under one spelling does not end the search: sevenDays is passed over and
        // last7Days gives 0.7.
        QTest::newRow("null key skipped") << QByteArray(R"({"retention":{"sevenDays":null,"last7Days":0.7}})") << true << true
                                          << none << QVariant(0.7) << none;
        // Priority between spellings: "today" (0.2) beats "value" (0.1) although it comes later in
        // the text, and "month" (0.3) beats "30d" (0.4).
        QTest::newRow("first key wins") << QByteArray(R"({"retention":{"value":0.1,"today":0.2,"month":0.3,"30d":0.4}})") << true
                                        << true << QVariant(0.2) << none << QVariant(0.3);
        // An object without a usable key still yields a record, with all three figures absent.
        // That differs from null below, which yields no record.
        QTest::newRow("no known key") << QByteArray(R"({"retention":{"x":1}})") << true << true << none << none << none;
        QTest::newRow("text") << QByteArray(R"({"retention":"0.8"})") << false << false << none << none << none;
        QTest::newRow("true") << QByteArray(R"({"retention":true})") << false << false << none << none << none;
        QTest::newRow("array") << QByteArray(R"({"retention":[0.8]})") << false << false << none << none << none;
        QTest::newRow("null") << QByteArray(R"({"retention":null})") << true << false << none << none << none;
        // Decoding does not rescale: 85 stays 85.0 and is not read as 0.85. Refusing such a figure
        // is left to percentageText(), which shows a dash for it.
        QTest::newRow("percent stays as sent")
            << QByteArray(R"({"retention":85})") << true << true << QVariant(85.0) << none << none;
    }
    void retentionForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The fetched bool hides the helper of the same name, so the global qualifier is needed to
        // reach the function.
        QCOMPARE(::decodes<StatsResponse>(json), decodes);
        // Rows expected to fail stop here, because decoding them again would throw out of the
        // test.
        if (decodes)
            checkRetention(json::decode<StatsResponse>(json).retention);
    }

    // Today's answer may carry retention nested, as flat members, or both. The nested figure wins
    // for its period, and flat members fill the periods it leaves open.
    void todaysRetention_data()
    {
        addRetentionColumns();
        const QVariant none;
        QTest::newRow("flat seven days") << QByteArray(R"({"retention7Days":0.8})") << true << true << none << QVariant(0.8)
                                         << none;
        QTest::newRow("nested wins over flat")
            << QByteArray(R"({"retention":{"today":0.7},"retentionToday":0.5})") << true << true << QVariant(0.7) << none << none;
        // Today comes from the nested 0.7. For seven days retention7d (0.6) goes before
        // retention7Days (0.1), and thirty days has just the flat 0.3.
        QTest::newRow("flat fills the gaps")
            << QByteArray(R"({"retention":{"today":0.7},"retention7d":0.6,"retention7Days":0.1,"retention30Days":0.3})") << true
            << true << QVariant(0.7) << QVariant(0.6) << QVariant(0.3);
        QTest::newRow("bare nested number") << QByteArray(R"({"retention":0.4,"retention30d":0.2})") << true << true
                                            << QVariant(0.4) << none << QVariant(0.2);
        QTest::newRow("none of the keys") << QByteArray(R"({"cards":3})") << true << false << none << none << none;
        // Unlike in StatsResponse, a null retention gives a record without figures here. Flat
        // members that are null do not, as the "flat nulls" row shows.
        QTest::newRow("null retention alone") << QByteArray(R"({"retention":null})") << true << true << none << none << none;
        QTest::newRow("empty retention object") << QByteArray(R"({"retention":{}})") << true << true << none << none << none;
        QTest::newRow("flat nulls") << QByteArray(R"({"retentionToday":null,"retention30d":null})") << true << false << none
                                    << none << none;
        // Flat members are type-checked even when their value is not needed: the nested 0.7 would
        // win, yet the text "0.5" fails the answer.
        QTest::newRow("text flat member though nested has it")
            << QByteArray(R"({"retention":{"today":0.7},"retentionToday":"0.5"})") << false << false << none << none << none;
        // The opposite of "later key never read" in retentionForms: among flat spellings a bad
        // later one fails the answer although 0.6 was already found.
        QTest::newRow("text seven days though an earlier one wins")
            << QByteArray(R"({"retention7d":0.6,"retention7Days":"x"})") << false << false << none << none << none;
        QTest::newRow("bad nested") << QByteArray(R"({"retention":"x"})") << false << false << none << none << none;
        QTest::newRow("plain member strict") << QByteArray(R"({"cards":"3"})") << false << false << none << none << none;
    }
    void todaysRetention()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(::decodes<StatsTodayResponse>(json), decodes);
        if (decodes)
            checkRetention(json::decode<StatsTodayResponse>(json).retention);
    }

    // Without any retention key the record stays absent, so plain members alone do not create an
    // empty one.
    void todaysPlainMembers()
    {
        const StatsTodayResponse today =
            json::decode<StatsTodayResponse>(R"({"cards":12,"timeMs":60000,"minutes":1,"secPerCard":5.5,"phrase":"Отлично"})");
        QCOMPARE(today.cards, std::optional<qint64>(12));
        QCOMPARE(today.minutes, std::optional<double>(1.0));
        QCOMPARE(today.secPerCard, std::optional<double>(5.5));
        QCOMPARE(today.phrase, std::optional<QString>(QStringLiteral("Отлично")));
        QVERIFY(!today.retention);
    }

    // The two sources have different priority per period: today's figure is taken from the first
    // argument, the longer periods from the second if it has them.
    void mergesRetention()
    {
        const RetentionStats today{std::nullopt, 0.6, 0.5};
        const RetentionStats periods{0.9, 0.8, std::nullopt};
        // The 0.9 in periods is dropped although today has no figure of its own, 0.8 beats 0.6,
        // and 0.5 fills the thirty days that periods lacks.
        QCOMPARE(RetentionStats::merged(today, periods), (RetentionStats{std::nullopt, 0.8, 0.5}));
        // With the first argument absent altogether, the second is returned whole, including its
        // 0.9 for today.
        QCOMPARE(RetentionStats::merged(std::nullopt, periods), periods);
        QCOMPARE(RetentionStats::merged(today, std::nullopt), today);
        QCOMPARE(RetentionStats::merged(std::nullopt, std::nullopt), RetentionStats{});
    }

    // Shares from 0 to 1 inclusive become whole percents; anything else, including no figure,
    // becomes a dash.
    void percentageText_data()
    {
        QTest::addColumn<QVariant>("share");
        QTest::addColumn<QString>("text");
        // 0.125 is exact in binary, so 12.5 is a true half. Rounding halves to even would give 12%
        // here, while 87.5 in the next row gives 88% either way.
        QTest::newRow("half rounds up") << QVariant(0.125) << QStringLiteral("13%");
        QTest::newRow("0.875") << QVariant(0.875) << QStringLiteral("88%");
        QTest::newRow("zero") << QVariant(0.0) << QStringLiteral("0%");
        QTest::newRow("one") << QVariant(1.0) << QStringLiteral("100%");
        // Rounded first, this would read 100%, so the range has to be checked on the share itself.
        QTest::newRow("just above one") << QVariant(1.0000001) << QStringLiteral("—");
        QTest::newRow("negative") << QVariant(-0.01) << QStringLiteral("—");
        QTest::newRow("percent") << QVariant(85.0) << QStringLiteral("—");
        // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
        // through.
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QStringLiteral("—");
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << QStringLiteral("—");
        QTest::newRow("absent") << QVariant() << QStringLiteral("—");
    }
    void percentageText()
    {
        QFETCH(QVariant, share);
        QFETCH(QString, text);
        QCOMPARE(RetentionStats::percentageText(figure(share)), text);
    }

    // The day's value is one review count plus newGrammar and newVocab. The count comes from
    // reviewsDone, then reviews, then count, whichever is present first.
    void activityFigure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("value");
        // 5 + 1 + 2 = 8; reviews and count are ignored once reviewsDone is there.
        QTest::newRow("reviewsDone first") << QByteArray(
            R"({"date":"2025-03-01","reviewsDone":5,"reviews":9,"count":11,"newGrammar":1,"newVocab":2})")
                                           << qint64(8);
        QTest::newRow("count alone") << QByteArray(R"({"date":"d","count":4})") << qint64(4);
        // Presence decides, not size: a reviewsDone of 0 is kept and does not fall through to
        // count.
        QTest::newRow("present zero wins") << QByteArray(R"({"date":"d","reviewsDone":0,"count":5})") << qint64(0);
        QTest::newRow("reviews over count") << QByteArray(R"({"date":"d","reviews":3,"count":5,"newVocab":1})") << qint64(4);
        QTest::newRow("nothing") << QByteArray(R"({"date":"d"})") << qint64(0);
        // The count is already the largest qint64, so adding 1 must stop at the limit instead of
        // overflowing. It must also decode as an integer, since a double cannot hold this value
        // exactly.
        QTest::newRow("saturates") << QByteArray(R"({"date":"d","count":9223372036854775807,"newVocab":1})")
                                   << std::numeric_limits<qint64>::max();
    }
    void activityFigure()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, value);
        const ActivityDay day = json::decode<ActivityDay>(json);
        QCOMPARE(day.value(), value);
        QCOMPARE(day.id(), day.date);
    }

    // The profile is searched for displayName, name, then username. The top-level name counts when
    // there is no profile, and a fixed text closes the chain.
    void greetingName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        // A profile that is present but empty blocks the top-level name, so the fixed text is
        // shown. A null profile counts as none, as the last row shows.
        QTest::newRow("empty profile ignores top-level name")
            << QByteArray(R"({"profile":{},"name":"Аня"})") << QStringLiteral("Участник Korvanel");
        QTest::newRow("no profile") << QByteArray(R"({"name":"Аня"})") << QStringLiteral("Аня");
        QTest::newRow("display name first") << QByteArray(R"({"profile":{"username":"u","name":"n","displayName":"D"}})")
                                            << QStringLiteral("D");
        QTest::newRow("then name") << QByteArray(R"({"profile":{"username":"u","name":"n"}})") << QStringLiteral("n");
        QTest::newRow("then username") << QByteArray(R"({"profile":{"username":"u"}})") << QStringLiteral("u");
        // An empty displayName ends the search, so the result is empty and not "n".
        QTest::newRow("empty display name is present") << QByteArray(R"({"profile":{"displayName":"","name":"n"}})") << QString();
        QTest::newRow("nothing") << QByteArray("{}") << QStringLiteral("Участник Korvanel");
        QTest::newRow("null profile") << QByteArray(R"({"profile":null,"name":"Аня"})") << QStringLiteral("Аня");
    }
    void greetingName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QCOMPARE(json::decode<OverviewResponse>(json).displayName(), name);
    }

    // One bad element deep inside a list or nested object fails the entire answer; it is not
    // skipped or replaced by a default.
    void answersFailAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("overview") << QByteArray(R"({"today":{"goal":20},"todayProgress":{"goal":10},"deck":{"totalCards":3},
            "daily":[{"date":"2025-03-01","count":1}],"nextDue":{"vocab":"2025-03-02T00:00:00Z"},"decks":[{"id":"a","name":"A"}],
            "streak":{"current":2}})")
                                  << true;
        // The first day is fine and the second lacks its date, which is enough to lose the list
        // and the answer.
        QTest::newRow("overview day without date") << QByteArray(R"({"daily":[{"date":"d"},{"count":1}]})") << false;
        QTest::newRow("overview bad deck") << QByteArray(R"({"decks":[{"id":"a"}]})") << false;
        QTest::newRow("overview streak as number") << QByteArray(R"({"streak":3})") << false;
        QTest::newRow("overview fractional count") << QByteArray(R"({"today":{"goal":2.5}})") << false;
    }
    void answersFailAsAWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(::decodes<OverviewResponse>(json), decodes);
    }

    // Spot checks for the other answers: null and missing members both read as absent, while false
    // and an empty list stay present.
    void otherAnswers()
    {
        QVERIFY(!decodes<StatsResponse>(R"({"daily":[{"count":1}]})"));
        // A bare number for streak is accepted here, although OverviewResponse refuses one.
        const StatsResponse stats = json::decode<StatsResponse>(R"({"days":90,"daily":[],"totals":{"newVocab":4},"streak":0})");
        QCOMPARE(stats.totals->newVocab, std::optional<qint64>(4));
        QCOMPARE(stats.daily->size(), 0);

        const MeResponse me = json::decode<MeResponse>(R"({"name":"Аня","targetLevel":"N2","aiKey":false,"vocabPerDay":30})");
        QCOMPARE(me.targetLevel, std::optional<QString>(QStringLiteral("N2")));
        QCOMPARE(me.aiKey, std::optional<bool>(false));
        QVERIFY(!me.newPerDay);
        QVERIFY(!decodes<MeResponse>(R"({"audioAutoplay":"true"})"));

        const DueResponse due = json::decode<DueResponse>(R"({"vocab":3,"total":null})");
        QCOMPARE(due.vocab, std::optional<qint64>(3));
        QVERIFY(!due.total && !due.grammar);
    }
};

QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "tst_account_records.moc"
