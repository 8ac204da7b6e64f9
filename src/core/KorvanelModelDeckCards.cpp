#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "core/DeckCardRules.h"
#include "core/ErrorText.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <utility>

// The open deck's cards, 50 at a time: from the cache at once (and then
// refreshed in the background when old), else loaded whole and cached;
// further pages from the cache or from the service; and the whole list for
// the screen's filter.
//
// The screens cannot tie a load to their lifetime, so a load that ends after
// another deck was opened publishes nothing (the deck screens also cancel
// it when another deck opens).

namespace korvanel {

QCoro::Task<void> KorvanelModel::loadDeckCards(Deck deck, CancelToken token)
{
    const QString deckID = deck.id;
    if (m_cachedDeckCardsByID.cards().contains(deckID)) {
        const auto refreshed = m_account.deckCacheUpdatedAt.constFind(deckID);
        const std::optional<std::chrono::nanoseconds> refreshedAt =
            refreshed == m_account.deckCacheUpdatedAt.cend() ? std::nullopt : std::optional(*refreshed);
        if (DeckCardRules::isRefreshDue(refreshedAt, m_clock.monotonicNow()))
            scheduleDeckCardsCacheRefresh(QSet<QString>{deckID});
        // Looked up again: the refresh above starts synchronously.
        const DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
        if (const auto entry = cache.constFind(deckID); entry != cache.cend()) {
            showDeckCards(deckID, *entry, DeckCardRules::shownPageSize);
            m_selectedDeckCardsPage = 1;
        }
        co_return;
    }

    const quint64 generation = m_accountGeneration;
    setIsLoadingDeckCards(true);
    const quint64 version = m_deckCardsMutationVersion;
    std::optional<QList<DeckCard>> cards;
    std::exception_ptr failure;
    try {
        cards = co_await fetchOrderedDeckCards(deckID, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != m_accountGeneration)
        co_return;
    const bool stillOpen = m_account.selectedDeck && m_account.selectedDeck->id == deckID;
    if (failure) {
        if (!isCancellation(failure) && stillOpen) {
            // A preview may have made an entry meanwhile; then the shown list stays.
            if (!m_cachedDeckCardsByID.cards().contains(deckID)) {
                setSelectedDeckCards({});
                m_account.selectedDeckCardsID.reset();
                setHasMoreDeckCards(false);
            }
            setStatus(errorText(failure));
        }
        setIsLoadingDeckCards(false);
        co_return;
    }
    if (version != m_deckCardsMutationVersion) {
        setIsLoadingDeckCards(false);
        co_return;
    }
    m_cachedDeckCardsByID.cards().insert(deckID, *cards);
    m_account.deckCacheUpdatedAt.insert(deckID, m_clock.monotonicNow());
    saveDeckCardsCache();
    if (stillOpen) {
        showDeckCards(deckID, *cards, DeckCardRules::shownPageSize);
        m_selectedDeckCardsPage = 1;
    }
    Q_EMIT deckCardsCacheChanged();
    setIsLoadingDeckCards(false);
}

QCoro::Task<void> KorvanelModel::loadMoreDeckCards(Deck deck, CancelToken token)
{
    const QString deckID = deck.id;
    if (m_account.selectedDeckCardsID != deckID || !m_account.hasMoreDeckCards || m_account.isLoadingMoreDeckCards)
        co_return;
    const quint64 generation = m_accountGeneration;
    setIsLoadingMoreDeckCards(true);

    const DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    if (const auto entry = cache.constFind(deckID); entry != cache.cend()) {
        QList<DeckCard> shown = m_account.selectedDeckCards;
        shown.append(entry->mid(shown.size(), DeckCardRules::shownPageSize));
        const bool hasMore = shown.size() < entry->size();
        setSelectedDeckCards(std::move(shown));
        ++m_selectedDeckCardsPage;
        setHasMoreDeckCards(hasMore);
        setIsLoadingMoreDeckCards(false);
        co_return;
    }

    const quint64 version = m_deckCardsMutationVersion;
    const int page = m_selectedDeckCardsPage;
    std::optional<DeckCardsResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await fetchDeckCardsPage(deckID, std::nullopt, page + 1, DeckCardRules::shownPageSize, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != m_accountGeneration)
        co_return;
    if (failure) {
        setStatus(errorText(failure));
        setIsLoadingMoreDeckCards(false);
        co_return;
    }
    if (version == m_deckCardsMutationVersion && m_account.selectedDeckCardsID == deckID) {
        QList<DeckCard> shown = m_account.selectedDeckCards;
        shown.append(response->cards);
        setSelectedDeckCards(std::move(shown));
        m_selectedDeckCardsPage = int(response->page.value_or(page + 1));
        setHasMoreDeckCards(response->pageCount && m_selectedDeckCardsPage < *response->pageCount);
    }
    setIsLoadingMoreDeckCards(false);
}

const QList<DeckCard>& KorvanelModel::deckCardsForDisplay(const Deck& deck)
{
    const DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    if (const auto entry = cache.constFind(deck.id); entry != cache.cend())
        return *entry;
    if (m_account.selectedDeckCardsID == deck.id)
        return m_account.selectedDeckCards;
    static const QList<DeckCard> none;
    return none;
}

void KorvanelModel::scheduleDeckCardsCacheRefresh(std::optional<QSet<QString>> deckIDs)
{
    if (m_activeToken.isEmpty())
        return;
    if (deckIDs)
        m_account.dirtyDeckIDs.unite(*deckIDs);
    else if (m_account.selectedDeck)
        m_account.dirtyDeckIDs.insert(m_account.selectedDeck->id);
    if (m_deckCardsCacheRefreshTask.isRunning() || m_deckCardsRefreshQueuedFor == m_accountGeneration)
        return; // the running (or starting) drain takes the new ones over
    // The drain starts once the caller's own work is done, so decks marked
    // in one go are taken in their order, not in the order of marking.
    m_deckCardsRefreshQueuedFor = m_accountGeneration;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::optional<quint64> queued = std::exchange(m_deckCardsRefreshQueuedFor, std::nullopt);
            if (queued != m_accountGeneration || m_deckCardsCacheRefreshTask.isRunning())
                return;
            const quint64 generation = m_accountGeneration;
            m_deckCardsCacheRefreshTask.start(
                [this, generation](CancelToken token) { return runDeckCardsCacheRefresh(generation, token); });
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> KorvanelModel::runDeckCardsCacheRefresh(quint64 generation, CancelToken token)
{
    const auto isListed = [this](const QString& deckID) {
        return std::any_of(m_account.decks.cbegin(), m_account.decks.cend(), [&](const Deck& deck) { return deck.id == deckID; });
    };
    for (;;) {
        if (generation != m_accountGeneration || token.isCancelled())
            co_return; // the reset or the cancel has dealt with the handle
        if (m_account.dirtyDeckIDs.isEmpty())
            break;
        const QString deckID = *std::min_element(m_account.dirtyDeckIDs.cbegin(), m_account.dirtyDeckIDs.cend());
        m_account.dirtyDeckIDs.remove(deckID);
        const quint64 version = m_deckCardsMutationVersion;

        std::optional<QList<DeckCard>> cards;
        std::exception_ptr failure;
        try {
            cards = co_await fetchOrderedDeckCards(deckID, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Put back only when the load was cancelled under it (a card
            // change): any other failure drops the deck until it is marked
            // dirty again, so a failing deck never loops.
            if (isCancellation(failure) && generation == m_accountGeneration && !token.isCancelled() && isListed(deckID))
                m_account.dirtyDeckIDs.insert(deckID);
            continue;
        }
        if (generation != m_accountGeneration || token.isCancelled())
            co_return;
        if (version != m_deckCardsMutationVersion) {
            m_account.dirtyDeckIDs.insert(deckID);
            continue;
        }
        if (!isListed(deckID))
            continue; // deleted meanwhile: not cached again
        m_cachedDeckCardsByID.cards().insert(deckID, *cards);
        m_account.deckCacheUpdatedAt.insert(deckID, m_clock.monotonicNow());
        saveDeckCardsCache();
        if (m_account.selectedDeck && m_account.selectedDeck->id == deckID) {
            const qsizetype shown = m_account.selectedDeckCardsID == deckID ? m_account.selectedDeckCards.size() : 0;
            showDeckCards(deckID, *cards, std::max(DeckCardRules::shownPageSize, shown));
        }
        Q_EMIT deckCardsCacheChanged();
    }
    if (generation == m_accountGeneration)
        m_deckCardsCacheRefreshTask.release();
}

} // namespace korvanel
