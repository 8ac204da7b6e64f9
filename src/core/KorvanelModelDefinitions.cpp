/*
 * Turns written words into dictionary entries. lookupDefinition tries the candidates of one query
 * in order, and for each may go from a direct lookup to a dictionary search and then to a lookup
 * by reading. lookupDefinitions sends the candidates of many queries in batches, and passes to
 * lookupDefinition just the queries that ended with no hit and an unanswered candidate. In both,
 * APIFallbackPolicy decides whether a failed request ends the call or lets the next step run.
 */
#include "core/KorvanelModel.h"

#include "base/UnicodeText.h"
#include "client/APIRequestPolicy.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/LookupBatchLimits.h"

// Full dictionary entries from the lookup endpoint: one word through its
// query forms with the dictionary search as a fallback, and many words
// through batched lookups with a single lookup only where a batch left a
// word unanswered. Requests are sent one at a time.

namespace korvanel {

QCoro::Task<LookupResult> KorvanelModel::lookupDefinition(QString query, std::optional<QString> preferredReading,
                                                          CancelToken token)
{
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(query);
    if (candidates.isEmpty())
        co_return LookupResult{query, std::nullopt};
    // Holds the latest lookup failure that allowed an alternative. It is thrown only if no
    // candidate gives a result, so a later success hides it, while an empty answer from a later
    // candidate does not.
    std::exception_ptr lastError;
    for (const QString& candidate : candidates) {
        token.throwIfCancelled();
        try {
            QCoro::Task<LookupResult> call = m_api.lookup(candidate, true, token);
            LookupResult answer = co_await std::move(call);
            if (answer.hit) {
                if (std::optional<LookupHit> match = answer.hit->matchingSpelling(candidate, preferredReading, true))
                    co_return LookupResult{query, std::move(match)};
                // Without a preferred reading, a hit spelled differently from the candidate is
                // still accepted. With one, the search below has to find the right word first.
                if (!preferredReading)
                    co_return answer;
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (!APIFallbackPolicy::mayTryAlternative(failure))
                throw;
            lastError = failure;
        }

        // The dictionary search finds the word's reading; its errors are not remembered.
        std::optional<DictResponse> dictionary;
        try {
            QCoro::Task<DictResponse> search = searchDictionary(candidate, {}, {}, token);
            dictionary = co_await std::move(search);
        } catch (...) {
            if (!APIFallbackPolicy::mayTryAlternative(std::current_exception()))
                throw;
            continue;
        }
        std::optional<QString> reading;
        for (const DictionaryHit& hit : dictionary->hits) {
            // The written form must equal the candidate exactly, and the first hit that fits
            // supplies the reading.
            if (hit.jp == candidate && (!preferredReading || hit.kana == *preferredReading)) {
                reading = hit.kana;
                break;
            }
        }
        if (!reading || text::trimmed(*reading).isEmpty())
            continue;
        try {
            QCoro::Task<LookupResult> call = m_api.lookup(*reading, true, token);
            LookupResult answer = co_await std::move(call);
            if (answer.hit) {
                // A reading can be shared by several words, so the answer counts only if it
                // contains the candidate's spelling with that reading.
                if (std::optional<LookupHit> match = answer.hit->matchingSpelling(candidate, reading, true))
                    co_return LookupResult{query, std::move(match)};
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (!APIFallbackPolicy::mayTryAlternative(failure))
                throw;
            lastError = failure;
        }
    }
    if (lastError)
        std::rethrow_exception(lastError);
    co_return LookupResult{query, std::nullopt};
}

QCoro::Task<QList<LookupHit>> KorvanelModel::lookupDefinitions(QStringList queries, CancelToken token)
{
    // kept holds the distinct trimmed queries in the order given, and words the distinct
    // candidates of them all, so a form shared by two queries is sent once.
    QStringList kept;
    QMap<QString, QStringList> candidatesOf;
    QStringList words;
    QSet<QString> wordSet;
    for (const QString& raw : queries) {
        const QString query = text::trimmed(raw);
        if (query.isEmpty() || candidatesOf.contains(query))
            continue;
        kept.append(query);
        const QStringList candidates = SearchQueryNormalizer::batchLookupCandidates(query);
        candidatesOf.insert(query, candidates);
        for (const QString& candidate : candidates) {
            if (!wordSet.contains(candidate)) {
                wordSet.insert(candidate);
                words.append(candidate);
            }
        }
    }
    if (kept.isEmpty())
        co_return QList<LookupHit>();

    // answered also records words whose entry came back without a hit. That separates "the service
    // knows no such word" from "the batch failed or left the word out".
    QSet<QString> answered;
    QMap<QString, std::optional<LookupHit>> batchHits;
    const QList<QList<QString>> batches = LookupBatchLimits::batches(words);
    for (const QList<QString>& batch : batches) {
        token.throwIfCancelled();
        try {
            QCoro::Task<LookupBatchResponse> call = m_api.lookupBatch(batch, true, token);
            const LookupBatchResponse response = co_await std::move(call);
            for (auto entry = response.hits.cbegin(); entry != response.hits.cend(); ++entry) {
                answered.insert(entry.key());
                batchHits.insert(entry.key(), entry.value());
            }
        } catch (...) {
            // A tolerated failure leaves this batch's words out of answered, which sends their
            // queries to the single lookup below unless another candidate has a hit.
            if (!APIFallbackPolicy::mayTryAlternative(std::current_exception()))
                throw;
        }
    }

    QMap<QString, QList<LookupHit>> hitsOf;
    for (const QString& query : kept) {
        QList<LookupHit> taken;
        for (const QString& candidate : candidatesOf.value(query)) {
            const auto found = batchHits.constFind(candidate);
            if (found == batchHits.cend() || !found.value())
                continue;
            const LookupHit& hit = *found.value();
            // If no spelling matches, the hit is kept as it came.
            taken.append(hit.matchingSpelling(candidate, std::nullopt, true).value_or(hit));
        }
        if (!taken.isEmpty())
            hitsOf.insert(query, std::move(taken));
    }

    // Suppose a query has candidates A and B. If A has a hit, the query is done even when B went
    // unanswered. If both came back empty, that is final. If A came back empty and B was in a
    // failed batch, the query is looked up singly.
    for (const QString& query : kept) {
        if (hitsOf.contains(query))
            continue;
        const QStringList candidates = candidatesOf.value(query);
        if (candidates.isEmpty())
            continue;
        bool allAnswered = true;
        for (const QString& candidate : candidates) {
            if (!answered.contains(candidate)) {
                allAnswered = false;
                break;
            }
        }
        if (allAnswered)
            continue;
        token.throwIfCancelled();
        try {
            QCoro::Task<LookupResult> single = lookupDefinition(query, std::nullopt, token);
            const LookupResult result = co_await std::move(single);
            if (result.hit)
                hitsOf.insert(query, {*result.hit});
        } catch (...) {
            // A tolerated failure here just leaves the query without a hit, so the other queries
            // still return theirs.
            if (!APIFallbackPolicy::mayTryAlternative(std::current_exception()))
                throw;
        }
    }

    // Hits follow the order of the queries, not of the answers. Two queries that lead to the same
    // entry yield it once, at the place of the first.
    QList<LookupHit> result;
    QSet<QString> seen;
    for (const QString& query : kept) {
        for (const LookupHit& hit : hitsOf.value(query)) {
            const QString key = hit.id();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            result.append(hit);
        }
    }
    co_return result;
}

} // namespace korvanel
