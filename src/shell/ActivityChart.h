#pragma once
// The heat map of daily study activity on the dashboard: one column per
// calendar week (UTC, Monday first), the last 53 weeks ending with the
// current one, cut to the most recent weeks that fit the width; month
// abbreviations above the weeks where a month begins, short weekday names on
// the left, and a tooltip with the date and the day's figures while the
// pointer rests on a square. Dates and weekdays are written in the interface
// locale through ICU. The calendar, texts, scale and placements are pure
// functions, "today" handed in; the widget keeps the weeks and the scale of
// its records until the records change or the UTC day moves on, and lays
// out the visible weeks on every paint.

#include "model/AccountRecords.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace korvanel {

class Clock;
class ActivityTooltip;

// One square: a day (UTC) and the record whose date text names it, if any.
struct ActivityChartDay {
    QDate date;
    std::optional<ActivityDay> activity;
};

// One column: Monday to Sunday, and the first of its days that is the 1st of a month.
struct ActivityChartWeek {
    QDate startDate;
    std::array<ActivityChartDay, 7> days;
    std::optional<QDate> monthLabelDate;
};

class ActivityChart : public QWidget {
    Q_OBJECT
public:
    // `clock` gives "today" (its UTC date) and must outlive the chart.
    explicit ActivityChart(Clock& clock, QWidget* parent = nullptr);
    ~ActivityChart() override;

    const QList<ActivityDay>& days() const { return m_days; }
    void setDays(QList<ActivityDay> days);

    // The day under the pointer, if any.
    std::optional<QDate> hoveredDay() const { return m_hoveredDay; }
    ActivityTooltip* tooltip() const { return m_tooltip; }
    // The square of `row` (0 Monday … 6 Sunday) in visible column `column` (0 the oldest shown).
    static QRectF cellRect(int column, int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal gridGap = 5;
    static constexpr qreal cellSize = 22;
    static constexpr qreal weekdayLabelWidth = 30;
    static constexpr qreal weekdayGridSpacing = 6;
    static constexpr qreal monthLabelHeight = 16;
    static constexpr qreal chartHeight = monthLabelHeight + 7 * cellSize + 7 * gridGap; // 205
    static constexpr int daysBack = 364;

    // The weeks from the Monday of the week 364 days before `today` to the
    // week of `today`, oldest first (normally 53). A day's record is the one
    // whose date text is exactly its "yyyy-MM-dd"; of equal texts the later wins.
    static QList<ActivityChartWeek> calendarWeeks(const QList<ActivityDay>& days, QDate today);
    // The Monday of the week holding `date`.
    static QDate startOfWeek(QDate date);
    // ⌊(max(0, width − 36) + 5) ÷ 27⌋, at least 1.
    static int visibleWeekCount(qreal width);
    // The most recent weeks that fit `width` (all of them when more would fit).
    static QList<ActivityChartWeek> weeksThatFit(qreal width, const QList<ActivityChartWeek>& weeks);
    // The index in `weeks` of the oldest week that fits `width`.
    static qsizetype firstVisibleWeek(qreal width, const QList<ActivityChartWeek>& weeks);
    // The largest day value over all `weeks`, a missing record counting 0; at least 1.
    static qint64 maximumValue(const QList<ActivityChartWeek>& weeks);
    // The accent's opacity for a square, 0.25 + 0.75·√(value ÷ maximum); none
    // (the empty colour) without a record or for a value of 0 or less.
    static std::optional<qreal> accentOpacity(const std::optional<ActivityDay>& activity, qint64 maximum);

    // The locale's short weekday name for rows 0, 2, 4 and 6 (Monday, Wednesday,
    // Friday, Sunday); empty for the other rows.
    static QString weekdayLabel(int row, const QLocale& locale);
    // The locale's abbreviated month ("MMM" skeleton) of `date`, in UTC.
    static QString monthLabel(QDate date, const QLocale& locale);
    // `date` in the locale's medium date style, in UTC.
    static QString dateLabel(QDate date, const QLocale& locale);
    // "<n> Повторения · <n> Новые слова · <n> Новая грамматика" (the parts that
    // are above 0); "Нет активности" without activity.
    static QString activityDetails(const std::optional<ActivityDay>& activity);

    // Rows 0–3 open the tooltip below the square, 4–6 above; the last four
    // visible columns open it towards the leading side.
    struct TooltipPlacement {
        bool opensAbove = false;
        bool opensToLeading = false;
        bool operator==(const TooltipPlacement&) const = default;
    };
    static TooltipPlacement tooltipPlacement(int row, int column, int visibleCount);
    // The tooltip of `size` beside `cell`: anchored at its top (or bottom)
    // corner on the leading (or trailing) side, 6 points off the square.
    static QRectF tooltipRect(const QRectF& cell, const QSizeF& size, TooltipPlacement placement);
    // `rect` moved (not resized) to lie inside `bounds` where it can.
    static QRectF keptInside(const QRectF& rect, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Evaluation {
        QDate today;
        QList<ActivityChartWeek> weeks;
        qint64 maximum = 1;
    };

    QDate today() const;
    const Evaluation& evaluation() const;
    void hover(const QPointF& position);
    void setHoveredDay(std::optional<QDate> day);
    void refreshTooltip();
    void refreshTooltip(const QList<ActivityChartWeek>& weeks);

    Clock& m_clock;
    QList<ActivityDay> m_days;
    mutable std::optional<Evaluation> m_evaluation;
    std::optional<QDate> m_hoveredDay;
    ActivityTooltip* m_tooltip;
};

// The chart's tooltip: the date above the day's figures on the text
// background, with a soft shadow. A child of the chart, so it is drawn in
// the window's palette and never leaves the window.
class ActivityTooltip : public QWidget {
    Q_OBJECT
public:
    explicit ActivityTooltip(QWidget* parent = nullptr);

    QString dateText() const { return m_date; }
    QString detailsText() const { return m_details; }
    void setTexts(const QString& date, const QString& details);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_date;
    QString m_details;
};

} // namespace korvanel
