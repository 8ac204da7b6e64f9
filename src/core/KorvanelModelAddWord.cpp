/*
 * Turns a lookup hit into a saved card through addCurrentHit, which addToDefaultDeck calls as
 * well. It awaits a context, from the given draft or from capturedTextContext, and then sends the
 * word; after each of these waits it goes on only if the model is alive and the account generation
 * is unchanged. On success the deck mutation version is raised before the cache is edited, because
 * cacheAddedVocabulary starts a detached metadata request bound to that version. Choosing a deck
 * by hand saves nothing yet: it stores the pending hit and draft and loads the decks and the
 * word's membership.
 */
#include "core/KorvanelModel.h"

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/ErrorText.h"
#include "core/MiningContextDraft.h"
#include "model/JSONCodec.h"
#include "model/KorvanelCard.h"
#include "model/KorvanelLocalization.h"

#include <algorithm>
#include <exception>

// Saving a looked-up word as a new card. The word goes with its context or
// not at all: a reader's draft is persisted first, a word of the current
// screen or clipboard mining gets that context (the screenshot uploaded once
// per capture). After the service took it, the model knows the deck holds
// the word, the card is first in the deck's cached list, and the counters
// are refreshed.

namespace korvanel {

namespace {

// Holds the model weakly; the model's end cancels the request through its
// lifetime token.
QCoro::Task<void> runDetachedFollowUp(QPointer<KorvanelModel> model, QCoro::Task<void> work)
{
    if (!model)
        co_return;
    try {
        // Nobody awaits this coroutine for a result, so an exception from the work ends here and
        // is dropped.
        co_await std::move(work);
    } catch (...) {
    }
}

MiningContext screenOCRContext(const QString& snippet, const QString& imageURL)
{
    MiningContext context;
    context.kind = QStringLiteral("reading");
    context.sourceTitle = QStringLiteral("OCR экрана");
    context.snippet = snippet;
    context.image = imageURL;
    return context;
}

// The context as stored on a cached card; none when it does not encode.
std::optional<JSONValue> contextValue(const std::optional<MiningContext>& context)
{
    if (!context)
        return std::nullopt;
    try {
        return json::toJSONValue(*context);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Compares by hit id, against both the single mining result and the result list, so a copy of a
// hit still counts as mined.
bool KorvanelModel::isMiningLookupHit(const LookupHit& hit) const
{
    const QString key = hit.id();
    if (m_miningLookupResult && m_miningLookupResult->hit && m_miningLookupResult->hit->id() == key)
        return true;
    return std::any_of(m_miningLookupResults.cbegin(), m_miningLookupResults.cend(),
                       [&](const LookupHit& result) { return result.id() == key; });
}

// Clipboard context wins over the screenshot. No result means the word is saved without context,
// while a failed upload throws and makes addCurrentHit give up the save.
QCoro::Task<std::optional<MiningContext>> KorvanelModel::capturedTextContext(LookupHit hit, CancelToken token)
{
    if (!isMiningLookupHit(hit))
        co_return std::nullopt;
    if (m_miningCapturedText) {
        if (std::optional<MiningContext> clipboard = m_miningCapturedText->clipboardContext())
            co_return clipboard;
    }
    // The OCR monitor keeps its snapshot while selections are looked up:
    // the screenshot belongs only to a word of a recognised region.
    if (!m_miningCapturedText || m_miningCapturedText->source != CapturedText::Source::screenOCR || !m_ocrMiningContext)
        co_return std::nullopt;
    // A second word from the same capture reuses the stored address and sends no image.
    if (m_ocrMiningContext->uploadedImageURL)
        co_return screenOCRContext(m_ocrMiningContext->snippet, *m_ocrMiningContext->uploadedImageURL);

    // Copied because the member can be replaced or reset while the upload is awaited.
    const OCRMiningContext capture = *m_ocrMiningContext;
    const MediaStoreResponse stored = co_await m_api.uploadMedia(capture.imageData, QStringLiteral("ocr-context.jpg"),
                                                                 QStringLiteral("image/jpeg"), std::move(token));
    if (!stored.url.startsWith(QStringLiteral("/api/media/")))
        throw KorvanelError::invalidResponse();
    // The address is remembered only if the same capture is still current. The returned context is
    // built from the copy, so the word keeps its own snippet and picture even when a newer capture
    // has arrived.
    if (m_ocrMiningContext && m_ocrMiningContext->id == capture.id)
        m_ocrMiningContext->uploadedImageURL = stored.url;
    co_return screenOCRContext(capture.snippet, stored.url);
}

void KorvanelModel::cacheAddedVocabulary(const LookupHit& hit, const QString& cardID, const QString& deckID,
                                         const std::optional<MiningContext>& textContext)
{
    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    const auto entry = cache.find(deckID);
    // A deck without a cached list does not get one here: a list holding just this card would pass
    // for the whole deck.
    if (entry == cache.end()) {
        m_account.deckCacheUpdatedAt.remove(deckID);
        return;
    }
    // A card id already in the list is not added twice; the existing entry stays as it is and only
    // the deck's update time is dropped.
    if (std::any_of(entry->cbegin(), entry->cend(), [&](const DeckCard& card) { return card.cardId == cardID; })) {
        m_account.deckCacheUpdatedAt.remove(deckID);
        return;
    }
    DeckCard card;
    card.cardId = cardID;
    card.front = hit.jp;
    card.back = hit.ru;
    card.reading = hit.kana;
    card.jp = hit.jp;
    card.kana = hit.kana;
    card.ru = hit.ru;
    card.textContext = contextValue(textContext);
    card.jitenRank = hit.jitenRank;
    entry->prepend(std::move(card));
    saveDeckCardsCache();
    // The list now includes the new card, so it counts as updated at this moment.
    m_account.deckCacheUpdatedAt.insert(deckID, m_clock.monotonicNow());

    // The card was built from the hit and has no creation time yet, which the follow-up supplies.
    // Dropping the task handle at the end of this method does not stop a QCoro coroutine.
    QCoro::Task<void> driver = runDetachedFollowUp(
        QPointer<KorvanelModel>(this),
        completeAddedCardMetadata(cardID, deckID, m_accountGeneration, m_deckCardsMutationVersion, m_lifetime.token()));
    Q_UNUSED(driver);
}

// The ids are taken by value because references to the caller's strings could dangle once the
// coroutine suspends.
QCoro::Task<void> KorvanelModel::completeAddedCardMetadata(QString cardID, QString deckID, quint64 generation, quint64 version,
                                                           CancelToken token)
{
    QList<QString> ids;
    ids.append(cardID);
    const CardsResponse metadata = co_await m_api.cardMetadata(std::move(ids), std::move(token));
    // Another add during the request makes this reply stale: started with version 7, it is
    // discarded once the counter reads 8.
    if (generation != m_accountGeneration || version != m_deckCardsMutationVersion)
        co_return;
    applyAddedCardMetadata(metadata, cardID, deckID);
}

// Looks the card up again, since the list may have changed during the request. If the record, the
// deck or the card is absent, nothing is written or saved.
void KorvanelModel::applyAddedCardMetadata(const CardsResponse& metadata, const QString& cardID, const QString& deckID)
{
    const auto record = std::find_if(metadata.cards.cbegin(), metadata.cards.cend(),
                                     [&](const KorvanelCard& card) { return card.cardId == cardID; });
    if (record == metadata.cards.cend())
        return;
    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    const auto entry = cache.find(deckID);
    if (entry == cache.end())
        return;
    const auto card = std::find_if(entry->begin(), entry->end(), [&](const DeckCard& cached) { return cached.cardId == cardID; });
    if (card == entry->end())
        return;
    card->createdAt = record->createdAt;
    card->jitenRank = record->jitenRank;
    saveDeckCardsCache();
}

// Returns true only after the service accepted the word. Without a hit argument the current lookup
// result is used.
QCoro::Task<bool> KorvanelModel::addCurrentHit(std::optional<LookupHit> hit, std::optional<QString> deckID,
                                               std::shared_ptr<MiningContextDraft> draft, CancelToken token)
{
    // One save at a time: a second call returns before it changes any state.
    if (m_account.isWorking)
        co_return false;
    if (!hit && m_account.lookupResult)
        hit = m_account.lookupResult->hit;
    if (!hit)
        co_return false;
    const quint64 generation = m_accountGeneration;
    setIsWorking(true);
    setMiningSaveError(std::nullopt);
    // The work ends with the model too: a word still being saved when the
    // model goes ends inside its destructor and touches nothing of it.
    CancelSource scope(m_lifetime.token());
    // Declared after the scope, so it is destroyed first and the callback cannot reach a dead
    // scope.
    const CancelRegistration callerCancels = token.onCancel([&scope] { scope.cancel(); });
    const CancelToken scoped = scope.token();
    // A local copy that can be asked after the model is gone, and that tells the model's end from
    // a cancel by the caller.
    const CancelToken lifetime = m_lifetime.token();

    std::exception_ptr failure;
    std::optional<AddVocabularyResponse> response;
    std::optional<MiningContext> context;
    try {
        if (draft)
            context = co_await persistMiningContext(draft, scoped);
        else
            context = co_await capturedTextContext(*hit, scoped);
    } catch (...) {
        // Kept rather than reported at once, because reporting touches the model and the check
        // below has to come first.
        failure = std::current_exception();
    }
    // The order matters: when the lifetime is cancelled, the short circuit keeps
    // m_accountGeneration of a destroyed model from being read.
    if (lifetime.isCancelled() || generation != m_accountGeneration)
        co_return false;
    if (!failure) {
        try {
            AddVocabularyRequest request{hit->jp, hit->kana, hit->ru, deckID, context};
            response = co_await m_api.addVocabulary(std::move(request), scoped);
        } catch (...) {
            failure = std::current_exception();
        }
        if (lifetime.isCancelled() || generation != m_accountGeneration)
            co_return false;
        // A reply that arrives but is not ok takes the same path as an exception.
        if (!failure && !response->ok)
            failure = std::make_exception_ptr(KorvanelError::invalidResponse());
    }
    if (failure) {
        const QString text = errorText(failure);
        setStatus(text);
        setMiningSaveError(
            KorvanelLocalization::text(QStringLiteral("Не удалось сохранить слово с контекстом. Повторите добавление."))
            + QLatin1Char(' ') + text);
        setIsWorking(false);
        co_return false;
    }

    // Must precede cacheAddedVocabulary, which hands the new value to its metadata request.
    ++m_deckCardsMutationVersion;
    std::optional<QString> target = deckID;
    // With no deck named, the local records assume the word went to the default deck; if there is
    // none, they are left alone.
    if (!target) {
        if (const std::optional<Deck> fallback = defaultDeck())
            target = fallback->id;
    }
    if (target) {
        const QString key = hit->id();
        // Works on a copy so that the change goes through the setter. A word known in deck A and
        // added to B ends with both, and a repeated insert changes nothing.
        DeckIDsByHitID known = m_account.vocabularyDeckIDsByHitID;
        known[key].insert(*target);
        setVocabularyDeckIDsByHitID(std::move(known));
        m_account.loadedVocabularyMembershipDeckIDsByHitID[key].insert(*target);
        if (response->cardId) {
            cacheAddedVocabulary(*hit, *response->cardId, *target, context);
        } else {
            // Without a card id no cached card can be built, so the list that now lacks the word
            // is discarded. It is refetched right away only for the selected deck.
            if (m_cachedDeckCardsByID.cards().remove(*target) > 0)
                saveDeckCardsCache();
            m_account.deckCacheUpdatedAt.remove(*target);
            if (m_account.selectedDeck && m_account.selectedDeck->id == *target)
                scheduleDeckCardsCacheRefresh(QSet<QString>{*target});
        }
    }
    m_account.hasLoadedReviewQueue = false;
    // Asks for the deck list but not the overview. That shortens the refresh period to 1000 ms: if
    // the last refresh was 300 ms ago the wait is 700 ms, and it never falls below 500 ms.
    scheduleCountersRefresh(true, false);
    setIsWorking(false);
    co_return true;
}

QCoro::Task<bool> KorvanelModel::addToDefaultDeck(std::optional<LookupHit> hit, std::shared_ptr<MiningContextDraft> draft,
                                                  CancelToken token)
{
    // Checked up front, so a missing default deck gives a status message and no request.
    const std::optional<Deck> deck = defaultDeck();
    if (!deck) {
        setStatus(KorvanelLocalization::text(QStringLiteral("Выберите колоду по умолчанию в настройках.")));
        co_return false;
    }
    co_return co_await addCurrentHit(std::move(hit), deck->id, std::move(draft), std::move(token));
}

namespace {

QCoro::Task<void> loadDeckChoice(QPointer<KorvanelModel> model, LookupHit hit, CancelToken token)
{
    if (!model)
        co_return;
    // The deck list is fetched only when empty; the pointer is tested again afterwards because the
    // model may have gone during the wait.
    if (model->decks().isEmpty()) {
        co_await model->loadDecks(token);
        if (!model)
            co_return;
    }
    co_await model->loadVocabularyMembership(std::move(hit), std::nullopt, token);
}

} // namespace

void KorvanelModel::selectDeckForVocabulary(LookupHit hit, std::shared_ptr<MiningContextDraft> draft)
{
    setMiningSaveError(std::nullopt);
    m_account.pendingMiningDraft = std::move(draft);
    // Set before the loading starts, since a QCoro task runs at once up to its first suspension.
    // The hit is copied here because it is moved into that task below.
    setPendingVocabularyHit(hit);
    QCoro::Task<void> driver = runDetachedFollowUp(
        QPointer<KorvanelModel>(this), loadDeckChoice(QPointer<KorvanelModel>(this), std::move(hit), m_lifetime.token()));
    Q_UNUSED(driver);
}

} // namespace korvanel
