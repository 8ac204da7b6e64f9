/*
 * Reloads the account's data from the server and publishes it to the model, but only if the
 * account is still the one the run began with. sync raises the loading flag, which turns a second
 * run away, gets all six results from fetchAccountReads before publishAccountReads shows any of
 * them, and continues with syncReviewQueue in the review module. Errors from these steps meet in
 * the one catch of sync, and finishSync then closes the run after success and failure alike. The
 * generation taken at the start is compared again after the waits, since the account may change
 * during them.
 */
#include "core/KorvanelModel.h"

#include "base/SettingsStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/ChildTasks.h"
#include "core/ErrorText.h"
#include "model/AccountRecords.h"
#include "model/JSONCodec.h"
#include "model/KorvanelLocalization.h"

#include <exception>

// The full sync: the six account reads started together and awaited in a
// fixed order (which is also the order of error precedence and of
// publishing), then, in the review module, the review queue.

namespace korvanel {

QCoro::Task<MeResponse> KorvanelModel::fetchProfile(CancelToken token)
{
    const QByteArray body = co_await m_api.request(QStringLiteral("/api/v1/me"), QStringLiteral("GET"), {}, std::nullopt, token);
    co_return KorvanelAPIClient::decode<MeResponse>(body,
                                                    [](const QByteArray& bytes) { return json::decode<MeResponse>(bytes); });
}

QCoro::Task<QList<Deck>> KorvanelModel::fetchDeckList(CancelToken token)
{
    const QByteArray body =
        co_await m_api.request(QStringLiteral("/api/v1/vocab/decks"), QStringLiteral("GET"), {}, std::nullopt, token);
    DecksResponse response = KorvanelAPIClient::decode<DecksResponse>(
        body, [](const QByteArray& bytes) { return json::decode<DecksResponse>(bytes); });
    co_return std::move(response.decks);
}

QCoro::Task<KorvanelModel::AccountReads> KorvanelModel::fetchAccountReads(CancelToken token)
{
    // The children share one source: the first failure cancels the rest.
    CancelSource children(token);
    const CancelToken child = children.token();
    auto user = fetchProfile(child);
    auto overview = m_api.overview(child);
    auto stats = m_api.stats(90, child);
    auto statsToday = m_api.statsToday(child);
    auto due = m_api.due(std::nullopt, child);
    auto decks = fetchDeckList(child);

    AccountReads reads;
    std::exception_ptr failure;
    int awaited = 0; // children whose outcome has been taken
    // Failures are noticed in the order of awaiting: if due fails at once, it is seen only after
    // user, overview, stats and statsToday have ended, and an error of one of those wins.
    try {
        reads.user = co_await std::move(user);
        ++awaited;
        reads.overview = co_await std::move(overview);
        ++awaited;
        reads.stats = co_await std::move(stats);
        ++awaited;
        reads.statsToday = co_await std::move(statsToday);
        ++awaited;
        reads.due = co_await std::move(due);
        ++awaited;
        reads.decks = co_await std::move(decks);
        ++awaited;
    } catch (...) {
        failure = std::current_exception();
        ++awaited; // the one that threw has ended
    }
    // Draining happens here because co_await is not allowed in a catch handler. If stats throws,
    // awaited is 3, so statsToday, due and decks are drained. user needs no line, as awaited is at
    // least 1 by now.
    if (failure) {
        children.cancel();
        if (awaited < 2)
            co_await drained(std::move(overview));
        if (awaited < 3)
            co_await drained(std::move(stats));
        if (awaited < 4)
            co_await drained(std::move(statsToday));
        if (awaited < 5)
            co_await drained(std::move(due));
        if (awaited < 6)
            co_await drained(std::move(decks));
        std::rethrow_exception(failure);
    }
    co_return reads;
}

void KorvanelModel::publishAccountReads(AccountReads reads)
{
    setUser(std::move(reads.user));
    setOverview(std::move(reads.overview));
    setStats(std::move(reads.stats));
    setStatsToday(std::move(reads.statsToday));
    setDue(std::move(reads.due));
    setDecks(std::move(reads.decks));
}

QCoro::Task<void> KorvanelModel::sync(CancelToken token)
{
    if (m_account.isLoadingModule || m_account.isWorking)
        co_return;
    if (m_account.pendingReviewRequest) {
        setReviewError(KorvanelLocalization::text(QStringLiteral("Повторите отправку оценки перед обновлением очереди.")));
        co_return;
    }

    const quint64 generation = m_accountGeneration;
    pauseReviewClock();
    setIsLoadingModule(true);
    // Kept for finishSync, which compares them with the choice at the end of the run.
    const QString startLevelFilter = reviewLevelFilter();
    const std::optional<QString> startDeckID = reviewDeckID();

    std::exception_ptr failure;
    try {
        AccountReads reads = co_await fetchAccountReads(token);
        if (generation == m_accountGeneration) {
            publishAccountReads(std::move(reads));
            // Has to follow the publishing of the decks and precede syncReviewQueue, which reads
            // the deck selection.
            normalizeReviewDeckSelection();
            if (m_selectedModule != KorvanelModule::review)
                setStatus(KorvanelLocalization::text(QStringLiteral("Данные синхронизированы.")));
            else
                co_await syncReviewQueue(generation, token);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && generation == m_accountGeneration) {
        // Only here a 401 means signed out; the stored token stays as it is.
        if (isUnauthorized(failure))
            setIsAuthenticated(false);
        const QString text = errorText(failure);
        setStatus(text);
        setReviewError(text);
    }
    finishSync(generation, startLevelFilter, startDeckID);
}

QCoro::Task<void> KorvanelModel::syncReviewQueue(quint64 generation, CancelToken token)
{
    // The choice is fixed before the requests go out. If it differs once they return, the items
    // belong to the old choice and are dropped; finishSync compares the choice with that at the
    // start of the run and loads again when they differ.
    const QString levelFilter = reviewLevelFilter();
    const std::optional<QString> deckID = reviewDeckID();
    const bool includeContext = m_account.user && m_account.user->vocabContextSentenceMode.value_or(false);

    QList<QueueItem> items = co_await fetchReviewQueue(levelFilter, deckID, includeContext, token);
    std::optional<DueResponse> due;
    // Without a chosen deck, m_account.due serves as it is and no further request is made.
    if (deckID)
        due = co_await fetchReviewDue(deckID, token);
    else
        due = m_account.due;
    // One test covers both waits above; nothing has been set before it.
    if (generation != m_accountGeneration)
        co_return;
    if (reviewLevelFilter() != levelFilter || reviewDeckID() != deckID) {
        m_account.hasLoadedReviewQueue = false;
        co_return;
    }
    setQueueItems(std::move(items));
    setReviewDue(std::move(due));
    setReviewError(std::nullopt);
    // The background metadata fill of the queued cards comes with the card metadata work.
    m_account.hasLoadedReviewQueue = true;
    m_account.loadedReviewLevelFilter = levelFilter;
    m_account.loadedReviewDeckID = deckID;
    if (m_account.selectedDeck)
        scheduleDeckCardsCacheRefresh(QSet<QString>{m_account.selectedDeck->id});
    setStatus(KorvanelLocalization::text(QStringLiteral("Данные синхронизированы.")));
}

// sync calls this on success and failure, but not from its early returns, where the loading flag
// may belong to another run. The flag is lowered before a detached load starts, so that load does
// not begin under it. Timing, paused by sync, goes on only while the review is visible.
void KorvanelModel::finishSync(quint64 generation, const QString& startLevelFilter, const std::optional<QString>& startDeckID)
{
    if (generation != m_accountGeneration)
        return; // the account reset has cleared what this run set
    setIsLoadingModule(false);
    if (reviewLevelFilter() != startLevelFilter || reviewDeckID() != startDeckID)
        startDetachedQueueLoad();
    if (m_account.isReviewVisible)
        beginReviewTiming();
}

} // namespace korvanel
