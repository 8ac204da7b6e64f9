/*
 * Finds a card by id in the deck's cached list or, failing that, in the list on screen, and swaps
 * a newly fetched version into both. The fetch pages through search results, completes two
 * metadata fields, then stores the card without a further wait. Every reply is checked against the
 * account generation and mutation version noted at the start, so a change during a wait ends the
 * refresh with CancelledError before anything is stored.
 */
#include "core/KorvanelModel.h"

#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "core/DeckCardRules.h"
#include "model/KorvanelCard.h"

#include <algorithm>

// One card: the newest local copy, and a fresh copy from the service (found
// by searching the deck for its front text) put in place of the old.

namespace korvanel {

// The cache is asked first because the list on screen may be only the first part of the deck.
std::optional<DeckCard> KorvanelModel::latestDeckCard(const QString& id, const QString& deckID)
{
    const auto matches = [&](const DeckCard& card) { return card.id() == id; };
    const DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    if (const auto entry = cache.constFind(deckID); entry != cache.cend()) {
        if (const auto card = std::find_if(entry->cbegin(), entry->cend(), matches); card != entry->cend())
            return *card;
    }
    if (m_account.selectedDeckCardsID == deckID) {
        const QList<DeckCard>& shown = m_account.selectedDeckCards;
        if (const auto card = std::find_if(shown.cbegin(), shown.cend(), matches); card != shown.cend())
            return *card;
    }
    return std::nullopt;
}

QCoro::Task<DeckCard> KorvanelModel::refreshDeckCard(DeckCard card, QString deckID, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    const quint64 version = m_deckCardsMutationVersion;
    const auto checkStale = [&] {
        if (generation != m_accountGeneration || version != m_deckCardsMutationVersion)
            throw CancelledError();
    };
    token.throwIfCancelled();
    const QString identity = card.id();
    const auto matches = [&](const DeckCard& each) { return each.id() == identity; };

    std::optional<DeckCard> updated;
    for (qint64 page = 1;; ++page) {
        const DeckCardsResponse response =
            co_await fetchDeckCardsPage(deckID, card.displayFront(), page, DeckCardRules::detailsPageSize, token);
        checkStale();
        // A front text can find several cards, so only an equal id ends the loop.
        if (const auto found = std::find_if(response.cards.cbegin(), response.cards.cend(), matches);
            found != response.cards.cend()) {
            updated = *found;
            break;
        }
        // With a pageTotal of 3, page 2 goes on (3 < 3 is false) and page 3 throws (3 < 4). The
        // loop is therefore left normally only with updated set, which the code below relies on.
        if (DeckCardRules::pageTotal(response.pageCount) < page + 1)
            throw KorvanelError::invalidResponse();
        token.throwIfCancelled();
    }

    // Looked up after the waits. Local values replace the fetched ones even when empty, and an
    // empty one leads to the metadata request below if the card has a cardId.
    if (const std::optional<DeckCard> local = latestDeckCard(identity, deckID)) {
        updated->createdAt = local->createdAt;
        updated->jitenRank = local->jitenRank;
    }
    if (updated->cardId && (!updated->createdAt || !updated->jitenRank)) {
        QList<QString> ids{*updated->cardId}; // a braced list inside co_await trips GCC 12
        const CardsResponse metadata = co_await m_api.cardMetadata(std::move(ids), token);
        checkStale();
        const auto listed = std::find_if(metadata.cards.cbegin(), metadata.cards.cend(),
                                         [&](const KorvanelCard& each) { return each.cardId == updated->cardId; });
        if (listed != metadata.cards.cend()) {
            updated->createdAt = listed->createdAt;
            updated->jitenRank = listed->jitenRank;
        }
    }

    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    // Replaced in place to keep the deck's order. An uncached deck gets no entry, since
    // loadDeckCards would take a single card for the whole deck.
    if (const auto entry = cache.find(deckID); entry != cache.end()) {
        if (const auto old = std::find_if(entry->begin(), entry->end(), matches); old != entry->end()) {
            *old = *updated;
            saveDeckCardsCache();
        }
    }
    if (m_account.selectedDeckCardsID == deckID) {
        QList<DeckCard> shown = m_account.selectedDeckCards;
        if (const auto old = std::find_if(shown.begin(), shown.end(), matches); old != shown.end()) {
            *old = *updated;
            setSelectedDeckCards(std::move(shown));
        }
    }
    Q_EMIT deckCardsCacheChanged();
    DeckCard result = *updated;
    co_return result;
}

} // namespace korvanel
