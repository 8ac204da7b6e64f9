/*
 * Runs the child calls of a query in one task group and feeds their replies, in whatever order
 * they arrive, through a single loop. The loop files each reply in a SearchState under its
 * candidate's position, may start the next candidate, and then rebuilds the whole merge from that
 * state, so the order of the received hits depends on candidate positions and not on arrival
 * times. Failures travel as values inside a Response until the loop decides whether they stop
 * further searches, cancel the query or are reported at the end. Cards are derived from each
 * non-empty merge together with the batched lookup's groups.
 */
#include "lookup/DictionarySearchResolver.h"

#include "base/Errors.h"
#include "base/TaskGroup.h"
#include "client/APIRequestPolicy.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/DictionaryTextCleaner.h"
#include "model/LookupBatchLimits.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <exception>
#include <optional>

namespace korvanel::DictionarySearchResolver {
namespace {

// The outcome of one child: a candidate's dictionary search or the batched lookup.
struct Response {
    enum class Kind { dictionary, lookup };
    Kind kind = Kind::dictionary;
    int index = 0;
    std::optional<DictResponse> dictionary;
    std::optional<LookupBatchResponse> lookup;
    std::exception_ptr error;
};

// Turns an exception into data, so one failed search does not end the loop in `search`. The
// function object is taken by value and stays in this coroutine's frame until the awaited call
// ends; if it is a coroutine lambda, its captures must live that long.
QCoro::Task<Response> searchCandidate(DictionaryFunction dictionary, QString candidate, int index, CancelToken token)
{
    Response response;
    response.kind = Response::Kind::dictionary;
    response.index = index;
    try {
        QCoro::Task<DictResponse> call = dictionary(std::move(candidate), std::move(token));
        response.dictionary = co_await std::move(call);
    } catch (...) {
        response.error = std::current_exception();
    }
    co_return response;
}

QCoro::Task<Response> lookUpBatch(LookupBatchFunction lookupBatch, QList<QString> words, CancelToken token)
{
    Response response;
    response.kind = Response::Kind::lookup;
    try {
        QCoro::Task<LookupBatchResponse> call = lookupBatch(std::move(words), std::move(token));
        response.lookup = co_await std::move(call);
    } catch (...) {
        response.error = std::current_exception();
    }
    co_return response;
}

// Rethrows the error to learn its type. `error` must not be null, because rethrowing a null
// exception_ptr is undefined; the caller tests that first.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The U+0000 between the parts keeps different splits apart: "ab" with "c" and "a" with "bc" would
// otherwise share one key.
QString wordKey(const QString& jp, const QString& kana)
{
    return jp + QChar(u'\0') + kana;
}

// What one search has received so far.
struct SearchState {
    QString query;
    QStringList candidates;
    // Keyed by candidate position; a position without a reply reads as an empty list in `merged`.
    QMap<int, QList<DictionaryHit>> dictionaryHits;
    // Keyed by looked-up form. An empty value and a missing key both mean no hit, and `lookupHit`
    // returns nullopt for either.
    QMap<QString, std::optional<LookupHit>> lookupHits;
    // Sorted by key, so `first()` is the error of the earliest candidate. The batched lookup's
    // error is stored one past the last candidate and therefore comes after all of theirs.
    QMap<int, std::exception_ptr> errors;

    std::optional<LookupHit> lookupHit(const QString& candidate) const
    {
        const auto found = lookupHits.constFind(candidate);
        return found == lookupHits.cend() ? std::nullopt : *found;
    }

    // Works on copies and leaves the state untouched, so it can run again after each reply.
    DictResponse merged() const
    {
        QList<DictionaryHit> hits;
        QSet<QString> taken;
        for (int i = 0; i < candidates.size(); ++i) {
            const std::optional<LookupHit> lookup = lookupHit(candidates[i]);
            QList<DictionaryHit> candidateHits = dictionaryHits.value(i);
            if (lookup) {
                for (const LookupGroup& group : lookup->headwordGroups()) {
                    for (const LookupSense& sense : group.senses) {
                        DictionaryHit derived;
                        derived.jp = group.jp;
                        derived.kana = group.kana;
                        derived.ru = DictionaryTextCleaner::clean(sense.ru, DictionaryTextCleaner::noLimit);
                        derived.pos = sense.pos;
                        derived.tags = sense.tags;
                        derived.frequency = group.frequency;
                        derived.freq = group.freq;
                        derived.frequencyRank = group.frequencyRank;
                        derived.isCommon = group.isCommon;
                        // The lookup's own rank belongs to its main word. Groups for another
                        // spelling or reading keep the rank they carry.
                        derived.jitenRank =
                            (lookup->jp == group.jp && lookup->kana == group.kana) ? lookup->jitenRank : group.jitenRank;
                        candidateHits.append(std::move(derived));
                    }
                }
            }
            // Senses from the lookup were appended behind the candidate's dictionary hits, so when
            // both have the same id the dictionary hit is kept. `taken` spans all candidates: an
            // id seen under candidate 0 is dropped under candidate 1.
            for (DictionaryHit& hit : candidateHits) {
                const QString identity = hit.id();
                if (taken.contains(identity))
                    continue;
                taken.insert(identity);
                if (lookup && lookup->jp == hit.jp && lookup->kana == hit.kana)
                    hit.jitenRank = lookup->jitenRank;
                hits.append(std::move(hit));
            }
        }
        // The split into two lists keeps the order within each part. Translations are not
        // compared, just jp and kana. A blank query has no exact matches, so the order then stays
        // as it was.
        const SearchQueryNormalizer::ExactMatch exact = SearchQueryNormalizer::exactMatchPredicate(query);
        QList<DictionaryHit> exactHits;
        QList<DictionaryHit> others;
        for (DictionaryHit& hit : hits) {
            if (exact({hit.jp, hit.kana}))
                exactHits.append(std::move(hit));
            else
                others.append(std::move(hit));
        }
        exactHits.append(std::move(others));
        return DictResponse{query, std::move(exactHits)};
    }

    // The same group can occur under two candidates; `ocrCards` removes such repeats by id.
    QList<LookupGroup> detailedGroups() const
    {
        QList<LookupGroup> groups;
        for (const QString& candidate : candidates) {
            if (const std::optional<LookupHit> lookup = lookupHit(candidate))
                groups.append(lookup->headwordGroups());
        }
        return groups;
    }
};

} // namespace

// A query such as "123" yields no kana and holds no Japanese script, so the result is empty and
// `search` sends no batched lookup.
QList<QString> batchForms(const QString& query)
{
    QList<QString> forms;
    for (const QString& form : SearchQueryNormalizer::batchLookupCandidates(query)) {
        if (SearchQueryNormalizer::containsJapaneseScript(form))
            forms.append(form);
    }
    const QList<QList<QString>> batches = LookupBatchLimits::batches(forms);
    return batches.isEmpty() ? QList<QString>() : batches.first();
}

QCoro::Task<DictResponse> search(QString query, DictionaryFunction dictionary, LookupBatchFunction lookupBatch,
                                 PartialResultsCallback onPartialResults, CardsCallback onCards, CancelToken token)
{
    SearchState state;
    state.query = query;
    state.candidates = SearchQueryNormalizer::lookupCandidates(query);
    const QList<QString> batch = batchForms(query);
    const int candidateCount = int(state.candidates.size());
    // Position of the first candidate not yet started. With 13 candidates, 0 to 2 start now and
    // this is 3; with two candidates it is 2, and `startNext` has nothing to do.
    int nextIndex = std::min(maximumSearchesInFlight, candidateCount);
    bool stopped = false;

    TaskGroup<Response> group(token);
    for (int i = 0; i < nextIndex; ++i)
        group.spawn(searchCandidate(dictionary, state.candidates[i], i, group.token()));
    if (!batch.isEmpty())
        group.spawn(lookUpBatch(lookupBatch, batch, group.token()));

    // Called at most once per finished dictionary search, so a new search takes the place of an
    // ended one and the limit holds. The batched lookup takes no such place, which is why its
    // reply starts nothing.
    const auto startNext = [&] {
        if (nextIndex < candidateCount) {
            group.spawn(searchCandidate(dictionary, state.candidates[nextIndex], nextIndex, group.token()));
            ++nextIndex;
        }
    };

    bool cancelled = false;
    while (true) {
        std::optional<Response> answer = co_await group.next();
        if (!answer)
            break;
        // Tested before the reply is used, so a reply that arrives after the token fired reaches
        // neither the state nor the callbacks.
        if (token.isCancelled()) {
            cancelled = true;
            break;
        }
        // A child that reports cancellation ends the whole query, even when `token` itself has not
        // fired.
        if (answer->error && isCancellation(answer->error)) {
            cancelled = true;
            break;
        }
        if (answer->kind == Response::Kind::dictionary) {
            if (answer->dictionary) {
                QList<DictionaryHit> kept;
                for (DictionaryHit& hit : answer->dictionary->hits) {
                    // A hit is kept when its text contains any of the query's candidates, not
                    // necessarily the one this search asked for.
                    if (SearchQueryNormalizer::matches({hit.jp, hit.kana, hit.ru}, state.candidates))
                        kept.append(std::move(hit));
                }
                state.dictionaryHits.insert(answer->index, std::move(kept));
                if (!stopped)
                    startNext();
            } else {
                state.errors.insert(answer->index, answer->error);
                // Once set, `stopped` stays set, but searches in flight still finish and are
                // merged. With six candidates, if 0 fails with an error that allows an
                // alternative, 3 starts; if 1 then fails with another kind, 2 and 3 are still
                // awaited while 4 and 5 are not started.
                if (APIFallbackPolicy::mayTryAlternative(answer->error) && !stopped)
                    startNext();
                else
                    stopped = true;
            }
        } else if (answer->lookup) {
            state.lookupHits = std::move(answer->lookup->hits);
        } else {
            state.errors.insert(candidateCount, answer->error);
            if (!APIFallbackPolicy::mayTryAlternative(answer->error))
                stopped = true;
        }

        // Failed replies come through here too, so a callback can receive an unchanged merge
        // again.
        const DictResponse merged = state.merged();
        if (merged.hits.isEmpty())
            continue;
        if (onPartialResults)
            onPartialResults(merged);
        if (onCards)
            onCards(ocrCards(merged.hits, state.detailedGroups()));
    }

    // The second test catches a token that fired after the last reply was checked, for example
    // inside a callback. The children are drained before the throw, so none is still running when
    // this coroutine's locals go away.
    if (cancelled || token.isCancelled()) {
        co_await group.cancelAndDrain();
        throw CancelledError();
    }
    // Errors are dropped as soon as anything was found. Without hits, errors at positions 1 and 13
    // rethrow the one at 1; without hits or errors the result is simply empty.
    DictResponse merged = state.merged();
    if (merged.hits.isEmpty() && !state.errors.isEmpty())
        std::rethrow_exception(state.errors.first());
    co_return merged;
}

QList<LookupHit> ocrCards(const QList<DictionaryHit>& hits, const QList<LookupGroup>& detailedGroups)
{
    // Both indexes hold pointers into the arguments, which stay unchanged for the whole call.
    QHash<QString, QList<const DictionaryHit*>> hitsByWord;
    for (const DictionaryHit& hit : hits)
        hitsByWord[wordKey(hit.jp, hit.kana)].append(&hit);
    QHash<QString, QList<const LookupGroup*>> groupsByWord;
    for (const LookupGroup& group : detailedGroups)
        groupsByWord[wordKey(group.jp, group.kana)].append(&group);

    QList<LookupHit> cards;
    QSet<QString> seenWords;
    // The first hit of a word fixes the card's place and its rank; later hits of that word can add
    // senses but no card.
    for (const DictionaryHit& hit : hits) {
        const QString word = wordKey(hit.jp, hit.kana);
        if (seenWords.contains(word))
            continue;
        seenWords.insert(word);

        LookupHit card;
        card.jp = hit.jp;
        card.kana = hit.kana;
        card.jitenRank = hit.jitenRank;

        QList<LookupGroup> groups;
        QSet<QString> groupIDs;
        for (const LookupGroup* group : groupsByWord.value(word)) {
            const QString id = group->id();
            if (groupIDs.contains(id))
                continue;
            groupIDs.insert(id);
            groups.append(*group);
        }
        if (!groups.isEmpty()) {
            card.ru = groups.first().senses.isEmpty() ? hit.ru : groups.first().senses.first().ru;
            // The count must be read before the next line moves the list away.
            card.headGroups = groups.size();
            card.groups = std::move(groups);
        } else {
            LookupGroup group;
            group.jp = hit.jp;
            group.kana = hit.kana;
            group.pos = hit.pos;
            group.tags = hit.tags;
            group.frequency = hit.frequency;
            group.freq = hit.freq;
            group.frequencyRank = hit.frequencyRank;
            group.isCommon = hit.isCommon;
            // Hits of one word with the same translation become one sense, with the part of speech
            // and tags of the first. Translations "cat", "tomcat", "cat" give two senses.
            QSet<QString> seenTranslations;
            for (const DictionaryHit* same : hitsByWord.value(word)) {
                if (seenTranslations.contains(same->ru))
                    continue;
                seenTranslations.insert(same->ru);
                group.senses.append(LookupSense{QStringLiteral("dict"), same->pos, same->tags, same->ru});
            }
            card.ru = group.senses.isEmpty() ? hit.ru : group.senses.first().ru;
            card.headGroups = 1;
            card.groups = {std::move(group)};
        }
        cards.append(std::move(card));
    }
    return cards;
}

} // namespace korvanel::DictionarySearchResolver
