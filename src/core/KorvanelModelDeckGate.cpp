/*
 * Guards card edits and clears what they outdate. A caller takes the gate with
 * beginEditorMutation, reports changed decks and cards through editorCardsChanged, and hands the
 * returned generation to finishEditorMutation. The raised mutation version lets loads that span
 * the edit see that their answer is out of date.
 */
#include "core/KorvanelModel.h"

#include "client/KorvanelError.h"
#include "core/DeckCardsCacheStore.h"
#include "model/KorvanelLocalization.h"

// The editor gate (one deck or card edit at a time, never beside another
// operation or a grade waiting to be resent) and what a change of cards
// makes stale; the open deck and the cache file.

namespace korvanel {

void KorvanelModel::openDeck(std::optional<Deck> deck)
{
    setSelectedDeck(std::move(deck));
}

quint64 KorvanelModel::beginEditorMutation()
{
    // A caller without a token is refused with the same 409 as one that meets running work.
    if (m_account.isWorking || m_account.pendingReviewRequest || m_activeToken.isEmpty())
        throw KorvanelError::http(409, KorvanelLocalization::text(QStringLiteral("Дождитесь завершения текущей операции.")));
    setIsWorking(true);
    pauseReviewClock();
    return m_accountGeneration;
}

void KorvanelModel::finishEditorMutation(quint64 generation)
{
    // After an account change the working flag and review clock are no longer this edit's to
    // touch.
    if (generation != m_accountGeneration)
        return;
    setIsWorking(false);
    if (m_account.isReviewVisible)
        beginReviewTiming();
}

void KorvanelModel::editorCardsChanged(const QStringList& deckIDs, const QSet<QString>& cardIDs)
{
    // Raised first, so loadDecks and loadVocabularyMembership, if suspended now, drop their
    // results when they resume.
    ++m_deckCardsMutationVersion;

    setVocabularyDeckIDsByHitID({});
    m_account.loadedVocabularyMembershipDeckIDsByHitID.clear();
    // The loading marks go too; otherwise a new membership call would skip decks whose running
    // search is about to be discarded.
    m_account.loadingVocabularyMembershipDeckIDsByHitID.clear();

    m_account.hasLoadedReviewQueue = false;
    if (!cardIDs.isEmpty()) {
        QList<QueueItem> items = m_account.queueItems;
        items.removeIf([&](const QueueItem& item) { return cardIDs.contains(item.cardId.value_or(QString())); });
        setQueueItems(std::move(items));
    }
    if (m_account.isReviewVisible)
        startDetachedQueueLoad(true);

    // An undo for a changed card is dropped; one for another card stays.
    if (m_account.lastReviewUndo) {
        const auto member = m_account.lastReviewUndo->payload.constFind(QStringLiteral("cardId"));
        if (member != m_account.lastReviewUndo->payload.cend()) {
            const std::optional<QString> cardID = member->displayString();
            if (cardID && cardIDs.contains(*cardID))
                setLastReviewUndo(std::nullopt);
        }
    }

    // Only the refresh time is removed; the cached cards themselves are not touched here.
    for (const QString& deckID : deckIDs)
        m_account.deckCacheUpdatedAt.remove(deckID);

    if (m_account.selectedDeck && deckIDs.contains(m_account.selectedDeck->id))
        scheduleDeckCardsCacheRefresh(QSet<QString>{m_account.selectedDeck->id});

    scheduleCountersRefresh(true, true);
}

void KorvanelModel::saveDeckCardsCache()
{
    saveDeckCardsCache(m_activeToken);
}

void KorvanelModel::saveDeckCardsCache(const QString& token)
{
    DeckCardsCacheStore::save(m_cachedDeckCardsByID.cards(), token);
}

} // namespace korvanel
