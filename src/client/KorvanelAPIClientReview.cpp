// The study-data and account endpoints: due counts, overview, statistics,
// grades and their undo, and the account's daily limits.

#include "client/KorvanelAPIEndpointsPrivate.h"

#include "model/AccountRecords.h"
#include "model/CardActionRecords.h"
#include "model/DeckRecords.h"
#include "model/QueueRecords.h"

namespace korvanel {

using endpoints::decodeRecord;

namespace {

// Inclusive upper bound for both daily limits of the account.
constexpr qint64 maximumAccountLimit = 500;

// Both ends pass: 0 and 500 are accepted, -1 and 501 are not.
bool isAccountLimit(qint64 value)
{
    return value >= 0 && value <= maximumAccountLimit;
}

} // namespace

// Asks for due counts, narrowed to one deck when an id is given. Without one the "deckId" item is
// absent, so the request names no deck.
QCoro::Task<DueResponse> KorvanelAPIEndpoints::due(std::optional<QString> deckID, CancelToken token) const
{
    KorvanelAPIClient::QueryItems items;
    if (deckID)
        items.append({QStringLiteral("deckId"), *deckID});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/due"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<DueResponse>(bytes, decodeRecord<DueResponse>);
}

// Takes nothing but the cancel token, so identical calls form identical requests, and those made
// while one is under way share its transfer in perform().
QCoro::Task<OverviewResponse> KorvanelAPIEndpoints::overview(CancelToken token) const
{
    const QByteArray bytes =
        co_await client().request(QStringLiteral("/api/v1/overview"), QStringLiteral("GET"), {}, std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<OverviewResponse>(bytes, decodeRecord<OverviewResponse>);
}

// The number of days is sent in decimal as given, 7 as "days=7"; no range is checked on this side.
QCoro::Task<StatsResponse> KorvanelAPIEndpoints::stats(qint64 days, CancelToken token) const
{
    KorvanelAPIClient::QueryItems items{{QStringLiteral("days"), QString::number(days)}};
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/stats"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<StatsResponse>(bytes, decodeRecord<StatsResponse>);
}

// Has an address of its own and is not stats() with one day; the answer is a different record too.
QCoro::Task<StatsTodayResponse> KorvanelAPIEndpoints::statsToday(CancelToken token) const
{
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/stats/today"), QStringLiteral("GET"), {},
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<StatsTodayResponse>(bytes, decodeRecord<StatsTodayResponse>);
}

// Sends one grade. As this is not a read, perform() empties the read cache before sending and
// again when the request ends, so a due() or overview() asked for afterwards is not answered with
// counts cached before the grade.
QCoro::Task<ReviewResponse> KorvanelAPIEndpoints::review(ReviewRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/review"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<ReviewResponse>(bytes, decodeRecord<ReviewResponse>);
}

// Takes back a grade by returning the undo record that belongs to it. The record is all that
// identifies the grade, since neither the path nor a query names a card.
QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::reviewUndo(ReviewUndo undo, CancelToken token) const
{
    // The token goes back as the one object the service sent, member for member.
    QByteArray body = json::encode(undo);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/review/undo"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

// Changes the account's own daily limits with a PATCH on the settings; updateDeckStudyLimits()
// does the same for a single deck.
QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::updateStudyLimits(AccountStudyLimitsRequest limits,
                                                                         CancelToken token) const
{
    // vocabPerDay must be in range, while newPerDay is tested only when present. So 20 alone
    // passes, 20 with 0 passes, and 20 with 501 throws before the body is encoded. The presence
    // test has to come first, because the value is read through the optional.
    if (!isAccountLimit(limits.vocabPerDay) || (limits.newPerDay && !isAccountLimit(*limits.newPerDay)))
        throw KorvanelError::invalidResponse();
    QByteArray body = json::encode(limits);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/settings"), QStringLiteral("PATCH"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

} // namespace korvanel
