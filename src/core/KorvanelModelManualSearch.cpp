/*
 * Waits for typing to pause, then publishes partial hits, final hits and grammar points in turn.
 * scheduleManualSearch replaces the waiting run, runManualSearch holds the delay and lookupManual
 * does the search. The revision tells whether a run still owns the task slot, while the lookup
 * generation tells whether its results may still be shown.
 */
#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/UnicodeText.h"
#include "core/ChildTasks.h"
#include "core/ErrorText.h"
#include "model/KorvanelLocalization.h"

#include <chrono>

// The dictionary screen's search: the debounce that turns typing into
// searches, and the search itself, a dictionary search and a grammar-point
// lookup in parallel with results published as they arrive.

namespace korvanel {

namespace {

// Each changed query starts the wait anew: changes at 0, 200 and 300 ms lead to one search at
// about 650 ms.
constexpr std::chrono::milliseconds debounce{350};

} // namespace

void KorvanelModel::scheduleManualSearch()
{
    const QString query = text::trimmed(m_manualQuery);
    // With nothing scheduled yet, an empty query counts as unchanged. Trimming makes "neko" and
    // "neko " equal, so an added space does not restart the search.
    if (m_account.scheduledManualQuery ? *m_account.scheduledManualQuery == query : query.isEmpty())
        return;
    m_account.scheduledManualQuery = query;
    // Raised before the cancel, so the old run finds itself outdated when it wakes and does not
    // release the slot that now belongs to the new run.
    const quint64 revision = ++m_manualSearchRevision;
    m_manualSearchTask.cancel();
    clearLookup();
    if (query.isEmpty())
        return;
    m_manualSearchTask.start([this, revision](CancelToken token) { return runManualSearch(revision, token); });
}

QCoro::Task<void> KorvanelModel::runManualSearch(quint64 revision, CancelToken token)
{
    try {
        co_await m_clock.sleep(debounce, token);
    } catch (const CancelledError&) {
        if (m_manualSearchRevision == revision)
            m_manualSearchTask.release();
        co_return;
    }
    if (token.isCancelled() || m_manualSearchRevision != revision) {
        if (m_manualSearchRevision == revision)
            m_manualSearchTask.release();
        co_return;
    }
    QCoro::Task<void> search = lookupManual(token);
    co_await std::move(search);
    if (m_manualSearchRevision == revision)
        m_manualSearchTask.release();
}

QCoro::Task<void> KorvanelModel::lookupManual(CancelToken token)
{
    const QString query = text::trimmed(m_manualQuery);
    if (query.isEmpty()) {
        setStatus(KorvanelLocalization::text(QStringLiteral("Введите японское слово или фразу.")));
        co_return;
    }
    // performLookup draws from the same counter for the main state, so whichever of the two starts
    // later makes the other's results stale.
    const quint64 generation = ++m_lookupGeneration;
    // Serves partial and final answers alike, so a late partial answer of an outdated search is
    // dropped.
    const auto publish = [this, generation, token](const DictResponse& response) {
        if (generation != m_lookupGeneration || token.isCancelled())
            return;
        cacheFrequency(response.hits);
        setDictionaryResults(response.hits);
        setDictionaryResultQuery(response.query);
        setLookupResult(std::nullopt);
        setLookupResults({});
        setCapturedText(std::nullopt);
        setStatus(response.hits.isEmpty()
                      ? KorvanelLocalization::text(QStringLiteral("В словаре ничего не найдено."))
                      : KorvanelLocalization::text(QStringLiteral("Найдено")) + u' ' + QString::number(response.hits.size()));
    };

    CancelSource children(token);
    const DictionarySearchResolver::PartialResultsCallback onPartial = publish;
    QCoro::Task<DictResponse> search = searchDictionary(query, onPartial, {}, children.token());
    QCoro::Task<std::optional<GrammarLookupResponse>> grammar = grammarLookup(query, 3, children.token());

    std::optional<DictResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await std::move(search);
    } catch (...) {
        failure = std::current_exception();
    }
    // The grammar task is stopped and awaited on this path too; an outdated search ends without a
    // message.
    if (failure || generation != m_lookupGeneration) {
        children.cancel();
        co_await drained(std::move(grammar));
        if (failure && generation == m_lookupGeneration && !token.isCancelled() && !isCancellation(failure))
            setStatus(errorText(failure));
        co_return;
    }

    publish(*response);
    QStringList words;
    for (const DictionaryHit& hit : response->hits) {
        words.append(hit.jp);
        words.append(hit.kana);
    }
    loadFrequencyInfoInBackground(words);

    const std::optional<GrammarLookupResponse> points = co_await std::move(grammar);
    if (generation == m_lookupGeneration)
        setGrammarResults(points ? points->points : QList<GrammarPoint>());
}

} // namespace korvanel
