/*
 * Gathers what a deck deletion needs to know, carries the deletion out, and deletes single cards.
 * Preparation refreshes the deck list and returns the card count and possible destinations;
 * deleteDeck checks that information again against the current decks before it calls the service.
 * Both deletions change local state only after an "ok" for the same account generation, and first
 * raise the mutation version so that card loads already under way cannot bring deleted cards back.
 * The cache, the list on screen, the deck list and the review queue are then brought into line in
 * one run without waits.
 */
#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/DeckCardRules.h"
#include "core/ErrorText.h"
#include "model/KorvanelLocalization.h"

#include <algorithm>
#include <exception>

// Deleting a deck (what the deletion sheet offers, then the deletion with
// its refusals and everything it makes stale) and deleting one card.

namespace korvanel {

// Throws CancelledError if the account changes or the token is cancelled during a wait, and
// invalidResponse if the service no longer lists the deck or gives no usable count.
QCoro::Task<DeckDeletionInfo> KorvanelModel::prepareDeckDeletion(QString id, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    QList<Deck> decks = co_await fetchDeckList(token);
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    const auto found = std::find_if(decks.cbegin(), decks.cend(), [&](const Deck& deck) { return deck.id == id; });
    if (found == decks.cend())
        throw KorvanelError::invalidResponse();
    DeckDeletionInfo info;
    info.deck = *found;
    if (info.deck.cardCount && *info.deck.cardCount >= 0) {
        info.cardCount = *info.deck.cardCount;
    } else {
        // The list gave no count, or a negative one. Page 1 with one card per page is enough,
        // because only the total is read.
        const DeckCardsResponse page = co_await fetchDeckCardsPage(id, std::nullopt, 1, 1, token);
        if (generation != m_accountGeneration || token.isCancelled())
            throw CancelledError();
        if (!page.total || *page.total < 0)
            throw KorvanelError::invalidResponse();
        info.cardCount = *page.total;
    }
    // Stored only now, so a failed count leaves the known decks as they were. The found iterator
    // must not be used after this move; info.deck is already a copy.
    setDecks(std::move(decks));
    for (const Deck& deck : m_account.decks) {
        if (deck.parentId == id)
            info.hasChildren = true;
        if (deck.id != id)
            info.destinations.append(deck);
    }
    co_return info;
}

// A refusal is thrown before any state changes. Once isWorking is set, each exit goes through
// finish, except the one for a changed account, where finish would do nothing anyway.
QCoro::Task<void> KorvanelModel::deleteDeck(DeckDeletionInfo info, DeckDeletionAction action, CancelToken token)
{
    const bool busy = m_account.isWorking || m_account.isLoadingModule || m_account.pendingReviewRequest;
    if (const auto refusal = DeckCardRules::deckDeletionRefusal(info, action, m_account.decks, busy))
        throw KorvanelError::http(refusal->status, KorvanelLocalization::text(refusal->text));
    const QString deckID = info.deck.id; // the current deck's id, which the checks found equal
    std::optional<QString> moveTarget;
    if (action.kind() == DeckDeletionAction::Kind::moveCards)
        moveTarget = action.toDeckID();

    const quint64 generation = m_accountGeneration;
    const QString startToken = m_activeToken;
    setIsWorking(true);
    pauseReviewClock();
    // Undoes setIsWorking and pauseReviewClock, but only for the account that started the
    // deletion, so a late answer cannot clear the flag of a newer one.
    const auto finish = [this, generation] {
        if (generation != m_accountGeneration)
            return;
        setIsWorking(false);
        if (m_account.isReviewVisible)
            beginReviewTiming();
    };

    std::optional<BasicActionResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await m_api.deleteDeck(deckID, action, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        finish();
        std::rethrow_exception(failure);
    }
    if (generation != m_accountGeneration)
        throw CancelledError();
    if (!response->ok) {
        finish();
        throw KorvanelError::invalidResponse();
    }

    // Loads compare this number with the one they started from and discard their result when it
    // differs. Without the step, a load already running could cache the deleted deck again.
    ++m_deckCardsMutationVersion;
    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    cache.remove(deckID);
    // The target's cached list lacks the cards just moved into it. With the entry gone,
    // loadDeckCards fetches that deck whole at its next opening.
    if (moveTarget)
        cache.remove(*moveTarget);
    saveDeckCardsCache(startToken);
    setVocabularyDeckIDsByHitID({});
    m_account.loadedVocabularyMembershipDeckIDsByHitID.clear();
    m_account.loadingVocabularyMembershipDeckIDsByHitID.clear();
    QList<Deck> decks = m_account.decks;
    decks.removeIf([&](const Deck& deck) { return deck.id == deckID; });
    setDecks(std::move(decks));
    normalizeReviewDeckSelection();
    // Queued items, the undo and the revealed answer may belong to cards of this deck, so the
    // review state is emptied, and loaded anew below if the review is visible.
    m_account.hasLoadedReviewQueue = false;
    setQueueItems({});
    setLastReviewUndo(std::nullopt);
    setReviewDue(std::nullopt);
    setIsAnswerRevealed(false);
    setOverview(std::nullopt);
    setDue(std::nullopt);
    if (m_account.selectedDeck && m_account.selectedDeck->id == deckID)
        setSelectedDeck(std::nullopt);
    if (m_account.selectedDeckCardsID == deckID) {
        setSelectedDeckCards({});
        m_account.selectedDeckCardsID.reset();
        // loadMoreDeckCards asks for this number plus one, so it must not keep the count of the
        // deleted deck.
        m_selectedDeckCardsPage = 1;
        setHasMoreDeckCards(false);
    }
    setStatus(KorvanelLocalization::text(QStringLiteral("Колода удалена.")));
    scheduleCountersRefresh(true, true);
    if (m_account.isReviewVisible)
        startDetachedQueueLoad(true);
    Q_EMIT deckCardsCacheChanged();
    finish();
}

// Does not set isWorking. A card without an id is ignored silently, a refused deletion throws, and
// an account change during the wait ends the call quietly with no local change.
QCoro::Task<void> KorvanelModel::deleteDeckCard(DeckCard card, QString deckID, CancelToken token)
{
    if (!card.cardId || card.cardId->isEmpty())
        co_return;
    const QString cardID = *card.cardId;
    // A grade kept for resending names its card: deleting that card would
    // leave a resend that can never succeed.
    if (m_account.pendingReviewRequest && m_account.pendingReviewRequest->cardId == cardID)
        throw KorvanelError::http(409, KorvanelLocalization::text(QStringLiteral("Дождитесь завершения текущей операции.")));
    const QString startToken = m_activeToken;
    const quint64 generation = m_accountGeneration;
    const BasicActionResponse response = co_await m_api.deleteDeckCard(cardID, token);
    if (!response.ok)
        throw ModelError(KorvanelLocalization::text(QStringLiteral("Не удалось удалить карточку.")), QStringLiteral("Korvanel"),
                         1);
    if (generation != m_accountGeneration)
        co_return;

    ++m_deckCardsMutationVersion;
    setVocabularyDeckIDsByHitID({});
    m_account.loadedVocabularyMembershipDeckIDsByHitID.clear();
    m_account.hasLoadedReviewQueue = false;
    QList<QueueItem> items = m_account.queueItems;
    items.removeIf([&](const QueueItem& item) { return item.cardId == cardID; });
    setQueueItems(std::move(items));

    // A card with no cardId never equals the deleted id, so it stays.
    const auto isDeleted = [&](const DeckCard& each) { return each.cardId == cardID; };
    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    // This iterator is used again for the shown list below, so no entry may be added to or removed
    // from the cache in between.
    const auto entry = cache.find(deckID);
    if (entry != cache.end())
        entry->removeIf(isDeleted);
    saveDeckCardsCache(startToken);

    if (m_account.selectedDeckCardsID == deckID) {
        const qsizetype shownBefore = m_account.selectedDeckCards.size();
        QList<DeckCard> shown = m_account.selectedDeckCards;
        shown.removeIf(isDeleted);
        // The cached list fills the gap on screen. With 50 shown of 120, the cache drops to 119,
        // 50 are shown again and more remain (119 > 50); with 50 of 50, 49 are left and nothing
        // more is offered. Without an entry the shown list just loses the card.
        if (entry != cache.end()) {
            shown = entry->mid(0, shownBefore);
            setHasMoreDeckCards(entry->size() > shown.size());
        }
        setSelectedDeckCards(std::move(shown));
    }

    QList<Deck> decks = m_account.decks;
    for (Deck& deck : decks) {
        // A count of 0 stays 0, and an unknown count stays unknown.
        if (deck.id == deckID && deck.cardCount)
            deck.cardCount = std::max<qint64>(0, *deck.cardCount - 1);
    }
    setDecks(std::move(decks));
    // The selected deck is held as a separate copy, so it is set again to receive the lowered
    // count.
    if (m_account.selectedDeck && m_account.selectedDeck->id == deckID) {
        std::optional<Deck> current;
        for (const Deck& deck : m_account.decks) {
            if (deck.id == deckID) {
                current = deck;
                break;
            }
        }
        setSelectedDeck(std::move(current));
    }
    // loadDeckCards measures the age of the cached list from this time when it decides on a
    // background refresh.
    m_account.deckCacheUpdatedAt.insert(deckID, m_clock.monotonicNow());
    scheduleCountersRefresh(true, false);
    Q_EMIT deckCardsCacheChanged();
}

} // namespace korvanel
