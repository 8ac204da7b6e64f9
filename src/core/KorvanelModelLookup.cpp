/*
 * Turns one piece of text into ordered dictionary hits and then grammar points, by one of three
 * search routes. performLookup does the work: it takes a new generation for the states it fills,
 * starts the grammar lookup beside the dictionary search, publishes the hits and adds the grammar
 * points last. The other coroutines that take a word or a hit build a CapturedText and choose the
 * route through their arguments. Opening a hit saves the dictionary list first, and
 * returnToDictionaryResults puts it back.
 */
#include "core/KorvanelModel.h"

#include "base/UnicodeText.h"
#include "client/APIRequestPolicy.h"
#include "core/ChildTasks.h"
#include "core/ErrorText.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/KorvanelLocalization.h"

// The lookup engine: a captured text becomes the published results of the
// main lookup state, the mining panel's state or both, with stale results
// dropped by one generation per state. A lookup never cancels an older one.

namespace korvanel {

namespace {

// The engine's query is capped at this many user-perceived characters.
constexpr qsizetype queryLength = 64;

// Two hits count as the same card when both the written form and the kana match. The NUL between
// them keeps pairs such as "ab" + "c" and "a" + "bc" from giving the same key.
QString mergeKey(const LookupHit& hit)
{
    return hit.jp + QChar(u'\0') + hit.kana;
}

QString localized(const char16_t* russian)
{
    return KorvanelLocalization::text(QString::fromUtf16(russian));
}

} // namespace

// Ranges are half-open: start 2 and end 5 give the three code units at 2, 3 and 4. A text without
// token ranges is searched whole, so the list holds at least one entry.
QStringList KorvanelModel::ocrQueryTokens(const QString& text)
{
    QStringList words;
    for (const TextRange& range : SearchQueryNormalizer::ocrTokenRanges(text))
        words.append(text.mid(range.start, range.end - range.start));
    if (words.isEmpty())
        words.append(text);
    return words;
}

QCoro::Task<void> KorvanelModel::performLookup(CapturedText captured, LookupDestination destination,
                                               std::optional<QString> preferredReading, std::optional<QStringList> ocrQueries,
                                               bool allDictionaryMatches, CancelToken token)
{
    const bool fillsMain = destination != LookupDestination::mining;
    const bool fillsMining = destination != LookupDestination::main;
    const QString normalized = captured.normalized();
    const QString searching = localized(u"Ищу") + u' ' + normalized + u'…';

    setClipboardMiningError(std::nullopt);
    quint64 mainToken = 0;
    quint64 miningToken = 0;
    if (fillsMain) {
        setLookupExactQueries({});
        // Taking the next number makes older lookups stale: if the count goes from 4 to 5, a
        // lookup that holds 4 stops writing to this state. The panel counts separately, so a
        // lookup can be stale for one state and current for the other.
        mainToken = ++m_lookupGeneration;
        setCapturedText(captured);
        setLookupResult(std::nullopt);
        setLookupResults({});
        setDictionaryResults({});
        setStatus(searching);
    }
    if (fillsMining) {
        setMiningExactQueries({});
        miningToken = ++m_miningLookupGeneration;
        setMiningCapturedText(captured);
        setMiningLookupResult(std::nullopt);
        setMiningLookupResults({});
        setMiningStatus(searching);
    }
    const auto mainCurrent = [&] { return fillsMain && m_lookupGeneration == mainToken; };
    const auto miningCurrent = [&] { return fillsMining && m_miningLookupGeneration == miningToken; };
    const auto setExactQueries = [&](const QStringList& queries) {
        if (mainCurrent())
            setLookupExactQueries(queries);
        if (miningCurrent())
            setMiningExactQueries(queries);
    };

    const QString query = text::graphemePrefix(normalized, queryLength);
    CancelSource children(token);
    // A QCoro task starts when it is called, so the grammar request runs while the dictionary is
    // searched and is awaited only at the end.
    QCoro::Task<std::optional<GrammarLookupResponse>> grammar = grammarLookup(query, 3, children.token());
    std::optional<QCoro::Task<QList<LookupHit>>> japaneseLookup;
    setExactQueries({query});

    enum class Path { dictionary, screenOCR, definition };
    Path path = Path::dictionary;
    // Order matters: a request for all matches wins over the source, and a screen capture wins
    // over a preferred reading. lookupWord passes true and gets the dictionary route;
    // lookupDictionaryHit passes false with the hit's kana and gets the definition route.
    if (allDictionaryMatches)
        path = Path::dictionary;
    else if (captured.source == CapturedText::Source::screenOCR)
        path = Path::screenOCR;
    else if (preferredReading)
        path = Path::definition;

    QList<LookupHit> list;
    std::exception_ptr failure;
    QList<LookupHit> buffer;
    try {
        if (path == Path::dictionary) {
            const DictionarySearchResolver::CardsCallback keepCards = [&buffer](const QList<LookupHit>& cards) {
                buffer = cards;
            };
            QCoro::Task<DictResponse> search = searchDictionary(query, {}, keepCards, token);
            co_await std::move(search);
            // Exact matches move to the front while both groups keep their mining priority. With B
            // and D exact, A B C D becomes B D A C.
            const SearchQueryNormalizer::ExactMatch exact = SearchQueryNormalizer::exactMatchPredicate(query);
            QList<LookupHit> others;
            for (const LookupHit& hit : prioritizedForMining(buffer)) {
                if (exact({hit.jp, hit.kana}))
                    list.append(hit);
                else
                    others.append(hit);
            }
            list.append(others);
        } else if (path == Path::definition) {
            QCoro::Task<LookupResult> definition = lookupDefinition(query, preferredReading, token);
            const LookupResult result = co_await std::move(definition);
            if (result.hit)
                list.append(*result.hit);
        } else {
            QStringList words;
            {
                const QStringList given = ocrQueries ? *ocrQueries : ocrQueryTokens(normalized);
                QSet<QString> seen;
                for (const QString& word : given) {
                    if (!seen.contains(word)) {
                        seen.insert(word);
                        words.append(word);
                    }
                }
            }
            setExactQueries(words);
            QStringList japanese;
            QStringList others;
            for (const QString& word : words) {
                if (SearchQueryNormalizer::containsJapaneseScript(word))
                    japanese.append(word);
                else
                    others.append(word);
            }
            // The Japanese words go out as one batch that runs beside the loop below. The optional
            // keeps the task within reach of the exit path if the loop throws before it is
            // awaited.
            japaneseLookup.emplace(lookupDefinitions(japanese, children.token()));

            std::exception_ptr errorSlot;
            for (const QString& word : others) {
                // Taken once per word, so a callback that fires again rebuilds from the same base.
                // With A here, cards B and then B, C give A, B and then A, B, C.
                const QList<LookupHit> earlier = buffer;
                const DictionarySearchResolver::CardsCallback merge = [&, earlier](const QList<LookupHit>& cards) {
                    if (!mainCurrent() && !miningCurrent())
                        return;
                    QSet<QString> keys;
                    for (const LookupHit& hit : earlier)
                        keys.insert(mergeKey(hit));
                    QList<LookupHit> merged = earlier;
                    for (const LookupHit& card : cards) {
                        const QString key = mergeKey(card);
                        if (keys.contains(key))
                            continue;
                        keys.insert(key);
                        merged.append(card);
                    }
                    buffer = merged;
                    cacheFrequency(buffer);
                    const LookupResult result{query, buffer.isEmpty() ? std::nullopt : std::optional(buffer.first())};
                    if (mainCurrent()) {
                        setLookupResults(buffer);
                        setLookupResult(result);
                    }
                    if (miningCurrent()) {
                        setMiningLookupResults(buffer);
                        setMiningLookupResult(result);
                    }
                };
                std::exception_ptr searchFailure;
                try {
                    QCoro::Task<DictResponse> search = searchDictionary(word, {}, merge, token);
                    co_await std::move(search);
                    continue;
                } catch (...) {
                    searchFailure = std::current_exception();
                }
                // Cancellation ends the whole route at once. Another failure is kept, and the
                // policy decides whether the remaining words are still tried.
                if (isCancellation(searchFailure))
                    std::rethrow_exception(searchFailure);
                errorSlot = searchFailure; // a later success does not clear it
                if (!APIFallbackPolicy::mayTryAlternative(searchFailure))
                    break;
            }

            // The optional is emptied before the await, so if the task throws, the exit path does
            // not await it a second time.
            QCoro::Task<QList<LookupHit>> japaneseTask = std::move(*japaneseLookup);
            japaneseLookup.reset();
            const QList<LookupHit> japaneseHits = co_await std::move(japaneseTask);
            QSet<QString> keys;
            // Japanese hits come first, and for a duplicate key the first copy is the one kept.
            for (const LookupHit& hit : japaneseHits + buffer) {
                const QString key = mergeKey(hit);
                if (keys.contains(key))
                    continue;
                keys.insert(key);
                list.append(hit);
            }
            // One failed word does not hide what the others found: the stored error surfaces only
            // when there is no hit at all.
            if (list.isEmpty() && errorSlot)
                std::rethrow_exception(errorSlot);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // The awaits stand here because C++ does not allow co_await inside a catch block. The children
    // are told to stop and then awaited, so none is left running when the coroutine ends. If just
    // one state is stale, the lookup goes on for the other.
    if (failure || token.isCancelled() || (!mainCurrent() && !miningCurrent())) {
        children.cancel();
        if (japaneseLookup) {
            QCoro::Task<QList<LookupHit>> japaneseTask = std::move(*japaneseLookup);
            japaneseLookup.reset();
            co_await drained(std::move(japaneseTask));
        }
        co_await drained(std::move(grammar));
        // A cancellation shows nothing: the states keep the searching text.
        if (failure && !isCancellation(failure) && !token.isCancelled()) {
            const QString message = errorText(failure);
            if (mainCurrent())
                setStatus(message);
            if (miningCurrent())
                setMiningStatus(message);
        }
        co_return;
    }

    cacheFrequency(list);
    const QStringList exactQueries = fillsMining ? m_miningExactQueries : m_lookupExactQueries;
    QList<LookupHit> ordered;
    for (const SearchResultSection<LookupHit>& section :
         searchResultSections(list, query, SearchFrequencyFilter::all, exactQueries))
        ordered.append(section.items);
    const LookupResult result{query, ordered.isEmpty() ? std::nullopt : std::optional(ordered.first())};
    const QString status = ordered.isEmpty() ? localized(u"В словаре ничего не найдено.") : localized(u"Результат готов.");
    if (mainCurrent()) {
        setLookupResult(result);
        setLookupResults(ordered);
        setGrammarResults({});
        setStatus(status);
    }
    if (miningCurrent()) {
        setMiningLookupResult(result);
        setMiningLookupResults(ordered);
        setMiningGrammarResults({});
        setMiningStatus(status);
    }

    // The generations are checked again because a newer lookup may have started during this wait.
    // An absent answer publishes an empty list.
    const std::optional<GrammarLookupResponse> points = co_await std::move(grammar);
    const QList<GrammarPoint> grammarPoints = points ? points->points : QList<GrammarPoint>();
    if (mainCurrent())
        setGrammarResults(grammarPoints);
    if (miningCurrent())
        setMiningGrammarResults(grammarPoints);
}

// A blank word returns before anything is touched, so the current results stay.
QCoro::Task<void> KorvanelModel::lookupWord(QString word, CancelToken token)
{
    const QString trimmedWord = text::trimmed(word);
    if (trimmedWord.isEmpty())
        co_return;
    setLookupResult(std::nullopt);
    CapturedText captured{trimmedWord, CapturedText::Source::manual, localized(u"Видео")};
    QCoro::Task<void> lookup =
        performLookup(std::move(captured), LookupDestination::main, std::nullopt, std::nullopt, true, token);
    co_await std::move(lookup);
}

// The save must come before performLookup, which empties the dictionary results and replaces the
// grammar points. The kana goes along as the preferred reading, which selects the definition
// route.
QCoro::Task<void> KorvanelModel::lookupDictionaryHit(DictionaryHit hit, CancelToken token)
{
    m_account.savedDictionaryResults = m_account.dictionaryResults;
    m_account.savedGrammarResults = m_account.grammarResults;
    setCanReturnToDictionaryResults(!m_account.savedDictionaryResults.isEmpty());
    setDictionaryResults({});
    CapturedText captured{hit.jp, CapturedText::Source::manual, std::nullopt};
    QCoro::Task<void> lookup = performLookup(std::move(captured), LookupDestination::main, hit.kana, std::nullopt, false, token);
    co_await std::move(lookup);
    // When the opened hit leaves no grammar points, those of the list it came from are shown
    // again.
    if (m_account.grammarResults.isEmpty() && !m_account.savedGrammarResults.isEmpty())
        setGrammarResults(m_account.savedGrammarResults);
}

void KorvanelModel::returnToDictionaryResults()
{
    if (!m_account.canReturnToDictionaryResults)
        return;
    // A lookup still under way is not cancelled; the new number makes it stale, so it cannot write
    // its hits over the restored list.
    ++m_lookupGeneration;
    setLookupResult(std::nullopt);
    setLookupResults({});
    setDictionaryResults(m_account.savedDictionaryResults);
    setGrammarResults(m_account.savedGrammarResults);
    setCapturedText(std::nullopt);
    setCanReturnToDictionaryResults(false);
    setStatus(localized(u"Найдено") + u' ' + QString::number(m_account.dictionaryResults.size()));
}

} // namespace korvanel
