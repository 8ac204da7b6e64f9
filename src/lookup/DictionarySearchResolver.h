#pragma once
// Answers one dictionary query by asking the service several questions at
// once: a dictionary search for each query candidate (at most three in
// flight) and, beside them, one batched lookup of the Japanese-script forms.
// Every answer is merged into one growing result, in candidate order with
// exact matches first, and handed to the caller; the kind of each failure
// decides whether further candidates are tried (only after an HTTP 404).
// Also turns a merged result into one lookup card per word.

#include "base/Cancellation.h"
#include "model/DictionaryHit.h"
#include "model/LookupRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace korvanel::DictionarySearchResolver {

// The service calls the caller supplies; both run on the main thread, may be
// in flight several at a time, and fail with CancelledError when their
// token fires or the caller finds the request stale.
using DictionaryFunction = std::function<QCoro::Task<DictResponse>(QString candidate, CancelToken token)>;
using LookupBatchFunction = std::function<QCoro::Task<LookupBatchResponse>(QList<QString> words, CancelToken token)>;
using PartialResultsCallback = std::function<void(const DictResponse&)>;
using CardsCallback = std::function<void(const QList<LookupHit>&)>;

// At most this many dictionary searches run at once.
inline constexpr int maximumSearchesInFlight = 3;

// The forms sent in the batched lookup: the batch candidates of the query
// that hold a Han, Hiragana or Katakana character, in order, cut to the
// leading forms that fit one batched request (so a long query never makes a
// request the client refuses).
QList<QString> batchForms(const QString& query);

// The merged answer of all searches (its query is `query` as passed). The
// callbacks are called only while the search runs, with a non-empty merge;
// cards are built only when `onCards` is given. Fails with CancelledError
// when a child was cancelled or `token` fired; with the stored error of the
// smallest position when nothing was found. Every child is cancelled and
// awaited before it returns or fails.
QCoro::Task<DictResponse> search(QString query, DictionaryFunction dictionary, LookupBatchFunction lookupBatch,
                                 PartialResultsCallback onPartialResults, CardsCallback onCards, CancelToken token);

// One card per word of `hits` (jp, U+0000, kana), in order: its detailed
// groups when there are any, else one group of the word's senses.
QList<LookupHit> ocrCards(const QList<DictionaryHit>& hits, const QList<LookupGroup>& detailedGroups);

} // namespace korvanel::DictionarySearchResolver
