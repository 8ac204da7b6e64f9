/*
 * Runs dictionary searches and grammar lookups against the service. searchDictionary gives the
 * resolver wrapped calls and callbacks that compare the account generation noted at its start with
 * the current one, so a search that outlives its account throws CancelledError and reports nothing
 * more. grammarLookup watches only its token and tries its candidates in turn until one has
 * points.
 */
#include "core/KorvanelModel.h"

#include "client/APIRequestPolicy.h"
#include "lookup/SearchQueryNormalizer.h"

// The two roads by which the model's dictionary and grammar-point searches
// reach the service: the resolver over stale-guarded service calls, and the
// grammar-point lookup with its keyboard-layout repair.

namespace korvanel {

QCoro::Task<DictResponse> KorvanelModel::guardedDictionary(quint64 generation, QString candidate, CancelToken token)
{
    // Checked before sending: the resolver may make several calls, and those after an account
    // change must not go out under the new account.
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    co_return co_await m_api.dictionary(std::move(candidate), std::move(token));
}

QCoro::Task<LookupBatchResponse> KorvanelModel::guardedLookupBatch(quint64 generation, QList<QString> words, CancelToken token)
{
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    co_return co_await m_api.lookupBatch(std::move(words), true, std::move(token));
}

QCoro::Task<DictResponse> KorvanelModel::searchDictionary(QString query,
                                                          DictionarySearchResolver::PartialResultsCallback onPartialResults,
                                                          DictionarySearchResolver::CardsCallback onCards, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    const DictionarySearchResolver::DictionaryFunction dictionary = [this, generation](QString candidate,
                                                                                       CancelToken childToken) {
        return guardedDictionary(generation, std::move(candidate), std::move(childToken));
    };
    const DictionarySearchResolver::LookupBatchFunction lookupBatch = [this, generation](QList<QString> words,
                                                                                         CancelToken childToken) {
        return guardedLookupBatch(generation, std::move(words), std::move(childToken));
    };
    const DictionarySearchResolver::PartialResultsCallback partial = [this, generation, onPartialResults,
                                                                      token](const DictResponse& response) {
        // The caller's callback may be empty, which is tested here, so the resolver is always
        // given a callable one.
        if (generation == m_accountGeneration && onPartialResults && !token.isCancelled())
            onPartialResults(response);
    };
    // Stays empty when the caller wants no cards, so the resolver receives an empty callback and
    // not a wrapper around nothing.
    DictionarySearchResolver::CardsCallback cards;
    if (onCards) {
        cards = [this, generation, onCards, token](const QList<LookupHit>& list) {
            if (generation == m_accountGeneration && !token.isCancelled())
                onCards(list);
        };
    }
    QCoro::Task<DictResponse> search = DictionarySearchResolver::search(query, dictionary, lookupBatch, partial, cards, token);
    DictResponse response = co_await std::move(search);
    // The account can change after the last guarded call was sent, so the final result is checked
    // once more before it is returned.
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    co_return response;
}

QCoro::Task<std::optional<GrammarLookupResponse>> KorvanelModel::grammarLookup(QString query, int limit, CancelToken token)
{
    QStringList candidates;
    // The Latin-layout reading goes first and the text as typed second; when both are equal it is
    // sent only once.
    if (const std::optional<QString> latin = SearchQueryNormalizer::latinKeyboardLayoutCandidate(query)) {
        candidates.append(*latin);
        if (*latin != query)
            candidates.append(query);
    } else {
        candidates.append(query);
    }
    // Remembers a valid reply without points, so that the caller can tell "nothing found" from
    // nullopt, which means no usable answer.
    std::optional<GrammarLookupResponse> empty;
    for (const QString& candidate : candidates) {
        if (token.isCancelled())
            co_return std::nullopt;
        std::exception_ptr failure;
        try {
            const KorvanelAPIClient::QueryItems items{{QStringLiteral("q"), candidate},
                                                      {QStringLiteral("limit"), QString::number(limit)}};
            const QByteArray bytes = co_await m_api.request(QStringLiteral("/api/v1/grammar/lookup"), QStringLiteral("GET"),
                                                            items, std::nullopt, token);
            GrammarLookupResponse response = KorvanelAPIClient::decode<GrammarLookupResponse>(bytes);
            if (!response.points.isEmpty())
                co_return response;
            empty = std::move(response);
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        // An error the policy accepts moves on to the next candidate. Any other ends the lookup
        // with nullopt, even if an earlier candidate had a valid empty reply.
        if (!APIFallbackPolicy::mayTryAlternative(failure))
            co_return std::nullopt;
    }
    // Reached when no candidate had points: the last empty reply, or nullopt if each one failed.
    co_return empty;
}

} // namespace korvanel
