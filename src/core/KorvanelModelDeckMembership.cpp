#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "core/DeckCardRules.h"

#include <algorithm>
#include <exception>

// Which decks hold a looked-up word. The service has no such question, so
// each deck's cards are searched for it (from a fresh cache, else the
// service's card search), one deck after another, and the answer is kept
// per word and deck until the cards change.

namespace korvanel {

bool KorvanelModel::hasVocabulary(const LookupHit& hit, const QString& deckID) const
{
    const auto known = m_account.vocabularyDeckIDsByHitID.constFind(hit.id());
    return known != m_account.vocabularyDeckIDsByHitID.cend() && known->contains(deckID);
}

QCoro::Task<void> KorvanelModel::loadVocabularyMembership(LookupHit hit, std::optional<QStringList> deckIDs, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    const QString key = hit.id();
    QSet<QString> toLoad;
    if (deckIDs) {
        toLoad = QSet<QString>(deckIDs->cbegin(), deckIDs->cend());
    } else {
        for (const Deck& deck : m_account.decks)
            toLoad.insert(deck.id);
    }
    toLoad.subtract(m_account.loadedVocabularyMembershipDeckIDsByHitID.value(key));
    toLoad.subtract(m_account.loadingVocabularyMembershipDeckIDsByHitID.value(key));
    if (m_account.decks.isEmpty() || toLoad.isEmpty())
        co_return;
    m_account.loadingVocabularyMembershipDeckIDsByHitID[key].unite(toLoad);

    // Only this load's matches: they are joined with the entry as it is at
    // the end, so a load for other decks of the same word running meanwhile
    // keeps its matches.
    QSet<QString> found;
    const quint64 version = m_deckCardsMutationVersion;
    const auto holdsHit = [&](const DeckCard& card) { return DeckCardRules::holdsWord(card, hit.jp, hit.kana); };
    bool complete = true;
    const QList<Deck> decks = m_account.decks;
    for (const Deck& deck : decks) {
        if (!toLoad.contains(deck.id))
            continue;
        if (token.isCancelled()) {
            complete = false;
            break;
        }
        const auto refreshed = m_account.deckCacheUpdatedAt.constFind(deck.id);
        const std::optional<std::chrono::nanoseconds> refreshedAt =
            refreshed == m_account.deckCacheUpdatedAt.cend() ? std::nullopt : std::optional(*refreshed);
        const DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
        const auto entry = cache.constFind(deck.id);
        if (DeckCardRules::answersMembership(refreshedAt, m_clock.monotonicNow()) && entry != cache.cend()) {
            if (std::any_of(entry->cbegin(), entry->cend(), holdsHit))
                found.insert(deck.id);
            continue;
        }
        for (qint64 page = 1;; ++page) {
            std::optional<DeckCardsResponse> response;
            try {
                response = co_await fetchDeckCardsPage(deck.id, hit.jp, page, DeckCardRules::membershipPageSize, token);
            } catch (...) {
                complete = false;
            }
            if (!complete || generation != m_accountGeneration || version != m_deckCardsMutationVersion) {
                complete = false;
                break;
            }
            if (std::any_of(response->cards.cbegin(), response->cards.cend(), holdsHit)) {
                found.insert(deck.id);
                break;
            }
            if (page >= response->pageCount.value_or(1))
                break;
            if (token.isCancelled()) {
                complete = false;
                break;
            }
        }
        if (!complete)
            break;
    }

    if (complete && generation == m_accountGeneration && version == m_deckCardsMutationVersion) {
        DeckIDsByHitID known = m_account.vocabularyDeckIDsByHitID;
        known[key].unite(found);
        setVocabularyDeckIDsByHitID(std::move(known));
        m_account.loadedVocabularyMembershipDeckIDsByHitID[key].unite(toLoad);
    }
    if (generation == m_accountGeneration) {
        const auto loading = m_account.loadingVocabularyMembershipDeckIDsByHitID.find(key);
        if (loading != m_account.loadingVocabularyMembershipDeckIDsByHitID.end())
            loading->subtract(toLoad);
    }
}

} // namespace korvanel
