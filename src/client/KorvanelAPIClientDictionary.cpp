// The dictionary, grammar and translation endpoints: single and batched
// lookups, the dictionary search, word audio, phrase translation and the
// grammar detail and answer check.

#include "client/KorvanelAPIEndpointsPrivate.h"

#include "base/UnicodeText.h"
#include "model/DictionaryHit.h"
#include "model/GrammarRecords.h"
#include "model/LookupBatchLimits.h"
#include "model/LookupRecords.h"

#include <QMap>

namespace korvanel {

using endpoints::decodeRecord;

namespace {

// The audio query's "q" is cut to this many user-perceived characters.
constexpr qsizetype audioQueryLength = 200;

} // namespace

// Looks up one query. It shares its address with lookupBatch(); the item name tells the two apart,
// "q" for a single query and "ws" for a batch.
QCoro::Task<LookupResult> KorvanelAPIEndpoints::lookup(QString query, bool full, CancelToken token) const
{
    KorvanelAPIClient::QueryItems items{{QStringLiteral("q"), query}};
    // The flag is sent only when set: a false value leaves the item out and does not send "0".
    if (full)
        items.append({QStringLiteral("full"), QStringLiteral("1")});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/lookup"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<LookupResult>(bytes, decodeRecord<LookupResult>);
}

// Sends many words in one GET, so they all travel in the URL. That is why both the number of words
// and the byte length of the joined text are limited, and a batch over either limit fails whole,
// with no splitting or cutting.
QCoro::Task<LookupBatchResponse> KorvanelAPIEndpoints::lookupBatch(QList<QString> words, bool full, CancelToken token) const
{
    if (words.size() > LookupBatchLimits::maxWords)
        throw KorvanelError::invalidResponse();
    // Joined without escaping: a word holding "," reaches the service as two.
    QString joined = words.join(QLatin1Char(','));
    // Measured on the joined text, so the commas count, and in UTF-8 bytes rather than characters:
    // "猫,犬" is 3 characters but 3 + 1 + 3 = 7 bytes. A batch within the word limit can therefore
    // still be refused here.
    if (LookupBatchLimits::utf8Length(joined) > LookupBatchLimits::maxBytes)
        throw KorvanelError::invalidResponse();
    KorvanelAPIClient::QueryItems items{{QStringLiteral("ws"), std::move(joined)}};
    if (full)
        items.append({QStringLiteral("full"), QStringLiteral("1")});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/lookup"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<LookupBatchResponse>(bytes, decodeRecord<LookupBatchResponse>);
}

// The search sends the query as it stands, with neither a length limit nor a "full" item.
QCoro::Task<DictResponse> KorvanelAPIEndpoints::dictionary(QString query, CancelToken token) const
{
    KorvanelAPIClient::QueryItems items{{QStringLiteral("q"), query}};
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/dict"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<DictResponse>(bytes, decodeRecord<DictResponse>);
}

// Returns the answer's bytes undecoded, unlike the other operations here, so a caller gets no
// invalidResponse for content that is not audio.
QCoro::Task<QByteArray> KorvanelAPIEndpoints::audio(QString query, std::optional<QString> reading, CancelToken token) const
{
    // The cut counts user-perceived characters, so it does not separate a base character from its
    // combining marks. A query of 250 such characters sends the first 200.
    KorvanelAPIClient::QueryItems items{{QStringLiteral("q"), text::graphemePrefix(query, audioQueryLength)}};
    // An empty reading is treated like a missing one. The two items below go together or not at
    // all.
    if (reading && !reading->isEmpty()) {
        // Carries the whole query, not the prefix sent as "q".
        items.append({QStringLiteral("jp"), query});
        items.append({QStringLiteral("kana"), *reading});
    }
    // The body is the audio itself: the caller finds out whether it plays.
    co_return co_await client().request(QStringLiteral("/api/v1/audio"), QStringLiteral("GET"), std::move(items), std::nullopt,
                                        std::move(token));
}

QCoro::Task<TranslateResponse> KorvanelAPIEndpoints::translate(QString text, CancelToken token) const
{
    // A one-entry map serves as the record and encodes to an object with the single member "text".
    QByteArray body = json::encode(QMap<QString, QString>{{QStringLiteral("text"), text}});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/translate"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<TranslateResponse>(bytes, decodeRecord<TranslateResponse>);
}

QCoro::Task<GrammarDetailResponse> KorvanelAPIEndpoints::grammarDetail(QString slug, CancelToken token) const
{
    // The slug goes through pathSegment() like a deck id, so "", "." or ".." throws
    // invalidResponse before the request. A "/" inside it is encoded and cannot add a path level.
    QString path = QStringLiteral("/api/v1/grammar/") + KorvanelAPIClient::pathSegment(slug);
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("GET"), {}, std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<GrammarDetailResponse>(bytes, decodeRecord<GrammarDetailResponse>);
}

// The address is fixed and everything about the answer being checked travels in the body, so no
// argument is checked here before sending.
QCoro::Task<GrammarCheckResponse> KorvanelAPIEndpoints::grammarCheck(GrammarCheckRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/grammar/check"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<GrammarCheckResponse>(bytes, decodeRecord<GrammarCheckResponse>);
}

} // namespace korvanel
