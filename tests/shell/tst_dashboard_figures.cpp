// The dashboard's figures and texts from the six account values, without
// widgets: the fallback chains, the plan, retention, the pace figures (with
// values that are not finite or do not fit 64 bits), the next-due times and
// the column rule.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "shell/DashboardFigures.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace korvanel;

// Builds partly filled DashboardFigures values by hand and compares the texts and numbers they
// compute. The metatype declarations let such values and optionals serve as columns of QtTest
// tables, which the slots read back with QFETCH. Small builders make the partial inputs, and
// metricValue() and rowValue() pick results by position, so the order of metrics, cards and rows
// is checked as well. initTestCase() fixes the time zone and sets Russian for the whole run; most
// expected texts depend on that, so a test that switches the language must switch it back.
Q_DECLARE_METATYPE(DashboardFigures)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<RetentionStats>)

namespace {

// Passing nullopt makes a profile that is present but nameless, which is a different case from
// having no profile at all.
MeResponse profile(std::optional<QString> name)
{
    MeResponse user;
    user.name = std::move(name);
    return user;
}

OverviewResponse overviewNamed(const QString& name)
{
    OverviewResponse overview;
    overview.name = name;
    return overview;
}

// Leaves the due counts and both statistics records missing, so the figures have to fall through
// to the day's progress. An empty argument leaves its field absent, not zero.
DashboardFigures withProgress(std::optional<qint64> doneTotal, std::optional<qint64> remainingTotal)
{
    TodayProgress today;
    today.doneTotal = doneTotal;
    today.remainingTotal = remainingTotal;
    DashboardFigures figures;
    // The optional must hold an overview before the next line can reach into it.
    figures.overview = OverviewResponse();
    figures.overview->today = today;
    return figures;
}

// Positions count from zero: the tests below read the streak at 0, the due count at 2 and
// retention at 3. Reordering the metrics breaks them.
QString metricValue(const DashboardFigures& figures, int index)
{
    return figures.metrics().at(index).value;
}

// Card and row both count from zero. For example, card 1, row 2 is the longest streak in days, and
// card 3, row 0 is the minutes figure.
QString rowValue(const DashboardFigures& figures, int card, int row)
{
    return figures.figureCards().at(card).rows.at(row).value;
}

} // namespace

// Figures are built anew in each run, so only the store and the time zone carry over from one slot
// to the next.
class DashboardFiguresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Next-due times are shown in local time: a zone away from UTC shows that they are converted.
        qputenv("TZ", "Asia/Tokyo");
        // A fresh directory keeps the run away from the user's own settings; it has to exist
        // before the store is given a path inside it.
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        // Localization gets a plain pointer while this object keeps ownership, so the store must
        // live until cleanupTestCase() takes the pointer back.
        KorvanelLocalization::setSettingsStore(store.get());
    }
    // Runs before the test object and its store are destroyed, so localization is not left
    // pointing at a dead store.
    void cleanupTestCase() { KorvanelLocalization::setSettingsStore(nullptr); }

    // Each source is missing here, so each value shown is the last step of its chain.
    void nothingLoadedShowsEveryFallback()
    {
        const DashboardFigures figures;
        QCOMPARE(figures.greeting(), QStringLiteral("Привет, Участник Korvanel!"));
        QCOMPARE(figures.subtitle(), InterfaceText::key(QStringLiteral("На сегодня очередь выполнена.")));
        QCOMPARE(figures.targetLevel(), std::nullopt);
        QStringList values;
        for (const DashboardMetric& metric : figures.metrics())
            values.append(metric.value);
        // Missing counts read as 0, but missing retention is a dash, because 0% would be a real
        // result.
        QCOMPARE(values, (QStringList{"0", "0", "0", "—"}));
        QCOMPARE(figures.metrics().at(0).destination, KorvanelModule::appSettings);
        QCOMPARE(figures.metrics().at(3).destination, KorvanelModule::review);
        QCOMPARE(figures.retentionNote(), std::nullopt);
        QCOMPARE(figures.planHeader(), QStringLiteral("0 / 0"));
        QCOMPARE(figures.progressValue(), 0.0);
        // The total stays at 1 although the header says 0 / 0, so value divided by total gives 0
        // instead of a division by zero.
        QCOMPARE(figures.progressTotal(), 1.0);
        values.clear();
        for (const DashboardFigure& figure : figures.planFigures())
            values.append(figure.value);
        QCOMPARE(values, (QStringList{"0 / 0", "0 / 0", "0"}));
        values.clear();
        for (const DashboardCardFigures& card : figures.figureCards()) {
            for (const DashboardFigure& row : card.rows)
                values.append(row.value);
        }
        // The rows are gathered card by card: four, three, three and four values. The last card
        // separates its two kinds of gap, a dash for the pace figures and a phrase for the due
        // times.
        QCOMPARE(values,
                 (QStringList{"0", "0", "0", "0", "0", "0", "0 дней", "0", "0", "0", "—", "—", "Нет карточек", "Нет карточек"}));
        QVERIFY(figures.days().isEmpty());
    }

    // A profile that is present decides the greeting alone; the overview's name counts only when
    // there is no profile.
    void theGreetingName_data()
    {
        QTest::addColumn<DashboardFigures>("figures");
        QTest::addColumn<QString>("greeting");
        DashboardFigures named;
        named.user = profile(QStringLiteral("Аня"));
        named.overview = overviewNamed(QStringLiteral("Другое имя"));
        QTest::newRow("profile name") << named << QStringLiteral("Привет, Аня!");
        DashboardFigures nameless;
        nameless.user = profile(std::nullopt);
        nameless.overview = overviewNamed(QStringLiteral("Другое имя"));
        // The profile exists, so its missing name leads straight to the general wording and not to
        // the overview.
        QTest::newRow("profile without a name ignores the overview") << nameless << QStringLiteral("Привет, Участник Korvanel!");
        DashboardFigures fromOverview;
        fromOverview.overview = overviewNamed(QStringLiteral("Ваня"));
        QTest::newRow("no profile: the overview's name") << fromOverview << QStringLiteral("Привет, Ваня!");
        DashboardFigures markup;
        // The name holds both tags and a placeholder; neither may be interpreted once the name is
        // in the greeting.
        markup.user = profile(QStringLiteral("<b>%@</b>"));
        QTest::newRow("a name is shown as typed") << markup << QStringLiteral("Привет, <b>%@</b>!");
        DashboardFigures unnamed;
        unnamed.overview = OverviewResponse();
        QTest::newRow("an overview without any name") << unnamed << QStringLiteral("Привет, Участник Korvanel!");
    }
    void theGreetingName()
    {
        QFETCH(DashboardFigures, figures);
        QFETCH(QString, greeting);
        QCOMPARE(figures.greeting(), greeting);
    }

    // One value is changed step by step, each time removing or overriding the current winner, so
    // the steps depend on their order. The completed count goes 3, 8, 99, 99 and then 5.
    void todaysFiguresFollowTheirChains()
    {
        // "Сегодня": today's statistics, then the day's progress fields in order.
        DashboardFigures figures = withProgress(3, 7);
        figures.overview->today->reviewed = 99;
        // A record without a card count must not read as 0: the chain moves on to doneTotal, 3,
        // which also comes before reviewed, 99.
        figures.statsToday = StatsTodayResponse(); // present, without cards
        QCOMPARE(figures.todayCompleted(), 3);
        figures.statsToday->cards = 8;
        QCOMPARE(figures.todayCompleted(), 8);
        figures.statsToday.reset();
        // With the statistics and doneTotal both gone, reviewed is next and gives 99.
        figures.overview->today->doneTotal.reset();
        QCOMPARE(figures.todayCompleted(), 99);
        // "today" wins over "todayProgress", even when the first lacks the field.
        figures.overview->todayProgress = TodayProgress();
        figures.overview->todayProgress->reviews = 5;
        QCOMPARE(figures.todayCompleted(), 99);
        figures.overview->today.reset();
        QCOMPARE(figures.todayCompleted(), 5);

        // Streak: overview, profile, statistics.
        DashboardFigures streaks;
        // Sources are added from the weakest to the strongest, so each one has to override the
        // value before it: 4, then 6, then -2.
        streaks.stats = StatsResponse();
        streaks.stats->streak = 4;
        QCOMPARE(metricValue(streaks, 0), QStringLiteral("4"));
        streaks.user = MeResponse();
        streaks.user->streak = 6;
        QCOMPARE(metricValue(streaks, 0), QStringLiteral("6"));
        streaks.overview = OverviewResponse();
        // A negative streak is shown as it came, neither raised to zero nor taken as missing.
        streaks.overview->streak = OverviewStreak{-2, std::nullopt, std::nullopt};
        QCOMPARE(metricValue(streaks, 0), QStringLiteral("-2"));
    }

    // The plan's total is done plus remaining, so 3 and 7 give "3 / 10". Header and progress limit
    // odd values differently, which is why the rows list them separately.
    void thePlan_data()
    {
        QTest::addColumn<DashboardFigures>("figures");
        QTest::addColumn<QString>("header");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("total");
        QTest::newRow("3 of 10") << withProgress(3, 7) << QStringLiteral("3 / 10") << 3.0 << 10.0;
        QTest::newRow("all done") << withProgress(5, 0) << QStringLiteral("5 / 5") << 5.0 << 5.0;
        QTest::newRow("nothing") << withProgress(0, 0) << QStringLiteral("0 / 0") << 0.0 << 1.0;
        // The sum is -2. The header shows zeros, the progress value stays at -5 and the total is
        // raised to 1.
        QTest::newRow("negative sum") << withProgress(-5, 3) << QStringLiteral("0 / 0") << -5.0 << 1.0;
        const qint64 max = std::numeric_limits<qint64>::max();
        // Adding the two would overflow a signed 64-bit integer, which is undefined in C++, so the
        // sum has to stop at the maximum. The doubles compare equal because both sides go through
        // the same rounding.
        QTest::newRow("a sum beyond 64 bits holds at the limit")
            << withProgress(max, max) << QStringLiteral("%1 / %1").arg(max) << double(max) << double(max);
        DashboardFigures fromDue;
        // There is no overview here: done counts as 0, and the third due count, 4, supplies all
        // that remains.
        fromDue.due = DueResponse{std::nullopt, std::nullopt, 4};
        QTest::newRow("remaining from the due counts") << fromDue << QStringLiteral("0 / 4") << 0.0 << 4.0;
    }
    void thePlan()
    {
        QFETCH(DashboardFigures, figures);
        QFETCH(QString, header);
        QFETCH(double, value);
        QFETCH(double, total);
        QCOMPARE(figures.planHeader(), header);
        QCOMPARE(figures.progressValue(), value);
        QCOMPARE(figures.progressTotal(), total);
    }

    // With 12 remaining in the day's progress and no due counts, the metric borrows the 12 while
    // the plan figure stays at 0. Once the due counts say 9, both show 9.
    void theDueMetricFallsBackButThePlanValueDoesNot()
    {
        DashboardFigures figures = withProgress(0, 12);
        QCOMPARE(metricValue(figures, 2), QStringLiteral("12"));
        QCOMPARE(figures.planFigures().at(2).value, QStringLiteral("0"));
        // The queue counts as waiting even though the plan figure shows 0 at this point.
        QCOMPARE(figures.subtitle(), InterfaceText::key(QStringLiteral("Очередь ждёт — самое время позаниматься.")));
        figures.due = DueResponse{std::nullopt, std::nullopt, 9};
        QCOMPARE(metricValue(figures, 2), QStringLiteral("9"));
        QCOMPARE(figures.planFigures().at(2).value, QStringLiteral("9"));
        // The service's phrase is shown as sent, markup and all.
        figures.statsToday = StatsTodayResponse();
        figures.statsToday->phrase = QStringLiteral("<i>Вперёд</i>");
        // The phrase replaces the waiting text although 9 cards are still due. It is expected as
        // verbatim text and not as a key.
        QCOMPARE(figures.subtitle(), InterfaceText::verbatim(QStringLiteral("<i>Вперёд</i>")));
        // The second plan figure is what remains, not a total.
        figures.overview->today->doneVocab = 2;
        figures.overview->today->remainingVocab = 5;
        figures.overview->today->doneGrammar = 1;
        // 2 done and 5 remaining read "2 / 5", not "2 / 7". Grammar has no remaining count, so the
        // missing half reads 0.
        QCOMPARE(figures.planFigures().at(0).value, QStringLiteral("2 / 5"));
        QCOMPARE(figures.planFigures().at(1).value, QStringLiteral("1 / 0"));
    }

    // The three values in RetentionStats are today, 7 days and 30 days, as fractions from 0 to 1.
    // The metric shows today's share; the note lists the periods.
    void retention_data()
    {
        QTest::addColumn<std::optional<RetentionStats>>("today");
        QTest::addColumn<std::optional<RetentionStats>>("periods");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<std::optional<QString>>("note");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QString prefix = QStringLiteral("Удержание — доля ответов без «Снова». ");
        QTest::newRow("half") << std::optional(RetentionStats{0.5, {}, {}}) << std::optional<RetentionStats>()
                              << QStringLiteral("50%") << std::optional<QString>();
        // 0.005 is 0.5 percent, and the half goes up to 1%.
        QTest::newRow("rounds up") << std::optional(RetentionStats{0.005, {}, {}}) << std::optional<RetentionStats>()
                                   << QStringLiteral("1%") << std::optional<QString>();
        // A share above 1 is treated as unusable: a dash, neither 120% nor a value cut to 100%.
        QTest::newRow("above one") << std::optional(RetentionStats{1.2, {}, {}}) << std::optional<RetentionStats>()
                                   << QStringLiteral("—") << std::optional<QString>();
        // NaN compares false with everything, so a test for "below 0 or above 1" alone would let
        // it through.
        QTest::newRow("not finite") << std::optional(RetentionStats{nan, {}, {}}) << std::optional<RetentionStats>()
                                    << QStringLiteral("—") << std::optional<QString>();
        // The 7-day value is absent, so its part is left out of the note altogether.
        QTest::newRow("only 30 days") << std::optional<RetentionStats>() << std::optional(RetentionStats{{}, {}, 0.84})
                                      << QStringLiteral("—") << std::optional(prefix + QStringLiteral("За 30 дней: 84%"));
        // 0.875 is 87.5 percent and rounds to 88%. The shorter period comes first.
        QTest::newRow("both periods") << std::optional<RetentionStats>() << std::optional(RetentionStats{{}, 0.875, 0.84})
                                      << QStringLiteral("—")
                                      << std::optional(prefix + QStringLiteral("За 7 дней: 88% · За 30 дней: 84%"));
        // A value that is present but unusable keeps its part with a dash, unlike an absent one,
        // which drops the part.
        QTest::newRow("a period out of range still has its part")
            << std::optional<RetentionStats>() << std::optional(RetentionStats{{}, 7.0, {}}) << QStringLiteral("—")
            << std::optional(prefix + QStringLiteral("За 7 дней: —"));
        // The general statistics do carry a share for today, 0.7, but the metric must not borrow
        // it, so it stays a dash.
        QTest::newRow("today only from the day record")
            << std::optional(RetentionStats{{}, 0.9, {}}) << std::optional(RetentionStats{0.7, {}, {}}) << QStringLiteral("—")
            << std::optional(prefix + QStringLiteral("За 7 дней: 90%"));
    }
    void retention()
    {
        QFETCH(std::optional<RetentionStats>, today);
        QFETCH(std::optional<RetentionStats>, periods);
        QFETCH(QString, metric);
        QFETCH(std::optional<QString>, note);
        DashboardFigures figures;
        // The whole record is created only when the row has a value, so an empty column means a
        // missing response and not just a missing field.
        if (today) {
            figures.statsToday = StatsTodayResponse();
            figures.statsToday->retention = today;
        }
        if (periods) {
            figures.stats = StatsResponse();
            figures.stats->retention = periods;
        }
        QCOMPARE(metricValue(figures, 3), metric);
        QCOMPARE(figures.retentionNote(), note);
    }

    // Values become whole numbers in place of %lld. Anything that is missing, not finite or
    // outside the qint64 range gives a dash without its unit.
    void paceFigures_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        const QString minutes = QStringLiteral("%lld мин");
        const QString seconds = QStringLiteral("%lld с");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("missing") << std::optional<double>() << minutes << QStringLiteral("—");
        // 2.5 gives 3 where rounding to even would give 2; the next row shows the mirror image for
        // negative values.
        QTest::newRow("half rounds away from zero") << std::optional(2.5) << minutes << QStringLiteral("3 мин");
        QTest::newRow("negative half") << std::optional(-2.5) << minutes << QStringLiteral("-3 мин");
        QTest::newRow("below a half") << std::optional(0.4) << seconds << QStringLiteral("0 с");
        // Digits stay ungrouped, even in a language that normally separates thousands.
        QTest::newRow("no grouping") << std::optional(1234567.0) << seconds << QStringLiteral("1234567 с");
        QTest::newRow("not a number") << std::optional(std::numeric_limits<double>::quiet_NaN()) << minutes
                                      << QStringLiteral("—");
        QTest::newRow("infinite") << std::optional(inf) << minutes << QStringLiteral("—");
        QTest::newRow("minus infinite") << std::optional(-inf) << seconds << QStringLiteral("—");
        // The largest qint64 is 2^63 - 1, which rounds up to 2^63 as a double. A check of "not
        // above the maximum" would therefore accept this value, and converting it would be
        // undefined.
        QTest::newRow("2^63 does not fit") << std::optional(9223372036854775808.0) << seconds << QStringLiteral("—");
        QTest::newRow("far beyond 64 bits") << std::optional(1e300) << seconds << QStringLiteral("—");
        // The range is not symmetric: -2^63 is exactly the smallest qint64 and must still be
        // shown.
        QTest::newRow("-2^63 fits") << std::optional(-9223372036854775808.0) << seconds
                                    << QStringLiteral("-9223372036854775808 с");
        // Doubles just below 2^63 lie 1024 apart, so this is the last one that converts, and it
        // must keep each digit.
        QTest::newRow("largest double below 2^63")
            << std::optional(9223372036854774784.0) << seconds << QStringLiteral("9223372036854774784 с");
    }
    void paceFigures()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QCOMPARE(DashboardFigures::formattedMetric(value, format), shown);
    }

    // Only a full date and time with seconds and either Z or an offset with a colon is converted.
    // Other text is returned exactly as it came.
    void nextDueTimes_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QDateTime>("moment"); // invalid: shown unchanged
        QTest::newRow("missing") << std::optional<QString>() << QDateTime();
        QTest::newRow("UTC") << std::optional(QStringLiteral("2025-01-31T09:30:00Z"))
                             << QDateTime(QDate(2025, 1, 31), QTime(9, 30), Qt::UTC);
        // 09:30 at three hours ahead of UTC is 06:30 UTC, so ignoring the offset would fail this
        // row.
        QTest::newRow("offset") << std::optional(QStringLiteral("2025-01-31T09:30:00+03:00"))
                                << QDateTime(QDate(2025, 1, 31), QTime(6, 30), Qt::UTC);
        // The dated samples each depart from the accepted form in one respect, such as fractional
        // seconds, no zone, a small z, a day that February does not have, or stray white space.
        // None may be repaired or trimmed.
        for (const char* text : {"2025-01-31T09:30:00.000Z", "2025-01-31T09:30:00", "2025-01-31T09:30Z", "2025-01-31 09:30:00Z",
                                 "2025-01-31T09:30:00z", "2025-02-30T09:30:00Z", "2025-01-31T09:30:00+0300",
                                 " 2025-01-31T09:30:00Z", "2025-01-31T09:30:00Z\n", "завтра", "<b>soon</b>", ""})
            QTest::newRow(text) << std::optional(QString::fromUtf8(text)) << QDateTime();
    }
    void nextDueTimes()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QDateTime, moment);
        const QString shown = DashboardFigures::dueText(text);
        // Missing text gets the no-cards phrase and text that was not accepted returns unchanged.
        // A converted time is compared with the system locale's short format, worked out here
        // because it differs between machines.
        if (!text)
            QCOMPARE(shown, QStringLiteral("Нет карточек"));
        else if (!moment.isValid())
            QCOMPARE(shown, *text);
        else
            QCOMPARE(shown, QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat));
    }
    // The table test converts its expected times with Qt as well, so this one pins a fixed clock
    // time. It depends on the zone set in initTestCase().
    void nextDueTimesAreLocal()
    {
        // 09:30 UTC is 18:30 in Tokyo.
        QVERIFY2(DashboardFigures::dueText(QStringLiteral("2025-01-31T09:30:00Z")).contains(QStringLiteral("18:30")),
                 qPrintable(DashboardFigures::dueText(QStringLiteral("2025-01-31T09:30:00Z"))));
    }

    // The sources hold different numbers on purpose, so each shown value tells which one it came
    // from.
    void figureCardsTakeTheirFallbacks()
    {
        DashboardFigures figures;
        figures.overview = OverviewResponse();
        // The two deck records are merged by field: the total, 36, comes from the first, while the
        // learned count, 20, is missing there and comes from the second. The day's progress
        // records work differently, as the first one present is used whole.
        DeckState deckState;
        deckState.totalCards = 36;
        DeckState deck;
        deck.totalCards = 1;
        deck.learnedCards = 20;
        figures.overview->deckState = deckState;
        figures.overview->deck = deck;
        figures.overview->streak = OverviewStreak{1, 40, std::nullopt};
        figures.deckCount = 3;
        figures.user = MeResponse();
        figures.user->vocabLearned = 25;
        figures.stats = StatsResponse();
        // The third field, 12, is expected in row 1, so the rows do not follow the order of the
        // struct.
        figures.stats->totals = StatsTotals{300, std::nullopt, 12};
        QCOMPARE(rowValue(figures, 0, 0), QStringLiteral("36")); // deckState first
        QCOMPARE(rowValue(figures, 0, 1), QStringLiteral("20")); // field by field
        QCOMPARE(rowValue(figures, 0, 2), QStringLiteral("0"));
        QCOMPARE(rowValue(figures, 0, 3), QStringLiteral("3"));
        QCOMPARE(rowValue(figures, 1, 0), QStringLiteral("25"));
        QCOMPARE(rowValue(figures, 1, 2), QStringLiteral("40 дней")); // longest without best
        // Once a best streak is present it wins over the longest one, so 40 becomes 41.
        figures.overview->streak->best = 41;
        QCOMPARE(rowValue(figures, 1, 2), QStringLiteral("41 дней"));
        QCOMPARE(rowValue(figures, 2, 0), QStringLiteral("300"));
        QCOMPARE(rowValue(figures, 2, 1), QStringLiteral("12"));
        QCOMPARE(rowValue(figures, 2, 2), QStringLiteral("0"));
        const QList<DashboardCardFigures> cards = figures.figureCards();
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards.at(3).title, InterfaceText::key(QStringLiteral("Темп сегодня")));
        QCOMPARE(cards.at(1).rows.at(1).label, InterfaceText::key(QStringLiteral("Изучено грамматических пунктов")));
    }

    // The fallback depends on whether a list is present, not on whether it has entries, so an
    // account whose statistics list no days must not show the overview's day instead.
    void presentEmptyDaysDoNotFallBack()
    {
        DashboardFigures figures;
        figures.overview = OverviewResponse();
        // A single day makes the source visible: size 1 means the overview's list, an empty result
        // means the statistics' own.
        figures.overview->daily = QList<ActivityDay>{ActivityDay{QStringLiteral("2025-01-01"), 1, {}, {}, {}, {}}};
        QCOMPARE(figures.days().size(), 1); // statistics missing
        figures.stats = StatsResponse();
        QCOMPARE(figures.days().size(), 1); // statistics without a list
        figures.stats->daily = QList<ActivityDay>();
        QVERIFY(figures.days().isEmpty());
    }

    void theFigureColumns()
    {
        QCOMPARE(DashboardFigures::figureColumns(0), 2);
        // The width is compared unrounded: 955.5 rounded to 956 would already give four columns.
        QCOMPARE(DashboardFigures::figureColumns(955.5), 2);
        QCOMPARE(DashboardFigures::figureColumns(956), 4);
        QCOMPARE(DashboardFigures::figureColumns(2000), 4);
    }

    // Arguments go in during a single pass. Replacing one after another would put 5 into the %lld
    // that came from the first argument and give "5 и %lld".
    void formattingNeverRescansArguments()
    {
        QCOMPARE(DashboardFigures::formatted(QStringLiteral("%@ и %lld"), {QStringLiteral("%lld"), QStringLiteral("5")}),
                 QStringLiteral("%lld и 5"));
        // A placeholder without an argument stays in the text.
        QCOMPARE(DashboardFigures::formatted(QStringLiteral("%@, %@"), {QStringLiteral("a")}), QStringLiteral("a, %@"));
    }

    // The same object is asked again after each switch, so its texts have to be composed at the
    // time of the call and not kept from an earlier language.
    void composedTextsFollowTheInterfaceLanguage()
    {
        DashboardFigures figures;
        figures.statsToday = StatsTodayResponse();
        figures.statsToday->minutes = 2.5;
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // Results are collected first and compared only after Russian is back. A failed QCOMPARE
        // leaves the slot at once, and the later tests would otherwise run in the wrong language.
        const QString greeting = figures.greeting();
        const QString pace = rowValue(figures, 3, 0);
        const QString due = rowValue(figures, 3, 2);
        const QString best = rowValue(figures, 1, 2);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        const QString japanese = figures.greeting();
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        QCOMPARE(greeting, QStringLiteral("Hi, Korvanel member!"));
        QCOMPARE(pace, QStringLiteral("3 min"));
        QCOMPARE(due, QStringLiteral("No cards"));
        QCOMPARE(best, QStringLiteral("0 days"));
        QCOMPARE(japanese, QStringLiteral("こんにちは、Korvanel ユーザー！"));
    }

private:
    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // that uses it.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// Creates only a QCoreApplication, so the tests run without a display; a widget could not be used
// here.
QTEST_GUILESS_MAIN(DashboardFiguresTest)
#include "tst_dashboard_figures.moc"
