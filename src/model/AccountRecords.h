#pragma once
// The read-only records in which the service reports the account and the
// study statistics: the profile, the overview, the statistics of a number of
// days, today's statistics and the due counts, with the value rules the
// dashboard builds on (activity figure, greeting name, retention merge and
// percentage text).

#include "model/DeckRecords.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

// The profile of the signed-in account (GET "/api/v1/me").
struct MeResponse {
    std::optional<QString> name;
    std::optional<QString> targetLevel; // for example "N2"
    std::optional<qint64> streak;
    std::optional<qint64> grammarLearned;
    std::optional<qint64> vocabLearned;
    std::optional<bool> vocabContextSentenceMode;
    std::optional<bool> audioAutoplay;
    std::optional<QString> palette;
    std::optional<bool> aiKey;
    std::optional<qint64> vocabPerDay;
    std::optional<qint64> newPerDay;

    static constexpr auto jsonFields = std::tuple{
        json::optional("name", &MeResponse::name),
        json::optional("targetLevel", &MeResponse::targetLevel),
        json::optional("streak", &MeResponse::streak),
        json::optional("grammarLearned", &MeResponse::grammarLearned),
        json::optional("vocabLearned", &MeResponse::vocabLearned),
        json::optional("vocabContextSentenceMode", &MeResponse::vocabContextSentenceMode),
        json::optional("audioAutoplay", &MeResponse::audioAutoplay),
        json::optional("palette", &MeResponse::palette),
        json::optional("aiKey", &MeResponse::aiKey),
        json::optional("vocabPerDay", &MeResponse::vocabPerDay),
        json::optional("newPerDay", &MeResponse::newPerDay),
    };
};

struct OverviewProfile {
    std::optional<QString> name;
    std::optional<QString> displayName;
    std::optional<QString> username;

    static constexpr auto jsonFields = std::tuple{
        json::optional("name", &OverviewProfile::name),
        json::optional("displayName", &OverviewProfile::displayName),
        json::optional("username", &OverviewProfile::username),
    };
};

struct OverviewStreak {
    std::optional<qint64> current;
    std::optional<qint64> longest;
    std::optional<qint64> best;

    static constexpr auto jsonFields = std::tuple{
        json::optional("current", &OverviewStreak::current),
        json::optional("longest", &OverviewStreak::longest),
        json::optional("best", &OverviewStreak::best),
    };
};

// The day's plan and progress.
struct TodayProgress {
    std::optional<qint64> reviewed;
    std::optional<qint64> reviews;
    std::optional<qint64> goal;
    std::optional<qint64> due;
    std::optional<qint64> doneVocab;
    std::optional<qint64> doneGrammar;
    std::optional<qint64> doneTotal;
    std::optional<qint64> remainingVocab;
    std::optional<qint64> remainingGrammar;
    std::optional<qint64> remainingTotal;

    static constexpr auto jsonFields = std::tuple{
        json::optional("reviewed", &TodayProgress::reviewed),
        json::optional("reviews", &TodayProgress::reviews),
        json::optional("goal", &TodayProgress::goal),
        json::optional("due", &TodayProgress::due),
        json::optional("doneVocab", &TodayProgress::doneVocab),
        json::optional("doneGrammar", &TodayProgress::doneGrammar),
        json::optional("doneTotal", &TodayProgress::doneTotal),
        json::optional("remainingVocab", &TodayProgress::remainingVocab),
        json::optional("remainingGrammar", &TodayProgress::remainingGrammar),
        json::optional("remainingTotal", &TodayProgress::remainingTotal),
    };
};

// The activity of one calendar day; its identity is `date` ("yyyy-MM-dd").
struct ActivityDay {
    QString date;
    std::optional<qint64> count;
    std::optional<qint64> reviews;
    std::optional<qint64> reviewsDone;
    std::optional<qint64> newGrammar;
    std::optional<qint64> newVocab;

    const QString& id() const { return date; }

    // The first present of reviewsDone, reviews and count (0 when none is),
    // plus newGrammar and newVocab (0 when absent). Saturates at the 64-bit
    // range.
    qint64 value() const;

    static constexpr auto jsonFields = std::tuple{
        json::required("date", &ActivityDay::date),
        json::optional("count", &ActivityDay::count),
        json::optional("reviews", &ActivityDay::reviews),
        json::optional("reviewsDone", &ActivityDay::reviewsDone),
        json::optional("newGrammar", &ActivityDay::newGrammar),
        json::optional("newVocab", &ActivityDay::newVocab),
    };
};

// The overview of the account (GET "/api/v1/overview"). `today` and
// `todayProgress`, and `deckState` and `deck`, are kept as they arrive.
struct OverviewResponse {
    std::optional<OverviewProfile> profile;
    std::optional<QString> name;
    std::optional<QString> targetLevel;
    std::optional<OverviewStreak> streak;
    std::optional<TodayProgress> today;
    std::optional<TodayProgress> todayProgress;
    std::optional<DeckState> deckState;
    std::optional<DeckState> deck;
    std::optional<QList<ActivityDay>> daily;
    std::optional<NextDue> nextDue;
    std::optional<QList<Deck>> decks;

    // The name to greet the user with: with a profile, its displayName,
    // name or username; without one, the top-level name; else
    // "Участник Korvanel" (untranslated). Only presence counts.
    QString displayName() const;

    static constexpr auto jsonFields = std::tuple{
        json::optional("profile", &OverviewResponse::profile),
        json::optional("name", &OverviewResponse::name),
        json::optional("targetLevel", &OverviewResponse::targetLevel),
        json::optional("streak", &OverviewResponse::streak),
        json::optional("today", &OverviewResponse::today),
        json::optional("todayProgress", &OverviewResponse::todayProgress),
        json::optional("deckState", &OverviewResponse::deckState),
        json::optional("deck", &OverviewResponse::deck),
        json::optional("daily", &OverviewResponse::daily),
        json::optional("nextDue", &OverviewResponse::nextDue),
        json::optional("decks", &OverviewResponse::decks),
    };
};

struct StatsTotals {
    std::optional<qint64> reviewsDone;
    std::optional<qint64> newGrammar;
    std::optional<qint64> newVocab;

    static constexpr auto jsonFields = std::tuple{
        json::optional("reviewsDone", &StatsTotals::reviewsDone),
        json::optional("newGrammar", &StatsTotals::newGrammar),
        json::optional("newVocab", &StatsTotals::newVocab),
    };
};

// Retention shares (0 to 1) for today, the last 7 and the last 30 days.
struct RetentionStats {
    std::optional<double> today;
    std::optional<double> sevenDays;
    std::optional<double> thirtyDays;

    // Read from a bare number (today's figure) or from an object, where each
    // figure takes the first of its keys that is present and not null:
    // today: "today", "day", "current", "value"; sevenDays: "sevenDays",
    // "last7Days", "days7", "week", "7d"; thirtyDays: "thirtyDays",
    // "last30Days", "days30", "month", "30d". Keys after the one taken are
    // never read; a key that is read must hold a number.
    static RetentionStats fromJSON(const JSONValue& value);

    // Today's retention combined with the period statistics' (never absent).
    static RetentionStats merged(const std::optional<RetentionStats>& today, const std::optional<RetentionStats>& periods);

    // "88%" for 0.875 (halves away from zero); "—" for an absent, non-finite
    // or out-of-range (below 0, above 1) figure.
    static QString percentageText(std::optional<double> share);

    friend bool operator==(const RetentionStats&, const RetentionStats&) = default;
};

// The statistics of the last days (GET "/api/v1/stats").
struct StatsResponse {
    std::optional<qint64> days;
    std::optional<QList<ActivityDay>> daily;
    std::optional<StatsTotals> totals;
    std::optional<qint64> streak;
    std::optional<RetentionStats> retention;

    static constexpr auto jsonFields = std::tuple{
        json::optional("days", &StatsResponse::days),           json::optional("daily", &StatsResponse::daily),
        json::optional("totals", &StatsResponse::totals),       json::optional("streak", &StatsResponse::streak),
        json::optional("retention", &StatsResponse::retention),
    };
};

// Today's statistics (GET "/api/v1/stats/today"). `retention` is assembled
// from "retention" and the flat members "retentionToday", "retention7d",
// "retention7Days", "retention30d" and "retention30Days".
struct StatsTodayResponse {
    std::optional<qint64> cards;
    std::optional<qint64> timeMs;
    std::optional<double> minutes;
    std::optional<double> secPerCard;
    std::optional<QString> phrase;
    std::optional<RetentionStats> retention;

    static void assembleRetention(StatsTodayResponse& record, const JSONValue::Object& whole);

    static constexpr auto jsonFields = std::tuple{
        json::optional("cards", &StatsTodayResponse::cards),     json::optional("timeMs", &StatsTodayResponse::timeMs),
        json::optional("minutes", &StatsTodayResponse::minutes), json::optional("secPerCard", &StatsTodayResponse::secPerCard),
        json::optional("phrase", &StatsTodayResponse::phrase),   json::assembled(&StatsTodayResponse::assembleRetention),
    };
};

// The number of cards due (GET "/api/v1/due").
struct DueResponse {
    std::optional<qint64> grammar;
    std::optional<qint64> vocab;
    std::optional<qint64> total;

    static constexpr auto jsonFields = std::tuple{
        json::optional("grammar", &DueResponse::grammar),
        json::optional("vocab", &DueResponse::vocab),
        json::optional("total", &DueResponse::total),
    };
};

} // namespace korvanel
