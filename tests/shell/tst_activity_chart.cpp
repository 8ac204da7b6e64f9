// The activity heat map: its UTC calendar of 53 weeks with a fixed "today",
// how records meet squares (exact date text, the later duplicate), the
// labels in ru, en and ja from ICU's own data, the visible weeks, the colour
// scale, the tooltip's texts and placement, and hovering the widget.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "shell/ActivityChart.h"
#include "support/FakeClock.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

// QtTest columns hold their values through the meta-type system, so the optional record needs a
// declaration before it can serve in addColumn and QFETCH. The macro has to stand at global scope,
// outside the namespace below.
Q_DECLARE_METATYPE(std::optional<ActivityDay>)

namespace {

// An argument left out stays an empty optional, which is not the same input as an explicit 0. The
// fields `reviews` and `count` are not set here; the tooltip rows that need them assign them
// afterwards.
ActivityDay day(const QString& date, std::optional<qint64> reviewsDone = {}, std::optional<qint64> newVocab = {},
                std::optional<qint64> newGrammar = {})
{
    ActivityDay record;
    record.date = date;
    record.reviewsDone = reviewsDone;
    record.newVocab = newVocab;
    record.newGrammar = newGrammar;
    return record;
}

// The square of `date` among `weeks`, if any.
const ActivityChartDay* squareOf(const QList<ActivityChartWeek>& weeks, QDate date)
{
    // The result points into the caller's list, so that list must outlive it and stay unmodified.
    // Tests keep `weeks` in a local for this reason and dereference directly only for dates they
    // know lie within the 53 weeks.
    for (const ActivityChartWeek& week : weeks) {
        for (const ActivityChartDay& square : week.days) {
            if (square.date == date)
                return &square;
        }
    }
    return nullptr;
}

// The Monday of this week is 2025-01-13, and 52 weeks (364 days) before it is 2024-01-15. The
// calendar built from this day therefore covers 2024-01-15 to 2025-01-19, which the dates in the
// other tests rely on.
const QDate wednesday(2025, 1, 15);

} // namespace

// Most tests call the chart's static functions with an explicit day, width or locale, so they need
// neither a window nor the clock. Only the hover test builds the widget and drives it through a
// fake clock, the settings store and mouse moves. The static results checked earlier (24 weeks at
// width 700, the cell rectangles) are what it uses to aim the pointer.
class ActivityChartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // West of UTC, a day's start in local time is the previous day: the
        // texts must name the square's own UTC day.
        qputenv("TZ", "America/Los_Angeles");
        // The settings file lives in a temporary directory, so the run does not touch a user's
        // settings. Russian is stored before the tests start because activityDetails takes no
        // locale argument, and its expected texts are Russian.
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }
    // The localization was given a bare pointer to the store, so it is cleared here, before the
    // test object and its store are destroyed.
    void cleanupTestCase() { KorvanelLocalization::setSettingsStore(nullptr); }

    // Monday, Wednesday and Sunday of one week must give the same first Monday: the window moves
    // only when a new week begins. For the leap day, a Thursday, the week starts on 2024-02-26,
    // and 364 days earlier is 2023-02-27.
    void fiftyThreeWeeksEndWithTheCurrentOne_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("firstMonday");
        QTest::newRow("Wednesday") << wednesday << QDate(2024, 1, 15);
        QTest::newRow("Monday") << QDate(2025, 1, 13) << QDate(2024, 1, 15);
        QTest::newRow("Sunday") << QDate(2025, 1, 19) << QDate(2024, 1, 15);
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2023, 2, 27);
    }
    void fiftyThreeWeeksEndWithTheCurrentOne()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, firstMonday);
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks({}, today);
        QCOMPARE(weeks.size(), 53);
        QCOMPARE(weeks.first().startDate, firstMonday);
        QCOMPARE(weeks.last().startDate, ActivityChart::startOfWeek(today));
        // Checks that the weeks run on without a gap or overlap: week w starts 7 * w days after
        // the first Monday, and its day d is d days later, so index 0 is Monday and index 6 is
        // Sunday.
        for (qsizetype w = 0; w < weeks.size(); ++w) {
            QCOMPARE(weeks[w].startDate.dayOfWeek(), 1);
            QCOMPARE(weeks[w].startDate, firstMonday.addDays(7 * w));
            for (int d = 0; d < 7; ++d)
                QCOMPARE(weeks[w].days[std::size_t(d)].date, weeks[w].startDate.addDays(d));
        }
        // The days after today in this week are there, empty.
        QCOMPARE(weeks.last().days[6].date, ActivityChart::startOfWeek(today).addDays(6));
        QVERIFY(!weeks.last().days[6].activity);
    }

    void theMondayOfAWeek_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("Monday") << QDate(2025, 1, 13) << QDate(2025, 1, 13);
        QTest::newRow("Wednesday") << wednesday << QDate(2025, 1, 13);
        QTest::newRow("Saturday") << QDate(2025, 1, 18) << QDate(2025, 1, 13);
        QTest::newRow("Sunday") << QDate(2025, 1, 19) << QDate(2025, 1, 13);
        // 2025-01-01 is a Wednesday, so its Monday falls in the previous year.
        QTest::newRow("across a year") << QDate(2025, 1, 1) << QDate(2024, 12, 30);
    }
    void theMondayOfAWeek()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, monday);
        QCOMPARE(ActivityChart::startOfWeek(date), monday);
    }

    void recordsMatchOnlyByTheirExactDateText()
    {
        // Each near miss names a day that does have a square (the 10th to the 13th), so an empty
        // square there shows that the text was refused, not that the day was out of range. The
        // values of 100 belong to records that must not land anywhere; one that did would push the
        // maximum above 9.
        const QList<ActivityDay> input{
            day(QStringLiteral("2025-01-14"), 1),
            day(QStringLiteral("2025-01-14"), 9), // the later one wins
            day(QStringLiteral("2025-01-13T00:00:00Z"), 5),
            day(QStringLiteral("2025-1-12"), 5),
            day(QStringLiteral(" 2025-01-11"), 5),
            day(QStringLiteral("2025-01-10 "), 5),
            day(QStringLiteral("2025-01-09"), 4),
            day(QStringLiteral("2025-01-18"), 2),   // after today, in this week
            day(QStringLiteral("2024-01-14"), 100), // the day before the first Monday
            day(QStringLiteral("2025-01-20"), 100), // next week
            day(QStringLiteral("garbage"), 100),
        };
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks(input, wednesday);
        QCOMPARE(squareOf(weeks, QDate(2025, 1, 14))->activity->value(), 9);
        for (const int dayOfMonth : {13, 12, 11, 10})
            QVERIFY2(!squareOf(weeks, QDate(2025, 1, dayOfMonth))->activity, qPrintable(QString::number(dayOfMonth)));
        QCOMPARE(squareOf(weeks, QDate(2025, 1, 9))->activity->value(), 4);
        QCOMPARE(squareOf(weeks, QDate(2025, 1, 18))->activity->value(), 2);
        // No square exists for this day at all, unlike the four above, which exist but hold no
        // record.
        QVERIFY(!squareOf(weeks, QDate(2024, 1, 14)));
        // Out-of-range records never count towards the scale.
        QCOMPARE(ActivityChart::maximumValue(weeks), 9);
    }

    void monthLabelsSitOnTheWeekOfTheFirst()
    {
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks({}, wednesday);
        int labelled = 0;
        for (const ActivityChartWeek& week : weeks) {
            bool holdsFirst = false;
            for (const ActivityChartDay& square : week.days)
                holdsFirst = holdsFirst || square.date.day() == 1;
            // Compared in both directions: a week with a 1st must have a label, and a week without
            // one must not.
            QCOMPARE(week.monthLabelDate.has_value(), holdsFirst);
            labelled += holdsFirst ? 1 : 0;
        }
        // The calendar starts on 2024-01-15, after 1 January 2024, so the firsts run from February
        // to December (11) plus January 2025.
        QCOMPARE(labelled, 12); // 2024-02-01 … 2025-01-01
        // 1 December 2024 is a Sunday: the label is on the week that ends with it.
        const ActivityChartDay* sunday = squareOf(weeks, QDate(2024, 12, 1));
        QVERIFY(sunday);
        // This week begins in November and only its last day is in December, so a label chosen by
        // the week's Monday would miss it.
        for (const ActivityChartWeek& week : weeks) {
            if (week.startDate == QDate(2024, 11, 25))
                QCOMPARE(week.monthLabelDate, std::optional(QDate(2024, 12, 1)));
        }
    }

    void textsInTheInterfaceLocale_data()
    {
        // Row 0 is Monday. Only every second row has a text, and the empty strings are part of the
        // expectation because the whole list is compared. The locale is passed in, so these rows
        // do not depend on the stored interface language.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("weekdays");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("date");
        QTest::newRow("ru") << QStringLiteral("ru_RU") << QStringList{"пн", "", "ср", "", "пт", "", "вс"}
                            << QStringLiteral("дек.") << QStringLiteral("1 дек. 2024\u202Fг."); // ICU's narrow no-break space
        QTest::newRow("en") << QStringLiteral("en_US") << QStringList{"Mon", "", "Wed", "", "Fri", "", "Sun"}
                            << QStringLiteral("Dec") << QStringLiteral("Dec 1, 2024");
        QTest::newRow("ja") << QStringLiteral("ja_JP") << QStringList{"月", "", "水", "", "金", "", "日"}
                            << QStringLiteral("12月") << QStringLiteral("2024/12/01");
    }
    void textsInTheInterfaceLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, weekdays);
        QFETCH(QString, month);
        QFETCH(QString, date);
        const QLocale interfaceLocale(locale);
        QStringList shown;
        for (int row = 0; row < 7; ++row)
            shown.append(ActivityChart::weekdayLabel(row, interfaceLocale));
        QCOMPARE(shown, weekdays);
        QCOMPARE(ActivityChart::monthLabel(QDate(2024, 12, 1), interfaceLocale), month);
        QCOMPARE(ActivityChart::dateLabel(QDate(2024, 12, 1), interfaceLocale), date);
    }

    void visibleWeeks_data()
    {
        // Column n ends at 36 + 27 * (n - 1) + 22, by the cell geometry checked further down. Two
        // weeks thus need 85 and all 53 need 1462; at 700, 24 weeks fit (679) but 25 do not (706).
        // The rows just under a threshold pin the rounding down. Too small or negative a width
        // still leaves one week, and a large one stops at 53.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        QTest::newRow("0") << qreal(0) << 1;
        QTest::newRow("negative") << qreal(-50) << 1;
        QTest::newRow("84.9") << qreal(84.9) << 1;
        QTest::newRow("85") << qreal(85) << 2;
        QTest::newRow("700") << qreal(700) << 24;
        QTest::newRow("1461") << qreal(1461) << 52;
        QTest::newRow("1462") << qreal(1462) << 53;
        QTest::newRow("5000") << qreal(5000) << 53;
    }
    void visibleWeeks()
    {
        QFETCH(qreal, width);
        QFETCH(int, count);
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks({}, wednesday);
        const QList<ActivityChartWeek> visible = ActivityChart::weeksThatFit(width, weeks);
        QCOMPARE(visible.size(), count);
        QCOMPARE(visible.last().startDate, weeks.last().startDate); // the most recent ones
    }

    void theColourScale_data()
    {
        // Zero and negative values take the empty colour, just as a missing record does. The two
        // 0.625 rows have the same ratio, 25/100 and 4/16, so the opacity follows the share of the
        // maximum but is not equal to it. The dates are left blank, since the expected opacities
        // rest on the values alone.
        QTest::addColumn<std::optional<ActivityDay>>("activity");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<double>("opacity"); // below 0: the empty colour
        QTest::newRow("no record") << std::optional<ActivityDay>() << qint64(1) << -1.0;
        QTest::newRow("value 1 of 1") << std::optional(day(QString(), 1)) << qint64(1) << 1.0;
        QTest::newRow("value 0") << std::optional(day(QString(), 0)) << qint64(1) << -1.0;
        QTest::newRow("negative") << std::optional(day(QString(), -3)) << qint64(1) << -1.0;
        QTest::newRow("25 of 100") << std::optional(day(QString(), 25)) << qint64(100) << 0.625;
        QTest::newRow("new words count") << std::optional(day(QString(), {}, 4)) << qint64(16) << 0.625;
    }
    void theColourScale()
    {
        QFETCH(std::optional<ActivityDay>, activity);
        QFETCH(qint64, maximum);
        QFETCH(double, opacity);
        const std::optional<qreal> shown = ActivityChart::accentOpacity(activity, maximum);
        // The negative marker stands for an empty optional, so that the column can be a plain
        // double. Optionals are compared exactly, without the tolerance QCOMPARE has for bare
        // doubles; 0.625 and 1.0 are both exact in binary.
        if (opacity < 0)
            QCOMPARE(shown, std::nullopt);
        else
            QCOMPARE(shown, std::optional<qreal>(opacity));
    }

    void theMaximumSpansAllWeeks()
    {
        // With no records, or only a negative one, the maximum is 1 and not 0 or less, so the
        // scale always has a positive top.
        QCOMPARE(ActivityChart::maximumValue(ActivityChart::calendarWeeks({}, wednesday)), 1);
        QCOMPARE(ActivityChart::maximumValue(ActivityChart::calendarWeeks({day(QStringLiteral("2025-01-14"), -5)}, wednesday)),
                 1);
        // The busiest day is long out of view at a narrow width; it still sets the scale.
        const QList<ActivityChartWeek> weeks = ActivityChart::calendarWeeks(
            {day(QStringLiteral("2024-02-01"), 400), day(QStringLiteral("2025-01-14"), 100)}, wednesday);
        QCOMPARE(ActivityChart::maximumValue(weeks), 400);
        // Width 100 leaves two weeks, and the value drops to 100. The maximum must therefore be
        // taken from the full list before it is cut to the width, or the colours would change on
        // resizing.
        QCOMPARE(ActivityChart::maximumValue(ActivityChart::weeksThatFit(100, weeks)), 100);
    }

    void tooltipDetails_data()
    {
        QTest::addColumn<std::optional<ActivityDay>>("activity");
        QTest::addColumn<QString>("details");
        // Parts that are zero, negative or missing are dropped, and the rest keep the order
        // reviews, words, grammar. When nothing remains, the text is the same as for no record.
        // The label does not change with the number, as the grammar rows with 1 and 3 show.
        ActivityDay zeros = day(QStringLiteral("2025-01-14"), 0, 0, 0);
        QTest::newRow("no record") << std::optional<ActivityDay>() << QStringLiteral("Нет активности");
        QTest::newRow("all zero") << std::optional(zeros) << QStringLiteral("Нет активности");
        QTest::newRow("reviews and words") << std::optional(day(QString(), 3, 2))
                                           << QStringLiteral("3 Повторения · 2 Новые слова");
        QTest::newRow("all three") << std::optional(day(QString(), 12, 2, 1))
                                   << QStringLiteral("12 Повторения · 2 Новые слова · 1 Новая грамматика");
        ActivityDay counted = day(QString());
        // With `reviewsDone` empty, `reviews` supplies the number and `count` is passed over, so
        // the text says 7 and not 99.
        counted.reviews = 7;
        counted.count = 99;
        QTest::newRow("reviews before count") << std::optional(counted) << QStringLiteral("7 Повторения");
        ActivityDay negative = day(QString(), -1, 2);
        QTest::newRow("a negative review count is left out") << std::optional(negative) << QStringLiteral("2 Новые слова");
        QTest::newRow("grammar only") << std::optional(day(QString(), {}, {}, 3)) << QStringLiteral("3 Новая грамматика");
    }
    void tooltipDetails()
    {
        QFETCH(std::optional<ActivityDay>, activity);
        QFETCH(QString, details);
        QCOMPARE(ActivityChart::activityDetails(activity), details);
    }

    void tooltipPlacement_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("leading");
        // The rows sit on both sides of each switch: row 3 still opens below and row 4 above; with
        // 24 columns, column 19 keeps the left edge and column 20, the fourth from the end, turns
        // to leading. With a single week, column 0 is itself among the last four, so it turns as
        // well.
        QTest::newRow("Monday, first column") << 0 << 0 << 24 << false << false;
        QTest::newRow("Thursday opens below") << 3 << 5 << 24 << false << false;
        QTest::newRow("Friday opens above") << 4 << 5 << 24 << true << false;
        QTest::newRow("fifth from the end") << 2 << 19 << 24 << false << false;
        QTest::newRow("fourth from the end") << 2 << 20 << 24 << false << true;
        QTest::newRow("Saturday in the last column") << 5 << 23 << 24 << true << true;
        QTest::newRow("a single week") << 6 << 0 << 1 << true << true;
    }
    void tooltipPlacement()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, visible);
        QFETCH(bool, above);
        QFETCH(bool, leading);
        const ActivityChart::TooltipPlacement placement = ActivityChart::tooltipPlacement(row, column, visible);
        QCOMPARE(placement.opensAbove, above);
        QCOMPARE(placement.opensToLeading, leading);

        // 6 points off the square, on the chosen side and corner.
        const QRectF cell = ActivityChart::cellRect(column, row);
        const QSizeF size(150, 40);
        const QRectF rect = ActivityChart::tooltipRect(cell, size, placement);
        QCOMPARE(rect.size(), size);
        // QRectF's bottom() is top plus height, with no off-by-one as in QRect, so the gap is
        // exactly 6 on either side. The next check lines up the right edges when leading and the
        // left edges otherwise.
        QCOMPARE(above ? cell.top() - rect.bottom() : rect.top() - cell.bottom(), 6.0);
        QCOMPARE(leading ? rect.right() : rect.left(), leading ? cell.right() : cell.left());
    }

    void theTooltipStaysInsideTheChart()
    {
        const QRectF bounds(0, 0, 300, 205);
        // The rectangle is shifted, not shrunk: its right edge would be at 350, so it moves left
        // by 50 to end at 300. The second case is pushed back to 0 on both axes, and the third
        // already fits and stays put.
        QCOMPARE(ActivityChart::keptInside(QRectF(250, 10, 100, 40), bounds), QRectF(200, 10, 100, 40));
        QCOMPARE(ActivityChart::keptInside(QRectF(-20, -5, 100, 40), bounds), QRectF(0, 0, 100, 40));
        QCOMPARE(ActivityChart::keptInside(QRectF(10, 10, 100, 40), bounds), QRectF(10, 10, 100, 40));
        QCOMPARE(ActivityChart::cellRect(0, 0), QRectF(36, 21, 22, 22));
        // Columns and rows both advance by 27, a 22 cell plus a gap of 5. The last row starts at
        // 21 + 162 = 183 and ends at 205, which is exactly the chart's height.
        QCOMPARE(ActivityChart::cellRect(2, 6), QRectF(36 + 54, 21 + 162, 22, 22));
        QCOMPARE(ActivityChart::chartHeight, 205.0);
    }

    void hoveringASquareShowsItsTooltip()
    {
        // The language and default locale are switched before the chart is built, because the
        // texts expected below are English; the language goes back to Russian at the end.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // Monday 03:00 UTC is still Sunday in Los Angeles: the chart goes by the UTC day.
        FakeClock clock(QDateTime(QDate(2025, 1, 13), QTime(3, 0), Qt::UTC));
        // By the local date, 12 January, the last column would be the week of 6 January. By the
        // UTC date it starts on Monday the 13th, so column 23, row 1 is the 14th.
        ActivityChart chart(clock);
        chart.setDays({day(QStringLiteral("2025-01-14"), 3, 2)});
        chart.resize(700, int(ActivityChart::chartHeight)); // 24 weeks
        chart.show();
        // Mouse moves are sent only once the window is exposed, so that the widget is ready to
        // receive them.
        QVERIFY(QTest::qWaitForWindowExposed(&chart));

        // Tuesday of the last column, a day after today that the input names.
        QTest::mouseMove(&chart, ActivityChart::cellRect(23, 1).center().toPoint());
        QCOMPARE(chart.hoveredDay(), std::optional(QDate(2025, 1, 14)));
        QVERIFY(chart.tooltip()->isVisible());
        QCOMPARE(chart.tooltip()->dateText(), QStringLiteral("Jan 14, 2025"));
        QCOMPARE(chart.tooltip()->detailsText(), QStringLiteral("3 Reviews · 2 New words"));
        const QRect tip = chart.tooltip()->geometry();
        QVERIFY(chart.rect().contains(tip));
        // The square's bottom is 21 + 27 + 22 = 70, so the tooltip starts at 76.
        QCOMPARE(tip.top(), qRound(ActivityChart::cellRect(23, 1).bottom() + 6));

        // A Saturday after today opens above; a gap between squares clears the day.
        QTest::mouseMove(&chart, ActivityChart::cellRect(23, 5).center().toPoint());
        QCOMPARE(chart.hoveredDay(), std::optional(QDate(2025, 1, 18)));
        QCOMPARE(chart.tooltip()->detailsText(), QStringLiteral("No activity"));
        QVERIFY(chart.tooltip()->geometry().bottom() < ActivityChart::cellRect(23, 5).top());
        // Column 10 ends at x = 328 and column 11 starts at 333, so x = 330 is between them; y =
        // 100 also lies between row 2, which ends at 97, and row 3, which starts at 102.
        QTest::mouseMove(&chart, QPoint(int(ActivityChart::cellRect(10, 3).right()) + 2, 100));
        QCOMPARE(chart.hoveredDay(), std::nullopt);
        QVERIFY(!chart.tooltip()->isVisible());

        // A week later the same square is a week later: the chart moves on with the clock.
        QTest::mouseMove(&chart, ActivityChart::cellRect(23, 1).center().toPoint());
        QCOMPARE(chart.hoveredDay(), std::optional(QDate(2025, 1, 14)));
        // The chart gets no new records and no call other than the mouse move, so the new week
        // must come from reading the clock again. The one-pixel offset makes it a real move while
        // staying in the same square.
        clock.advance(std::chrono::hours(24 * 7));
        QTest::mouseMove(&chart, ActivityChart::cellRect(23, 1).center().toPoint() + QPoint(1, 0));
        QCOMPARE(chart.hoveredDay(), std::optional(QDate(2025, 1, 21)));
        QCOMPARE(chart.tooltip()->detailsText(), QStringLiteral("No activity"));
        // The record of the 14th has moved one column to the left, since its week is no longer the
        // current one.
        QTest::mouseMove(&chart, ActivityChart::cellRect(22, 1).center().toPoint());
        QCOMPARE(chart.tooltip()->detailsText(), QStringLiteral("3 Reviews · 2 New words"));

        // Narrowed to one week while the pointer rests on an older one: it goes.
        QTest::mouseMove(&chart, ActivityChart::cellRect(0, 0).center().toPoint());
        QVERIFY(chart.hoveredDay());
        // At width 60 only the current week fits, so the hovered day from 23 weeks earlier has no
        // square. The tooltip must go on the resize alone, with no mouse event to trigger it.
        chart.resize(60, int(ActivityChart::chartHeight));
        QVERIFY(!chart.tooltip()->isVisible());
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        QLocale::setDefault(QLocale::c());
    }

private:
    // Declared before the store so that it is destroyed after it: members go in reverse order, and
    // the store's file lies in this directory.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// QTEST_MAIN creates the application object before the tests run, which the widget in the hover
// test needs. The .moc include has to follow the class, because Q_OBJECT is used in a source file
// here.
QTEST_MAIN(ActivityChartTest)
#include "tst_activity_chart.moc"
