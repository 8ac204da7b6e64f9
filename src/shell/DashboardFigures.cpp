/*
 * Turns the account records of the model into the numbers and texts of the dashboard. `of` copies
 * the records once and the other methods compute from that copy without caching, so the results of
 * one object agree with each other even if the model moves on. Lookups run through fieldOf, which
 * treats a missing record like a missing field, and the order of the lookups decides which source
 * wins. Some texts leave as keys that can still be translated when shown, others as strings
 * already composed in the current language; the latter must be made again when the language
 * changes.
 */
#include "shell/DashboardFigures.h"

#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace korvanel {

namespace {

// The Russian wording is itself the lookup key, so editing it at a call also changes which
// translation is looked up.
QString lookedUp(const char16_t* russian)
{
    return KorvanelLocalization::text(QString::fromUtf16(russian));
}

// a + b, held at the 64-bit range instead of overflowing.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // The builtin returns true on overflow, which needs two operands of the same sign, so the sign
    // of b alone tells which end was passed: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Reads an optional field through an optional record. Calls can be nested to go deeper, as
// streak() does, and the result is a copy, so passing a temporary record is fine.
template<class Record, class Field>
std::optional<Field> fieldOf(const std::optional<Record>& record, std::optional<Field> Record::*member)
{
    return record ? (*record).*member : std::nullopt;
}

} // namespace

DashboardFigures DashboardFigures::of(const KorvanelModel& model)
{
    DashboardFigures figures;
    figures.user = model.user();
    figures.overview = model.overview();
    figures.stats = model.stats();
    figures.statsToday = model.statsToday();
    figures.due = model.due();
    // Unlike the optional records, the count cannot say "not loaded": an empty list gives 0.
    figures.deckCount = model.decks().size();
    return figures;
}

InterfaceText DashboardFigures::displayName() const
{
    const InterfaceText fallback = InterfaceText::key(QStringLiteral("Участник Korvanel"));
    if (user)
        return user->name ? InterfaceText::verbatim(*user->name) : fallback;
    if (!overview)
        return fallback;
    // The overview's own chain ends in the same fallback, which is then translated.
    const auto& profile = overview->profile;
    // Tells a real name from the overview's built-in fallback, which must go out as a key to be
    // translated. If the overview has a profile, its three names alone count: with none of them
    // set, the result is the fallback even when overview->name exists.
    const bool named = profile ? (profile->displayName || profile->name || profile->username) : overview->name.has_value();
    return named ? InterfaceText::verbatim(overview->displayName()) : fallback;
}

// Asks the same sources in the same order as ContentView::targetLevel, so the header and the
// immersion offer name the same level.
std::optional<QString> DashboardFigures::targetLevel() const
{
    if (const auto level = fieldOf(user, &MeResponse::targetLevel))
        return level;
    return fieldOf(overview, &OverviewResponse::targetLevel);
}

std::optional<TodayProgress> DashboardFigures::todayProgress() const
{
    if (!overview)
        return std::nullopt;
    // One record is chosen whole. A field missing from `today` is not filled from `todayProgress`.
    return overview->today ? overview->today : overview->todayProgress;
}

qint64 DashboardFigures::todayCompleted() const
{
    if (const auto cards = fieldOf(statsToday, &StatsTodayResponse::cards))
        return *cards;
    const std::optional<TodayProgress> progress = todayProgress();
    // The first field present wins even when it is 0: with doneTotal 0 and reviewed 5 the answer
    // is 0.
    for (const auto member : {&TodayProgress::doneTotal, &TodayProgress::reviewed, &TodayProgress::reviews}) {
        if (const auto value = fieldOf(progress, member))
            return *value;
    }
    return 0;
}

qint64 DashboardFigures::todayRemaining() const
{
    // A present 0 counts as an answer, so the due total is used only when the day's record has no
    // remaining figure.
    if (const auto remaining = fieldOf(todayProgress(), &TodayProgress::remainingTotal))
        return *remaining;
    return fieldOf(due, &DueResponse::total).value_or(0);
}

qint64 DashboardFigures::streak() const
{
    if (const auto current = fieldOf(fieldOf(overview, &OverviewResponse::streak), &OverviewStreak::current))
        return *current;
    if (const auto days = fieldOf(user, &MeResponse::streak))
        return *days;
    return fieldOf(stats, &StatsResponse::streak).value_or(0);
}

RetentionStats DashboardFigures::retention() const
{
    return RetentionStats::merged(fieldOf(statsToday, &StatsTodayResponse::retention), fieldOf(stats, &StatsResponse::retention));
}

QList<ActivityDay> DashboardFigures::days() const
{
    if (const auto daily = fieldOf(stats, &StatsResponse::daily))
        return *daily;
    return fieldOf(overview, &OverviewResponse::daily).value_or(QList<ActivityDay>());
}

QString DashboardFigures::greeting() const
{
    // The name is resolved to text here and inserted in one pass, so a name that itself contains
    // "%@" is left as it is.
    return formatted(lookedUp(u"Привет, %@!"), {displayName().shown()});
}

InterfaceText DashboardFigures::subtitle() const
{
    // A phrase that is present but empty still wins and leaves the subtitle empty.
    if (const auto phrase = fieldOf(statsToday, &StatsTodayResponse::phrase))
        return InterfaceText::verbatim(*phrase);
    return todayRemaining() > 0 ? InterfaceText::key(QStringLiteral("Очередь ждёт — самое время позаниматься."))
                                : InterfaceText::key(QStringLiteral("На сегодня очередь выполнена."));
}

QList<DashboardMetric> DashboardFigures::metrics() const
{
    const auto key = [](const char16_t* russian) { return InterfaceText::key(QString::fromUtf16(russian)); };
    // Here the due total comes first, the reverse of todayRemaining(). With 40 due and 15
    // remaining for the day this metric shows 40, while the plan counts 15.
    const qint64 dueTotal = fieldOf(due, &DueResponse::total).value_or(todayRemaining());
    // The view matches these to its cards by position and has four of them, so a fifth entry would
    // not be shown.
    return {
        {key(u"Серия"), integerText(streak()), key(u"дней"), KorvanelModule::appSettings},
        {key(u"Сегодня"), integerText(todayCompleted()), key(u"повторений"), KorvanelModule::review},
        {key(u"К повторению"), integerText(dueTotal), key(u"карточек"), KorvanelModule::review},
        {key(u"Удержание"), RetentionStats::percentageText(retention().today), key(u"сегодня"), KorvanelModule::review},
    };
}

std::optional<QString> DashboardFigures::retentionNote() const
{
    const std::optional<QString> detail = retentionDetail(retention());
    if (!detail)
        return std::nullopt;
    return formatted(lookedUp(u"Удержание — доля ответов без «Снова». %@"), {*detail});
}

QString DashboardFigures::planHeader() const
{
    const qint64 completed = todayCompleted();
    const qint64 sum = saturatingSum(completed, todayRemaining());
    if (sum < 1)
        return lookedUp(u"0 / 0");
    // The second number is the day's whole load, not the rest: 12 done with 30 remaining reads "12
    // / 42".
    return formatted(lookedUp(u"%lld / %lld"), {integerText(completed), integerText(sum)});
}

double DashboardFigures::progressValue() const
{
    return double(todayCompleted());
}

double DashboardFigures::progressTotal() const
{
    // On a day with nothing done and nothing left this gives 0 of 1, an empty bar, where the plain
    // sum would be a total of 0.
    return std::max(1.0, double(saturatingSum(todayCompleted(), todayRemaining())));
}

QList<DashboardFigure> DashboardFigures::planFigures() const
{
    const std::optional<TodayProgress> progress = todayProgress();
    // Unlike the plan header, this pairs done with remaining: 8 done and 5 left reads "8 / 5". A
    // missing half counts as 0.
    const auto pair = [&](std::optional<qint64> TodayProgress::*done, std::optional<qint64> TodayProgress::*remaining) {
        return integerText(fieldOf(progress, done).value_or(0)) + QStringLiteral(" / ")
            + integerText(fieldOf(progress, remaining).value_or(0));
    };
    return {
        {InterfaceText::key(QStringLiteral("Слова")), pair(&TodayProgress::doneVocab, &TodayProgress::remainingVocab)},
        {InterfaceText::key(QStringLiteral("Грамматика")), pair(&TodayProgress::doneGrammar, &TodayProgress::remainingGrammar)},
        {InterfaceText::key(QStringLiteral("К повторению")), integerText(fieldOf(due, &DueResponse::total).value_or(0))},
    };
}

QList<DashboardCardFigures> DashboardFigures::figureCards() const
{
    const auto key = [](const char16_t* russian) { return InterfaceText::key(QString::fromUtf16(russian)); };
    const auto number = [](std::optional<qint64> value) { return integerText(value.value_or(0)); };
    const auto deckState = fieldOf(overview, &OverviewResponse::deckState);
    const auto deck = fieldOf(overview, &OverviewResponse::deck);
    // The fallback works field by field here: the total may come from deckState while the learned
    // count, if missing there, comes from deck.
    const auto cards = [&](std::optional<qint64> DeckState::*member) {
        const auto value = fieldOf(deckState, member);
        return number(value ? value : fieldOf(deck, member));
    };
    const auto streakRecord = fieldOf(overview, &OverviewResponse::streak);
    const auto best = fieldOf(streakRecord, &OverviewStreak::best);
    const auto longest = fieldOf(streakRecord, &OverviewStreak::longest);
    const auto totals = fieldOf(stats, &StatsResponse::totals);
    const auto nextDue = fieldOf(overview, &OverviewResponse::nextDue);

    return {
        {key(u"SRS"),
         {
             {key(u"Всего карточек"), cards(&DeckState::totalCards)},
             {key(u"Изучено"), cards(&DeckState::learnedCards)},
             {key(u"Новых"), cards(&DeckState::newCards)},
             {key(u"Колоды"), integerText(deckCount)},
         }},
        {key(u"Профиль"),
         {
             {key(u"Изучено слов"), number(fieldOf(user, &MeResponse::vocabLearned))},
             {key(u"Изучено грамматических пунктов"), number(fieldOf(user, &MeResponse::grammarLearned))},
             {key(u"Лучший результат"), number(best ? best : longest) + QLatin1Char(' ') + lookedUp(u"дней")},
         }},
        {key(u"Статистика за период"),
         {
             {key(u"Повторения"), number(fieldOf(totals, &StatsTotals::reviewsDone))},
             {key(u"Новые слова"), number(fieldOf(totals, &StatsTotals::newVocab))},
             {key(u"Новая грамматика"), number(fieldOf(totals, &StatsTotals::newGrammar))},
         }},
        {key(u"Темп сегодня"),
         {
             {key(u"Время"), formattedMetric(fieldOf(statsToday, &StatsTodayResponse::minutes), QStringLiteral("%lld мин"))},
             {key(u"На карточку"),
              formattedMetric(fieldOf(statsToday, &StatsTodayResponse::secPerCard), QStringLiteral("%lld с"))},
             {key(u"Слова"), dueText(fieldOf(nextDue, &NextDue::vocab))},
             {key(u"Грамматика"), dueText(fieldOf(nextDue, &NextDue::grammar))},
         }},
    };
}

std::optional<QString> DashboardFigures::retentionDetail(const RetentionStats& retention)
{
    QStringList parts;
    if (retention.sevenDays)
        parts.append(formatted(lookedUp(u"За 7 дней: %@"), {RetentionStats::percentageText(retention.sevenDays)}));
    if (retention.thirtyDays)
        parts.append(formatted(lookedUp(u"За 30 дней: %@"), {RetentionStats::percentageText(retention.thirtyDays)}));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString DashboardFigures::formattedMetric(std::optional<double> value, const QString& format)
{
    const QString missing = QStringLiteral("—");
    if (!value || !std::isfinite(*value))
        return missing;
    // std::round rounds halves away from zero; a result outside [-2^63, 2^63)
    // has no 64-bit integer (converting it would be undefined).
    const double rounded = std::round(*value);
    // The bound is a power of two and so exact as a double, while the largest 64-bit integer, one
    // less, is not. That is why the upper end is excluded and the lower end allowed.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (rounded < -limit || rounded >= limit)
        return missing;
    // 12.5 under "%lld мин" becomes 13 in the translated unit. A translation must keep the
    // placeholder, or the number is dropped.
    return formatted(KorvanelLocalization::text(format), {integerText(qint64(rounded))});
}

QString DashboardFigures::dueText(const std::optional<QString>& text)
{
    if (!text)
        return lookedUp(u"Нет карточек");
    // Qt's ISO reading also takes fractional seconds and a missing offset,
    // which the service's form never has: match the exact shape first.
    static const QRegularExpression shape(
        QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!shape.match(*text).hasMatch())
        return *text;
    const QDateTime moment = QDateTime::fromString(*text, Qt::ISODate);
    // The pattern checks digits and separators, not their values: a month of 13 passes it, fails
    // to parse and comes back as it was sent.
    if (!moment.isValid())
        return *text;
    // Local time can move the day as well: 22:30Z is shown as 01:30 of the next day at an offset
    // of +03:00.
    return QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

int DashboardFigures::figureColumns(qreal width)
{
    return width >= fourColumnWidth ? 4 : 2;
}

// Walks the format once, copying the text between placeholders and filling them by order of
// appearance, whichever of the two kinds they are. "%lld / %lld" with 12 and 42 gives "12", " / ",
// "42". A translated format therefore cannot swap its arguments.
QString DashboardFigures::formatted(const QString& format, const QStringList& arguments)
{
    static const QRegularExpression placeholder(QStringLiteral("%@|%lld"));
    QString result;
    qsizetype from = 0;
    qsizetype next = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(format).mid(from, match.capturedStart() - from);
        // A placeholder without an argument stays in the text as written; surplus arguments are
        // ignored.
        result += next < arguments.size() ? arguments.at(next) : match.captured();
        ++next;
        from = match.capturedEnd();
    }
    result += QStringView(format).mid(from);
    return result;
}

QString DashboardFigures::integerText(qint64 value)
{
    // QString::number does not follow the locale, so 12345 gets no separators.
    return QString::number(value);
}

} // namespace korvanel
