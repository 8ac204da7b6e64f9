#pragma once
// The figures and texts of the dashboard, derived afresh from the model's six
// published account values (profile, overview, statistics, today's
// statistics, due counts and the deck list). Every missing record or field
// has a fixed fallback, so the figures are complete before anything loaded.
// Composed texts are in the current interface language; numbers are plain
// integers without digit grouping.

#include "model/AccountRecords.h"
#include "model/SettingsEnumerations.h"
#include "ui/InterfaceText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvanel {

class KorvanelModel;

// A metric card: its title and caption are interface texts, its value is shown as computed.
struct DashboardMetric {
    InterfaceText title;
    QString value;
    InterfaceText caption;
    KorvanelModule destination = KorvanelModule::dashboard;

    bool operator==(const DashboardMetric&) const = default;
};

// A labelled figure: of the plan card, or a row of a figure card.
struct DashboardFigure {
    InterfaceText label;
    QString value;

    bool operator==(const DashboardFigure&) const = default;
};

struct DashboardCardFigures {
    InterfaceText title;
    QList<DashboardFigure> rows;

    bool operator==(const DashboardCardFigures&) const = default;
};

class DashboardFigures {
public:
    std::optional<MeResponse> user;
    std::optional<OverviewResponse> overview;
    std::optional<StatsResponse> stats;
    std::optional<StatsTodayResponse> statsToday;
    std::optional<DueResponse> due;
    qsizetype deckCount = 0;

    // The model's values as they are published now.
    static DashboardFigures of(const KorvanelModel& model);

    // The profile's name whenever a profile is loaded (the overview is not
    // consulted then), else the overview's; "Участник Korvanel" without either.
    InterfaceText displayName() const;
    std::optional<QString> targetLevel() const;
    std::optional<TodayProgress> todayProgress() const;
    qint64 todayCompleted() const;
    qint64 todayRemaining() const;
    qint64 streak() const;
    RetentionStats retention() const;
    // The statistics' days, else the overview's; a present empty list is kept.
    QList<ActivityDay> days() const;

    // "Привет, <name>!"
    QString greeting() const;
    // The service's phrase as sent, else a fixed text by what remains today.
    InterfaceText subtitle() const;
    // "Серия", "Сегодня", "К повторению", "Удержание", in that order.
    QList<DashboardMetric> metrics() const;
    // The retention note below the metrics; none without period figures.
    std::optional<QString> retentionNote() const;
    // "0 / 0" when completed plus remaining is below 1, else "<completed> / <sum>".
    QString planHeader() const;
    // The progress bar: `todayCompleted` of max(1, completed + remaining).
    double progressValue() const;
    double progressTotal() const;
    // "Слова", "Грамматика", "К повторению" of the plan card.
    QList<DashboardFigure> planFigures() const;
    // "SRS", "Профиль", "Статистика за период", "Темп сегодня", in that order.
    QList<DashboardCardFigures> figureCards() const;

    // The 7- and 30-day parts of the retention note, joined by " · "; none without either.
    static std::optional<QString> retentionDetail(const RetentionStats& retention);
    // `value` rounded half away from zero into the translated `format` ("%lld мин");
    // "—" when it is missing, not finite or beyond the 64-bit range once rounded.
    static QString formattedMetric(std::optional<double> value, const QString& format);
    // An ISO 8601 date and time to the second with "Z" or a "±hh:mm" offset,
    // in the system locale's short date and time in local time; any other text
    // unchanged; the translated "Нет карточек" when missing.
    static QString dueText(const std::optional<QString>& text);
    // The figure cards' column count for the dashboard's width: 4 from 956 points, else 2.
    static int figureColumns(qreal width);

    // `format` with each "%@" and "%lld" replaced in turn by the next of
    // `arguments` (replacements are never scanned again).
    static QString formatted(const QString& format, const QStringList& arguments);
    // A count as "%lld" writes it: plain digits, a minus sign, no grouping.
    static QString integerText(qint64 value);

    static constexpr qreal fourColumnWidth = 956;
};

} // namespace korvanel
