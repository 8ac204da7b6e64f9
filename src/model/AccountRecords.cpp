/*
 * Derives display figures from optional fields that may be missing, null or sent under several
 * names. For retention, fromJSON() reads one value, assembleRetention() calls it for the nested
 * member and fills gaps from the flat ones, merged() joins two finished records, and
 * percentageText() turns one share into text. Absence stays an empty optional along that path, so
 * a missing figure never turns into 0%.
 */
#include "model/AccountRecords.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace korvanel {

qint64 ActivityDay::value() const
{
    // Presence decides, not size: reviewsDone 0 with reviews 12 counts as 0.
    const qint64 reviewed = reviewsDone ? *reviewsDone : reviews ? *reviews : count.value_or(0);
    qint64 sum = reviewed;
    for (const qint64 part : {newGrammar.value_or(0), newVocab.value_or(0)}) {
        // A sum can only overflow when both operands share a sign, so the sign of part tells which
        // limit was passed. Returning at once matters, since sum then holds the wrapped result.
        if (__builtin_add_overflow(sum, part, &sum))
            return part > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

QString OverviewResponse::displayName() const
{
    // Returned untranslated: the screen that shows it translates it.
    const QString fallback = QStringLiteral("Участник Korvanel");
    if (profile) {
        if (profile->displayName)
            return *profile->displayName;
        if (profile->name)
            return *profile->name;
        return profile->username.value_or(fallback);
    }
    return name.value_or(fallback);
}

namespace {

// The first of `keys` whose member is present and not null, which must be a
// number; keys after it are not looked at.
std::optional<double> firstFigure(const JSONValue::Object& members, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString name = QString::fromLatin1(key);
        const auto it = members.constFind(name);
        // A null counts as absent, so {"today": null, "day": 0.9} gives 0.9, while a text under
        // "today" throws instead of falling through to "day".
        if (it == members.constEnd() || it->isNull())
            continue;
        try {
            return json::decode<double>(*it);
        } catch (json::DecodeError& error) {
            error.prependMember(name);
            throw;
        }
    }
    return std::nullopt;
}

} // namespace

RetentionStats RetentionStats::fromJSON(const JSONValue& value)
{
    if (const std::optional<double> number = value.number())
        return RetentionStats{*number, std::nullopt, std::nullopt};
    const JSONValue::Object* members = value.object();
    if (!members)
        throw json::DecodeError(QStringLiteral("expected a number or an object for retention"));
    RetentionStats stats;
    stats.today = firstFigure(*members, {"today", "day", "current", "value"});
    stats.sevenDays = firstFigure(*members, {"sevenDays", "last7Days", "days7", "week", "7d"});
    stats.thirtyDays = firstFigure(*members, {"thirtyDays", "last30Days", "days30", "month", "30d"});
    return stats;
}

RetentionStats RetentionStats::merged(const std::optional<RetentionStats>& today, const std::optional<RetentionStats>& periods)
{
    if (!today && !periods)
        return {};
    if (!today)
        return *periods;
    if (!periods)
        return *today;
    RetentionStats result;
    // With both records present, this figure comes from today's record alone: if it is empty
    // there, the one in periods is dropped, not used as a substitute.
    result.today = today->today;
    result.sevenDays = periods->sevenDays ? periods->sevenDays : today->sevenDays;
    result.thirtyDays = periods->thirtyDays ? periods->thirtyDays : today->thirtyDays;
    return result;
}

QString RetentionStats::percentageText(std::optional<double> share)
{
    // NaN fails neither range comparison, so isfinite() has to catch it before the cast to qint64,
    // which is undefined for NaN.
    if (!share || !std::isfinite(*share) || *share < 0 || *share > 1)
        return QStringLiteral("—");
    return QString::number(qint64(std::round(*share * 100))) + QLatin1Char('%');
}

void StatsTodayResponse::assembleRetention(StatsTodayResponse& record, const JSONValue::Object& whole)
{
    const QString nestedKey = QStringLiteral("retention");
    const auto nestedMember = whole.constFind(nestedKey);
    std::optional<RetentionStats> nested;
    if (nestedMember != whole.constEnd() && !nestedMember->isNull()) {
        try {
            nested = RetentionStats::fromJSON(*nestedMember);
        } catch (json::DecodeError& error) {
            error.prependMember(nestedKey);
            throw;
        }
    }

    // Every flat member is read, also when the nested record has its figure.
    auto flat = [&](const char* key) -> std::optional<double> {
        const QString name = QString::fromLatin1(key);
        const auto it = whole.constFind(name);
        if (it == whole.constEnd())
            return std::nullopt;
        try {
            return json::decode<std::optional<double>>(*it);
        } catch (json::DecodeError& error) {
            error.prependMember(name);
            throw;
        }
    };
    const std::optional<double> flatToday = flat("retentionToday");
    const std::optional<double> flat7d = flat("retention7d");
    const std::optional<double> flat7Days = flat("retention7Days");
    const std::optional<double> flat30d = flat("retention30d");
    const std::optional<double> flat30Days = flat("retention30Days");

    RetentionStats stats;
    // Precedence is settled per figure, so a nested {"week": 0.9} with flat retention7d 0.8 and
    // retentionToday 0.7 gives 0.9 for seven days and 0.7 for today.
    stats.today = nested && nested->today ? nested->today : flatToday;
    stats.sevenDays = nested && nested->sevenDays ? nested->sevenDays : flat7d ? flat7d : flat7Days;
    stats.thirtyDays = nested && nested->thirtyDays ? nested->thirtyDays : flat30d ? flat30d : flat30Days;

    // A "retention" member that is present but null still yields a record, with whatever the flat
    // members gave; the field is reset only when that key and all three figures are missing.
    if (stats.today || stats.sevenDays || stats.thirtyDays || nestedMember != whole.constEnd())
        record.retention = stats;
    else
        record.retention.reset();
}

} // namespace korvanel
