#include "client/APIRequestPolicy.h"

#include "base/Errors.h"
#include "client/KorvanelError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvanel {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// A whole text that reads as a finite, non-negative number of seconds.
// std::from_chars takes no blanks, no "inf" or "nan" past isfinite, and no
// hexadecimal; one leading plus sign is allowed, as for any decimal number.
std::optional<double> parseSeconds(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// The offset from UTC, in seconds, of the zone at the end of an HTTP date:
// "GMT", "UTC", "UT" or "Z", the first three optionally with an offset
// ("GMT+1", "GMT+01:00"), or a bare offset ("+0100", "-01:00"). Letters
// in any case.
std::optional<int> zoneOffset(const QString& zone)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            u"Z|(?:GMT|UTC|UT)(?:([+-])([0-9]{1,2})(?::?([0-9]{2}))?)?|([+-])([0-9]{2}):?([0-9]{2})"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(zone);
    if (!match.hasMatch())
        return std::nullopt;
    const int group = match.capturedLength(1) > 0 ? 1 : match.capturedLength(4) > 0 ? 4 : 0;
    if (group == 0)
        return 0;
    const int hours = match.captured(group + 1).toInt();
    const int minutes = match.capturedLength(group + 2) > 0 ? match.captured(group + 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const int offset = hours * 3600 + minutes * 60;
    return match.captured(group) == QLatin1String("-") ? -offset : offset;
}

// An HTTP date, "Wed, 21 Oct 2015 07:28:00 GMT": English day and month
// abbreviations in any case, two-digit day and time fields. The day name
// must be one, but need not agree with the date. Qt's RFC 2822 reader
// refuses "GMT", so the fields are read here; the date and the time are
// read apart, as UTC, so that no local-time gap can touch them.
std::optional<QDateTime> parseHttpDate(const QString& text)
{
    static const QStringList dayNames = {
        QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"), QStringLiteral("thu"),
        QStringLiteral("fri"), QStringLiteral("sat"), QStringLiteral("sun"),
    };
    if (text.size() < 5 || text.mid(3, 2) != QLatin1String(", ") || !dayNames.contains(text.left(3).toLower()))
        return std::nullopt;
    const QStringList fields = text.mid(5).split(QLatin1Char(' '));
    if (fields.size() != 5)
        return std::nullopt;
    const QLocale c = QLocale::c();
    const QDate date =
        c.toDate(fields[0] + QLatin1Char(' ') + fields[1] + QLatin1Char(' ') + fields[2], QStringLiteral("dd MMM yyyy"));
    const QTime time = c.toTime(fields[3], QStringLiteral("HH:mm:ss"));
    const auto offset = zoneOffset(fields[4]);
    if (!date.isValid() || !time.isValid() || !offset)
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-*offset);
}

} // namespace

// --- APIRateLimitGate ---

APIRateLimitGate::APIRateLimitGate(Clock& clock) : m_clock(clock) {}

QString APIRateLimitGate::bucket(const std::optional<QString>& method, const QString& path)
{
    if (path == QLatin1String("/api/v1/audio"))
        return QStringLiteral("audio");
    if (path.endsWith(QLatin1String("/bulk")))
        return QStringLiteral("bulk");
    if (path == QLatin1String("/api/v1/translate"))
        return QStringLiteral("translate");
    if (path == QLatin1String("/api/v1/grammar/check"))
        return QStringLiteral("grammar-check");
    if (!method || *method == QLatin1String("GET"))
        return QStringLiteral("read");
    return QStringLiteral("write");
}

QCoro::Task<void> APIRateLimitGate::wait(QString bucket, CancelToken token)
{
    for (;;) {
        const auto deadline = m_deadlines.constFind(bucket);
        const auto now = m_clock.monotonicNow();
        if (deadline == m_deadlines.cend() || *deadline <= now)
            break;
        token.throwIfCancelled();
        // One sleep to the deadline, then a fresh look: a later 429 may have
        // moved it meanwhile.
        const auto left = *deadline - now;
        co_await m_clock.sleep(left, token);
    }
    token.throwIfCancelled();
}

void APIRateLimitGate::postpone(const QString& bucket, const std::optional<QString>& retryAfter)
{
    const auto candidate = m_clock.monotonicNow() + retryAfterDelay(retryAfter, m_clock.now());
    auto current = m_deadlines.find(bucket);
    if (current == m_deadlines.end())
        m_deadlines.insert(bucket, candidate);
    else if (candidate >= *current)
        *current = candidate;
}

Clock::Duration APIRateLimitGate::retryAfterDelay(const std::optional<QString>& retryAfter, const QDateTime& now)
{
    if (!retryAfter)
        return defaultDelay;
    if (const auto seconds = parseSeconds(*retryAfter))
        return duration_cast<Clock::Duration>(duration<double>(std::min(*seconds, double(maximumDelay.count()))));
    if (const auto date = parseHttpDate(*retryAfter)) {
        const Clock::Duration delay = milliseconds(now.msecsTo(*date));
        return std::clamp<Clock::Duration>(delay, std::chrono::seconds(1), maximumDelay);
    }
    return defaultDelay;
}

// --- OrderedCardsRequestGate ---

OrderedCardsRequestGate::OrderedCardsRequestGate(Clock& clock) : m_clock(clock) {}

bool OrderedCardsRequestGate::isOrderedCardsRequest(const QUrl& url)
{
    if (url.path(QUrl::FullyDecoded) != QLatin1String("/api/v1/cards"))
        return false;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    return std::any_of(items.cbegin(), items.cend(), [](const QPair<QString, QString>& item) {
        return item.first == QLatin1String("sort") && item.second == QLatin1String("created");
    });
}

QCoro::Task<void> OrderedCardsRequestGate::acquire(CancelToken token)
{
    for (;;) {
        // A cancelled caller leaves before it could take the slot.
        token.throwIfCancelled();
        const auto now = m_clock.monotonicNow();
        if (!m_next || *m_next <= now) {
            m_next = now + spacing;
            co_return;
        }
        // Several callers may sleep on the same slot; the first back takes
        // it and the others sleep again.
        const auto left = *m_next - now;
        co_await m_clock.sleep(left, token);
    }
}

// --- APIFallbackPolicy ---

bool APIFallbackPolicy::mayTryAlternative(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const KorvanelError& failure) {
        return failure.kind() == KorvanelError::Kind::http && failure.status() == 404;
    } catch (...) {
        // Cancellation, a transport error (a timeout or a cancelled transfer
        // included) and anything else.
        return false;
    }
}

} // namespace korvanel
