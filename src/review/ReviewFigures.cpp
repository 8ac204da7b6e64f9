/*
 * Derives what the review screen displays from a queue item, today's statistics and a few flags.
 * The functions keep no state between calls: text functions pick the first optional that is
 * present, block functions test whether there is something to show, and the summary fills a
 * localized pattern through `formatted`.
 */
#include "review/ReviewFigures.h"

#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"

#include <cmath>
#include <limits>

namespace korvanel::ReviewFigures {

namespace {

bool hasText(const std::optional<QString>& text)
{
    return text && !text::trimmed(*text).isEmpty();
}

} // namespace

QString frontText(const QueueItem& item)
{
    if (item.jp)
        return *item.jp;
    if (item.front)
        return *item.front;
    return KorvanelLocalization::text(QStringLiteral("Карточка"));
}

QString readingText(const QueueItem& item)
{
    if (item.kana)
        return *item.kana;
    return item.reading.value_or(QString());
}

QString furiganaValue(const QString& front, const QString& reading)
{
    // A front holding "{" is taken to carry ruby markup already and is not wrapped again. Front
    // "食べる" with reading "たべる" gives "{食べる|たべる}"; a kana front equal to its reading stays bare.
    if (!reading.isEmpty() && reading != front && !front.contains(QLatin1Char('{')))
        return QLatin1Char('{') + front + QLatin1Char('|') + reading + QLatin1Char('}');
    return front;
}

bool showsSeparateReading(const std::optional<QString>& furiganaMode, const QString& reading)
{
    // An unset mode compares unequal to the string, so it shows no separate reading.
    return furiganaMode == QStringLiteral("hidden") && !reading.isEmpty();
}

std::optional<QString> todaySessionSummary(const std::optional<StatsTodayResponse>& today)
{
    if (!today || !today->cards || *today->cards <= 0)
        return std::nullopt;
    const qint64 cards = *today->cards;
    if (today->minutes && *today->minutes > 0) {
        // The test above is on the unrounded value, so 0.4 minutes still yields "0 мин", and 2.5
        // yields "3 мин".
        const double rounded = std::round(*today->minutes); // halves away from zero
        // Minutes beyond a 64-bit count have no summary of their own.
        if (std::isfinite(rounded) && rounded < 9.2e18)
            return formatted(KorvanelLocalization::text(QStringLiteral("%lld сегодня · %lld мин")),
                             {cards, std::llround(*today->minutes)});
    }
    return formatted(KorvanelLocalization::text(QStringLiteral("%lld сегодня")), {cards});
}

QString answerText(const QueueItem& item)
{
    if (item.ru)
        return *item.ru;
    return item.back.value_or(QString());
}

bool showsAudioButton(const QueueItem& item)
{
    return item.kind != QStringLiteral("anki");
}

bool showsExample(const QueueItem& item)
{
    return hasText(item.exampleJp);
}

bool showsExampleTranslation(const QueueItem& item)
{
    return hasText(item.exampleRu);
}

bool showsContext(const QueueItem& item)
{
    return item.context && hasText(item.context->jp);
}

bool showsContextTranslation(const QueueItem& item)
{
    return item.context && item.context->ru && !item.context->ru->isEmpty();
}

MainArea mainArea(bool hasQueue, bool isLoading, bool hasError)
{
    // The queue wins over both flags: a card stays on screen during a reload or beside an error.
    if (hasQueue)
        return MainArea::card;
    if (isLoading)
        return MainArea::loading;
    if (hasError)
        return MainArea::blank;
    return MainArea::empty;
}

QString formatted(const QString& format, const QList<qint64>& numbers)
{
    static const QString placeholder = QStringLiteral("%lld");
    QString result;
    qsizetype from = 0;
    qsizetype next = 0;
    // Searches the format and not the result, so inserted numbers are not scanned again.
    for (qsizetype at = format.indexOf(placeholder); at >= 0; at = format.indexOf(placeholder, from)) {
        result += QStringView(format).mid(from, at - from);
        // Placeholders beyond the last number stay as literal "%lld"; surplus numbers are ignored.
        result += next < numbers.size() ? QString::number(numbers.at(next)) : placeholder;
        ++next;
        from = at + placeholder.size();
    }
    result += QStringView(format).mid(from);
    return result;
}

} // namespace korvanel::ReviewFigures
