/*
 * Fetches cards, due counts and today's figures side by side and publishes them once all three
 * have arrived. loadQueue joins a running load of the same selection or replaces it,
 * performLoadQueue does the work, and the fetch methods split a selection of decks or levels into
 * requests. The selection, account generation and deck mutation version noted at the start must
 * still hold at the end, or the result is discarded. reviewQueueLoadID names the newest load, and
 * only that one may reset the loading flag. Word frequencies follow in the background after the
 * cards are shown.
 */
#include "core/KorvanelModel.h"

#include "base/SettingsStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/ChildTasks.h"
#include "core/ErrorText.h"
#include "model/AccountRecords.h"
#include "model/JSONCodec.h"
#include "model/KorvanelCard.h"
#include "model/KorvanelLocalization.h"
#include "model/ReviewSelections.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <exception>

// Loading the review queue of the stored level and deck selection, with its
// due counts and today's statistics, and keeping the stored deck selection
// in line with the deck list.

namespace korvanel {

namespace {

const QString levelFilterKey = QStringLiteral("reviewLevelFilter");
const QString deckSelectionKey = QStringLiteral("reviewNewDeckID");

bool hasIdentity(const QueueItem& item)
{
    // An item with neither id could be shown but never graded, so the fetches drop it.
    return item.remoteID || item.cardId;
}

} // namespace

QString KorvanelModel::reviewLevelFilter() const
{
    return m_settings.text(levelFilterKey).value_or(QStringLiteral("all"));
}

std::optional<QString> KorvanelModel::reviewDeckID() const
{
    const std::optional<QString> stored = m_settings.text(deckSelectionKey);
    // An empty stored text counts as no selection, so callers have only nullopt to test for.
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

void KorvanelModel::normalizeReviewDeckSelection()
{
    const QString stored = m_settings.text(deckSelectionKey).value_or(QString());
    QStringList available;
    for (const Deck& deck : m_account.decks)
        available.append(deck.id);
    const QString normalized = ReviewDeckSelection{stored}.normalized(available);
    // Returning here keeps a loaded queue valid when the deck list was refreshed but the selection
    // survived it.
    if (normalized == stored)
        return;
    m_settings.set(deckSelectionKey, normalized);
    // Only marks the queue as outdated; no load starts here, and the next loadQueue fetches even
    // without force.
    m_account.hasLoadedReviewQueue = false;
    setReviewDue(std::nullopt);
}

QCoro::Task<DueResponse> KorvanelModel::fetchReviewDue(std::optional<QString> deckID, CancelToken token)
{
    // None or one deck takes a single request; several decks are asked one after another and
    // combined below.
    const QStringList ids = ReviewDeckSelection{deckID.value_or(QString())}.selected();
    if (ids.size() <= 1) {
        std::optional<QString> single;
        if (!ids.isEmpty())
            single = ids.first();
        co_return co_await m_api.due(single, token);
    }
    QList<DueResponse> responses;
    for (const QString& id : ids) {
        token.throwIfCancelled();
        responses.append(co_await m_api.due(id, token));
    }
    DueResponse combined;
    // Grammar is taken from the first reply and not summed; only vocab is added up over the decks.
    combined.grammar = responses.first().grammar;
    qint64 vocab = 0;
    bool everyVocab = true;
    for (const DueResponse& response : responses) {
        if (!response.vocab) {
            everyVocab = false;
            break;
        }
        vocab += *response.vocab;
    }
    // One reply without vocab leaves the sum and the total unset, so no partial count is shown.
    // With grammar 5 and decks of 12 and 8, vocab is 20 and total 25; if the second deck gives no
    // vocab, both stay empty.
    if (everyVocab)
        combined.vocab = vocab;
    if (combined.grammar && combined.vocab)
        combined.total = *combined.grammar + *combined.vocab;
    co_return combined;
}

QCoro::Task<QList<QueueItem>> KorvanelModel::fetchReviewQueue(QString levelFilter, std::optional<QString> deckID,
                                                              bool includeContext, CancelToken token)
{
    const QStringList ids = ReviewDeckSelection{deckID.value_or(QString())}.selected();
    if (ids.isEmpty())
        co_return co_await fetchSingleDeckReviewQueue(levelFilter, std::nullopt, includeContext, token);
    if (ids.size() == 1)
        co_return co_await fetchSingleDeckReviewQueue(levelFilter, ids.first(), includeContext, token);
    QList<QList<QueueItem>> queues;
    for (const QString& id : ids) {
        token.throwIfCancelled();
        // Asked in the order of the selection, and a failure in one deck fails the whole fetch.
        queues.append(co_await fetchSingleDeckReviewQueue(levelFilter, id, includeContext, token));
    }
    co_return ReviewDeckSelection::mergingQueues(queues);
}

QCoro::Task<QList<QueueItem>> KorvanelModel::fetchSingleDeckReviewQueue(QString levelFilter, std::optional<QString> deckID,
                                                                        bool includeContext, CancelToken token)
{
    const QStringList levels = ReviewLevelSelection{levelFilter}.selected();
    const auto decodeQueue = [](const QByteArray& bytes) { return json::decode<QueueResponse>(bytes); };
    const auto query = [&](const std::optional<QString>& cursor) {
        // Levels are not part of the query; they are filtered after arrival. A level selection
        // therefore asks for large pages in a stable order and follows the cursor, while an
        // unfiltered queue needs only one short page.
        KorvanelAPIClient::QueryItems items{
            {QStringLiteral("type"), QStringLiteral("vocab")},
            {QStringLiteral("limit"), levels.isEmpty() ? QStringLiteral("20") : QStringLiteral("500")}};
        if (deckID)
            items.append({QStringLiteral("deckId"), *deckID});
        if (!levels.isEmpty())
            items.append({QStringLiteral("order"), QStringLiteral("stable")});
        if (cursor)
            items.append({QStringLiteral("cursor"), *cursor});
        if (includeContext)
            items.append({QStringLiteral("context"), QStringLiteral("1")});
        return items;
    };

    // The next cursor is ignored here: when these cards are used up, submitReview starts a fresh
    // load that brings the following ones.
    if (levels.isEmpty()) {
        const KorvanelAPIClient::QueryItems items = query(std::nullopt);
        const QByteArray body =
            co_await m_api.request(QStringLiteral("/api/v1/queue"), QStringLiteral("GET"), items, std::nullopt, token);
        QList<QueueItem> result;
        for (QueueItem& item : KorvanelAPIClient::decode<QueueResponse>(body, decodeQueue).items) {
            if (hasIdentity(item))
                result.append(std::move(item));
        }
        co_return result;
    }

    QSet<QString> seenIDs;
    QSet<QString> seenCursors;
    QList<QueueItem> collected;
    std::optional<QString> cursor;
    for (;;) {
        token.throwIfCancelled();
        const KorvanelAPIClient::QueryItems items = query(cursor);
        const QByteArray body =
            co_await m_api.request(QStringLiteral("/api/v1/queue"), QStringLiteral("GET"), items, std::nullopt, token);
        QueueResponse page = KorvanelAPIClient::decode<QueueResponse>(body, decodeQueue);
        for (QueueItem& item : page.items) {
            if (!hasIdentity(item) || !item.level)
                continue;
            // Compared after trimming and in upper case, so " n3 " from the service matches a
            // selected "N3".
            if (!levels.contains(item.level->trimmed().toUpper()))
                continue;
            const QString id = item.id();
            // A card that appears on two pages is kept once, at its first position.
            if (seenIDs.contains(id))
                continue;
            seenIDs.insert(id);
            collected.append(std::move(item));
        }
        if (!page.nextCursor)
            co_return collected;
        // A cursor seen before would keep the loop going forever. With next cursors A, B, A the
        // third page throws, and the load fails instead of passing off a partial queue as
        // complete.
        if (seenCursors.contains(*page.nextCursor))
            throw ModelError(KorvanelLocalization::text(QStringLiteral("Не удалось загрузить всю очередь повторений.")));
        seenCursors.insert(*page.nextCursor);
        cursor = page.nextCursor;
    }
}

QCoro::Task<void> KorvanelModel::loadQueue(bool force, bool refreshServer, CancelToken token)
{
    // Done before joining or starting anything, so reads made from here on do not reuse earlier
    // answers.
    if (refreshServer)
        KorvanelAPIClient::invalidateReads();
    // Identifies a load by its selection: "all|" stands for the default level filter without a
    // deck.
    const QString key = reviewLevelFilter() + QLatin1Char('|') + reviewDeckID().value_or(QString());

    const bool isRunning = m_reviewQueueLoadFlight.isValid() && !m_reviewQueueLoadFlight.isFinished();
    // A load that endReviewTiming cancelled is never joined: it loads nothing.
    if (isRunning && m_account.reviewQueueLoadingKey == key && !m_reviewQueueLoadFlight.isCancelled()) {
        const SharedFlight<void> running = m_reviewQueueLoadFlight;
        try {
            // A joined caller gets the running load's result whatever its own force says. Errors
            // are swallowed because performLoadQueue has already put them into the review state.
            co_await running.wait(token);
        } catch (...) {
        }
        co_return;
    }

    // The new identity comes first, so the replaced load, which ends inside
    // the cancel below, is no longer the newest and leaves everything alone.
    const QUuid id = QUuid::createUuid();
    m_account.reviewQueueLoadID = id;
    m_account.reviewQueueLoadingKey = key;
    if (isRunning)
        m_reviewQueueLoadTask.cancel();
    const auto work = [this, force](CancelToken loadToken) { return performLoadQueue(force, loadToken); };
    // performLoadQueue reads reviewQueueLoadID when it begins, so the id above has to be stored
    // before this call.
    const SharedFlight<void> flight = SharedFlight<void>::start(work);
    m_reviewQueueLoadFlight = flight;
    // The handle holds the load: cancelling it (another selection, the
    // account reset, the model's end) cancels the load.
    m_reviewQueueLoadTask.start([this, flight](CancelToken holdToken) { return holdQueueLoad(flight, holdToken); });
    try {
        co_await flight.wait(token);
    } catch (...) {
    }
    // A caller whose load was replaced finds another id here and must leave the newer flight and
    // key in place.
    if (m_account.reviewQueueLoadID == id) {
        m_reviewQueueLoadFlight = {};
        m_account.reviewQueueLoadingKey.reset();
    }
}

QCoro::Task<void> KorvanelModel::holdQueueLoad(SharedFlight<void> flight, CancelToken token)
{
    try {
        co_await flight.wait(token);
    } catch (const CancelledError&) {
        // The error can come from the flight itself or from this holder's token; only the second
        // case has to be passed on to the flight.
        if (token.isCancelled())
            flight.cancel();
        throw;
    }
}

QCoro::Task<void> KorvanelModel::performLoadQueue(bool force, CancelToken token)
{
    // Reloading now could replace the queue while the service may not yet have the grade, so the
    // grade has to be settled first.
    if (m_account.pendingReviewRequest) {
        setReviewError(KorvanelLocalization::text(QStringLiteral("Повторите отправку оценки перед обновлением очереди.")));
        co_return;
    }
    const QString levelFilter = reviewLevelFilter();
    const std::optional<QString> deckID = reviewDeckID();
    if (!force && m_account.hasLoadedReviewQueue && m_account.loadedReviewLevelFilter == levelFilter
        && m_account.loadedReviewDeckID == deckID)
        co_return;

    // These values are fixed before the first suspension and compared with the live members
    // afterwards, to tell whether the answer still fits.
    const quint64 generation = m_accountGeneration;
    const std::optional<QUuid> loadID = m_account.reviewQueueLoadID;
    const quint64 mutationVersion = m_deckCardsMutationVersion;
    const QString activeToken = m_activeToken;
    const auto isNewest = [&] { return generation == m_accountGeneration && loadID == m_account.reviewQueueLoadID; };

    setIsLoadingModule(true);
    pauseReviewClock();
    // Cards and undo of another selection disappear at once, while a reload of the same selection
    // keeps its cards on screen until the new ones arrive.
    if (m_account.loadedReviewLevelFilter != levelFilter || m_account.loadedReviewDeckID != deckID) {
        setQueueItems({});
        setLastReviewUndo(std::nullopt);
    }
    setReviewError(std::nullopt);
    setReviewDue(std::nullopt);

    const bool includeContext = m_account.user && m_account.user->vocabContextSentenceMode.value_or(false);
    CancelSource children(token);
    const CancelToken child = children.token();
    // All three tasks are created before the first await, so their requests overlap. They share
    // the child token, through which one failure can stop the others.
    auto queueTask = fetchReviewQueue(levelFilter, deckID, includeContext, child);
    auto dueTask = fetchReviewDue(deckID, child);
    auto todayTask = m_api.statsToday(child);

    std::exception_ptr failure;
    // Counts the tasks already awaited, the failing one included. If the queue throws, it is 1 and
    // both other tasks are drained; if due throws, it is 2 and only today's is; from 3 on none is
    // left.
    int awaited = 0;
    QList<QueueItem> items;
    DueResponse due;
    StatsTodayResponse today;
    try {
        items = co_await std::move(queueTask);
        ++awaited;
        due = co_await std::move(dueTask);
        ++awaited;
        today = co_await std::move(todayTask);
        ++awaited;
        token.throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
        ++awaited;
    }
    if (failure) {
        // Cancelled first and then awaited, so the draining is short and no request of this load
        // outlives it.
        children.cancel();
        if (awaited < 2)
            co_await drained(std::move(dueTask));
        if (awaited < 3)
            co_await drained(std::move(todayTask));
        if (isNewest()) {
            // A replaced load skips this, since its failure says nothing about the queue its
            // successor is fetching.
            m_account.hasLoadedReviewQueue = false;
            if (!isCancellation(failure)) {
                const QString text = errorText(failure);
                setStatus(text);
                setReviewError(text);
            }
        }
    } else if (reviewLevelFilter() == levelFilter && reviewDeckID() == deckID && mutationVersion == m_deckCardsMutationVersion
               && generation == m_accountGeneration) {
        const bool empty = items.isEmpty();
        setQueueItems(std::move(items));
        m_account.hasLoadedReviewQueue = true;
        m_account.loadedReviewLevelFilter = levelFilter;
        m_account.loadedReviewDeckID = deckID;
        // Takes the member because items was moved from two steps earlier.
        loadQueueMetadataInBackground(m_account.queueItems);
        setReviewDue(due);
        // The general due counts cover all decks, so a load limited to chosen decks updates only
        // reviewDue.
        if (!deckID)
            setDue(std::move(due));
        setStatsToday(std::move(today));
        setStatus(KorvanelLocalization::text(empty ? QStringLiteral("Очередь повторений пуста.")
                                                   : QStringLiteral("Карточки готовы к повторению.")));
    }

    // A load replaced meanwhile must not switch off the loading flag, which now belongs to its
    // successor.
    if (!isNewest())
        co_return;
    // Reset before a reload is started below, because that load sets the flag again for itself.
    setIsLoadingModule(false);
    // Selection or decks changed under this load, so its answer was not published; a forced load
    // fetches the current state, unless this one was cancelled or the sign-in changed.
    if (!token.isCancelled() && m_activeToken == activeToken
        && (reviewLevelFilter() != levelFilter || reviewDeckID() != deckID || m_deckCardsMutationVersion != mutationVersion))
        startDetachedQueueLoad(true);
    if (m_account.isReviewVisible)
        beginReviewTiming();
}

namespace {

// Holds the model weakly; the model's end cancels the task's requests
// through its lifetime token.
QCoro::Task<void> runDetachedMetadata(QPointer<KorvanelModel> model, QCoro::Task<void> work)
{
    // The work was created by the caller and is already under way; this wrapper awaits it and
    // swallows its errors, as frequencies are an extra to the queue.
    if (!model)
        co_return;
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

} // namespace

void KorvanelModel::loadQueueMetadataInBackground(QList<QueueItem> items)
{
    QCoro::Task<void> driver = runDetachedMetadata(QPointer<KorvanelModel>(this),
                                                   loadQueueMetadata(std::move(items), m_accountGeneration, m_lifetime.token()));
    Q_UNUSED(driver);
}

// The frequency of the queued words from their cards' metadata, in chunks
// of the client's bound per call; any failure or account change ends it
// silently.
QCoro::Task<void> KorvanelModel::loadQueueMetadata(QList<QueueItem> items, quint64 generation, CancelToken token)
{
    const QPointer<KorvanelModel> self(this);
    QSet<QString> wanted;
    for (const QueueItem& item : items) {
        // Cards resolved by an earlier load are not asked for again, and the set merges duplicate
        // ids.
        if (item.cardId && !m_account.resolvedQueueMetadataIDs.contains(*item.cardId))
            wanted.insert(*item.cardId);
    }
    QStringList ids(wanted.cbegin(), wanted.cend());
    // A QSet has no fixed order; sorting gives the same ids the same chunks each time.
    std::sort(ids.begin(), ids.end());
    constexpr qsizetype chunkSize = 200;
    // With 450 ids this sends 200, 200 and 50; mid() stops at the end of the list by itself.
    for (qsizetype start = 0; start < ids.size(); start += chunkSize) {
        if (!self || token.isCancelled() || generation != m_accountGeneration)
            co_return;
        CardsResponse response;
        try {
            QCoro::Task<CardsResponse> call = m_api.cardMetadata(ids.mid(start, chunkSize), token);
            response = co_await std::move(call);
        } catch (...) {
            co_return;
        }
        // The model may be gone or the account changed during the wait, so this comes before any
        // member is touched.
        if (!self || generation != m_accountGeneration)
            co_return;
        QHash<QString, KorvanelCard> byID;
        for (const KorvanelCard& card : response.cards) {
            if (!card.cardId)
                continue;
            // Only ids the service returned are marked, so one missing from the reply is asked for
            // again with a later queue.
            m_account.resolvedQueueMetadataIDs.insert(*card.cardId);
            byID.insert(*card.cardId, card);
        }
        bool changed = false;
        for (const QueueItem& item : items) {
            if (!item.cardId)
                continue;
            const auto card = byID.constFind(*item.cardId);
            if (card == byID.cend())
                continue;
            // The same fallbacks as in beginReviewTiming, so the frequency is filed under the word
            // and reading that the card is played with.
            const QString jp = item.jp ? *item.jp
                : item.front           ? *item.front
                                       : KorvanelLocalization::text(QStringLiteral("Карточка"));
            const QString kana = item.kana ? *item.kana : item.reading.value_or(QString());
            changed |= storeFrequency(FrequencyInfo::fromJitenRank(card->jitenRank), jp, kana);
        }
        // Emitted at most once per chunk, and not when the stored values were the same.
        if (changed)
            Q_EMIT frequencyByWordChanged();
    }
}

void KorvanelModel::startDetachedQueueLoad(bool force)
{
    // Not kept: loadQueue decides itself whether anything is to load, and
    // its only wait ends when the model's load handle goes.
    QCoro::Task<void> task = loadQueue(force, false);
    Q_UNUSED(task);
}

} // namespace korvanel
