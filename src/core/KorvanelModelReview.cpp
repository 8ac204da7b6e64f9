/*
 * Sends grades and their undo to the service and keeps the account's review state in step with the
 * replies. A grade is stored as the pending request before it is sent; while it waits there, no
 * new grade, undo or clock start goes through. Sending and undoing both note m_accountGeneration
 * before they suspend and compare it afterwards, so a late reply for an account that was reset
 * changes nothing. Both restart the clock last, after isWorking is off, because beginReviewTiming
 * refuses to start while it is on.
 */
#include "core/KorvanelModel.h"

#include "base/SettingsStore.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/AudioVolumeSettings.h"
#include "core/ErrorText.h"
#include "core/ReviewGrading.h"
#include "model/KorvanelLocalization.h"
#include "model/ReviewSelections.h"

#include <exception>

// Answering review cards: the grade and its resend, the undo of the last
// grade, the review clock with the automatic word audio, and the saved
// context's audio clip.

namespace korvanel {

namespace {

std::optional<QString> gradedCardID(const QueueItem& item)
{
    // rateCurrentCard builds the request from this id and submitReview removes cards by it, so
    // both must keep using the same preference: cardId first, remoteID only without it.
    return item.cardId ? item.cardId : item.remoteID;
}

} // namespace

qint64 KorvanelModel::reviewQueueCount() const
{
    // Without a level filter the queue holds one page of at most 20 cards, so the service's count
    // is the truer one: 57 due with 20 loaded gives 57. The due request knows no levels, so under
    // a level filter the loaded cards are counted instead.
    if (ReviewLevelSelection{reviewLevelFilter()}.selected().isEmpty() && m_account.reviewDue && m_account.reviewDue->vocab)
        return *m_account.reviewDue->vocab;
    return m_account.queueItems.size();
}

qint64 KorvanelModel::newReviewCardCount() const
{
    const std::optional<QString> deckID = reviewDeckID();
    qint64 sum = 0;
    if (!deckID) {
        for (const Deck& deck : m_account.decks)
            sum += deck.newCount.value_or(0);
        return sum;
    }
    const QStringList ids = ReviewDeckSelection{*deckID}.selected();
    QList<Deck> chosen;
    for (const Deck& deck : m_account.decks) {
        if (ids.contains(deck.id))
            chosen.append(deck);
    }
    // This tests the decks found, not the ids stored: two stored ids of which one is still in the
    // list end up here. A single deck prefers the count in its total and falls back to its own
    // newCount, while several decks are summed by newCount alone.
    if (chosen.size() == 1) {
        const Deck& deck = chosen.first();
        if (deck.total && deck.total->newCount)
            return *deck.total->newCount;
        return deck.newCount.value_or(0);
    }
    for (const Deck& deck : chosen)
        sum += deck.newCount.value_or(0);
    return sum;
}

QCoro::Task<void> KorvanelModel::rateCurrentCard(int rating)
{
    if (m_account.isWorking || m_account.isLoadingModule || m_account.pendingReviewRequest)
        co_return;
    if (rating < 1 || rating > 4 || m_account.queueItems.isEmpty())
        co_return;
    // A card with neither id cannot be named to the service, so it is not graded.
    const std::optional<QString> cardID = gradedCardID(m_account.queueItems.first());
    if (!cardID)
        co_return;

    // Stopped before reviewElapsed is read for the request below.
    pauseReviewClock();
    // Built once: a resend carries the same time and interval.
    const ReviewRequest request = ReviewGrading::request(*cardID, rating, m_account.reviewElapsed, m_clock.now());
    // Stored before the first suspension, so a failed send leaves retryPendingReview the same
    // request to repeat.
    setPendingReviewRequest(request);
    co_await submitReview(request);
}

QCoro::Task<void> KorvanelModel::retryPendingReview()
{
    if (m_account.isWorking || !m_account.pendingReviewRequest)
        co_return;
    const ReviewRequest request = *m_account.pendingReviewRequest;
    co_await submitReview(request);
}

QCoro::Task<void> KorvanelModel::submitReview(ReviewRequest request)
{
    const quint64 generation = m_accountGeneration;
    setIsWorking(true);
    setReviewError(std::nullopt);

    std::exception_ptr failure;
    ReviewResponse response;
    try {
        QCoro::Task<ReviewResponse> call = m_api.review(request, m_lifetime.token());
        response = co_await std::move(call);
        // A reply that arrives but says it is not ok takes the same path as a thrown error,
        // through the catch below.
        if (!response.ok)
            throw KorvanelError::invalidResponse();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the model's end cancels a grade; nothing may be touched then.
    if (failure && isCancellation(failure) && m_lifetime.token().isCancelled())
        co_return;
    // The account reset has already cleared the review state of that account.
    if (generation != m_accountGeneration)
        co_return;

    if (!failure) {
        // Cleared before any reload is started below, since performLoadQueue turns back while a
        // grade is pending.
        setPendingReviewRequest(std::nullopt);
        setLastReviewUndo(response.undo);
        QList<QueueItem> remaining;
        // Every entry with the graded id goes, duplicates included; an entry without an id
        // compares unequal and stays.
        for (const QueueItem& item : m_account.queueItems) {
            if (gradedCardID(item) != request.cardId)
                remaining.append(item);
        }
        setQueueItems(std::move(remaining));
        m_account.reviewElapsed = 0;
        m_account.reviewStartedAt.reset();
        // Forgetting the timed card makes the next beginReviewTiming start from zero, even if the
        // same card comes up again.
        m_account.timedReviewCardID.reset();
        const bool sameSelection = m_account.loadedReviewDeckID == reviewDeckID() && m_account.loadedReviewLevelFilter
            && *m_account.loadedReviewLevelFilter == reviewLevelFilter();
        // Cards left over from the current selection need only new counters. When the last card is
        // graded, or the selection changed meanwhile, the queue is fetched again.
        if (!m_account.queueItems.isEmpty() && sameSelection) {
            scheduleCountersRefresh(false, false);
        } else {
            m_account.hasLoadedReviewQueue = false;
            startDetachedQueueLoad(true);
        }
        setStatus(KorvanelLocalization::text(QStringLiteral("Оценка сохранена.")));
    } else if (!isCancellation(failure)) {
        const QString text = errorText(failure);
        setStatus(text);
        setReviewError(text);
        // Other errors keep the grade pending, which blocks new grades until the resend succeeds.
        if (ReviewGrading::dropsGrade(failure))
            setPendingReviewRequest(std::nullopt);
    }

    setIsWorking(false);
    if (m_account.isReviewVisible)
        beginReviewTiming();
}

QCoro::Task<void> KorvanelModel::undoLastReview()
{
    if (m_account.isWorking || m_account.isLoadingModule || m_account.pendingReviewRequest || !m_account.lastReviewUndo)
        co_return;
    const quint64 generation = m_accountGeneration;
    setIsWorking(true);
    pauseReviewClock();
    const ReviewUndo undo = *m_account.lastReviewUndo;

    std::exception_ptr failure;
    try {
        QCoro::Task<BasicActionResponse> call = m_api.reviewUndo(undo, m_lifetime.token());
        const BasicActionResponse response = co_await std::move(call);
        if (!response.ok)
            throw KorvanelError::invalidResponse();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure) && m_lifetime.token().isCancelled())
        co_return;
    if (generation != m_accountGeneration)
        co_return;

    if (!failure) {
        // The undo record is used up by one success, so the same grade cannot be undone twice.
        setLastReviewUndo(std::nullopt);
        // The card that returns to the queue is timed from zero.
        m_account.timedReviewCardID.reset();
        m_account.reviewElapsed = 0;
        // Runs while isWorking is still set, so its own end starts no clock.
        QCoro::Task<void> reload = loadQueue(true, false, m_lifetime.token());
        co_await std::move(reload);
        if (m_lifetime.token().isCancelled())
            co_return;
        if (generation == m_accountGeneration)
            setStatus(KorvanelLocalization::text(QStringLiteral("Последняя оценка отменена.")));
    } else if (!isCancellation(failure)) {
        const QString text = errorText(failure);
        setReviewError(text);
        setStatus(text);
        // Otherwise the record stays and the undo can be tried again.
        if (ReviewGrading::dropsUndo(failure))
            setLastReviewUndo(std::nullopt);
    }

    // The reload above suspends too, so the account is compared again before isWorking, which may
    // now belong to another one, is touched.
    if (generation != m_accountGeneration)
        co_return;
    setIsWorking(false);
    if (m_account.isReviewVisible)
        beginReviewTiming();
}

void KorvanelModel::beginReviewTiming()
{
    // Set even when the clock cannot start yet: the end of a load, grade or undo looks at this
    // flag and calls here again.
    m_account.isReviewVisible = true;
    if (m_account.queueItems.isEmpty())
        return;
    if (m_account.isLoadingModule || m_account.isWorking || m_account.pendingReviewRequest)
        return;
    const QueueItem card = m_account.queueItems.first();
    const QString id = card.id();
    // Only a different card resets the time. The same card after a pause keeps its elapsed part,
    // and a clock already running keeps its start.
    if (m_account.timedReviewCardID != id) {
        m_account.timedReviewCardID = id;
        m_account.reviewElapsed = 0;
        m_account.reviewStartedAt.reset();
    }
    if (!m_account.reviewStartedAt)
        m_account.reviewStartedAt = m_clock.monotonicNow();

    if (!m_account.user || !m_account.user->audioAutoplay.value_or(false))
        return;
    if (m_account.autoplayedReviewCardID == id || card.kind == QStringLiteral("anki"))
        return;
    // Stored first: a second call for this card while the clip loads plays nothing.
    m_account.autoplayedReviewCardID = id;
    const QString word = card.jp ? *card.jp : card.front ? *card.front : KorvanelLocalization::text(QStringLiteral("Карточка"));
    const QString reading = card.kana ? *card.kana : card.reading.value_or(QString());
    // A QCoro task starts at once and runs on after its handle is dropped, so the audio does not
    // hold up the caller.
    QCoro::Task<void> play = playAudio(word, reading, m_lifetime.token());
    Q_UNUSED(play);
}

void KorvanelModel::endReviewTiming()
{
    // Cleared before the cancel below, so the load that ends through it does not start the clock
    // again.
    m_account.isReviewVisible = false;
    // The flight stays published until the load ends; a later loadQueue
    // never joins it (it was cancelled) but starts afresh.
    if (m_reviewQueueLoadTask.isRunning())
        m_reviewQueueLoadTask.cancel();
    pauseReviewClock();
}

QCoro::Task<void> KorvanelModel::playSceneAudio(QUrl url)
{
    const CancelToken token = m_lifetime.token();
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> call = m_api.media(url, token);
        bytes = co_await std::move(call);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!isCancellation(failure))
            setStatus(errorText(failure));
        co_return;
    }
    const std::optional<AudioClip> clip = co_await probeAudioClip(std::move(bytes));
    // The probe is not given the token, so cancellation is checked here, before any member is
    // used.
    if (token.isCancelled())
        co_return;
    if (!clip) {
        setStatus(KorvanelLocalization::text(QStringLiteral("Не удалось воспроизвести аудио.")));
        co_return;
    }
    m_activeAudioVolumeKey = QStringLiteral("wordVideoVolume");
    const double volume = AudioVolumeSettings::volume(m_activeAudioVolumeKey, m_settings);
    // Created at the first clip and reused for later ones.
    if (!m_audioPlayer)
        m_audioPlayer = std::make_unique<AudioClipPlayer>();
    if (!m_audioPlayer->play(*clip, volume))
        setStatus(KorvanelLocalization::text(QStringLiteral("Не удалось воспроизвести аудио.")));
}

} // namespace korvanel
