/*
 * Sends deck and card changes to the service and mirrors the accepted ones in the deck list, the
 * card cache and the list on screen. The gated edits share one shape: beginEditorMutation hands
 * out the account generation, the call's answer or exception is kept in a CallOutcome, and
 * failures are sorted out before local state is touched. A failed or refused call goes through
 * finishEditorMutation and then throws, while a changed account throws CancelledError without it.
 * Creating a deck stands apart: it reports a failure as status text and reloads the deck list
 * instead of patching it.
 */
#include "core/KorvanelModel.h"

#include "base/Errors.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/DeckCardRules.h"
#include "core/ErrorText.h"

#include <exception>

// The gated edits of decks and cards (renaming a deck, card actions, a card
// written by hand, bulk adds) and creating a deck. A gated edit refuses its
// input before the gate, holds `isWorking` from the gate to its end, and
// changes nothing local unless the service said "ok" for the same account.

namespace korvanel {

namespace {

// The ends of a gated call: a failure of the call, or the answer.
template<class Response>
struct CallOutcome {
    // Empty until the call returns, so it may be read only after failure has been found null.
    std::optional<Response> response;
    std::exception_ptr failure;
};

} // namespace

// Patches the deck in place after the answer rather than waiting for a new list;
// scheduleCountersRefresh is called afterwards.
QCoro::Task<void> KorvanelModel::editDeck(QString id, QString name, QString description, CancelToken token)
{
    KorvanelAPIClient::pathSegment(id); // an unusable id is refused before the gate
    const quint64 generation = beginEditorMutation();
    CallOutcome<BasicActionResponse> outcome;
    try {
        // The body takes copies, because the name and description are needed again for the local
        // update after the call.
        UpdateDeckRequest body{name, description};
        outcome.response = co_await m_api.updateDeck(id, std::move(body), token);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure) {
        finishEditorMutation(generation);
        std::rethrow_exception(outcome.failure);
    }
    // Checked before the answer is used: the decks in m_account may by now belong to another
    // account.
    if (generation != m_accountGeneration)
        throw CancelledError();
    if (!outcome.response->ok) {
        finishEditorMutation(generation);
        throw KorvanelError::invalidResponse();
    }

    QList<Deck> decks = m_account.decks;
    for (Deck& deck : decks) {
        if (deck.id == id) {
            deck.name = name;
            deck.description = description;
            deck.path.reset();
        }
    }
    setDecks(std::move(decks));
    // The selected deck is a copy of its own, so without this step it would keep the old name. It
    // is read back from the list just set, and becomes empty if the deck is no longer there.
    if (m_account.selectedDeck && m_account.selectedDeck->id == id) {
        std::optional<Deck> renamed;
        for (const Deck& deck : m_account.decks) {
            if (deck.id == id) {
                renamed = deck;
                break;
            }
        }
        setSelectedDeck(std::move(renamed));
    }
    scheduleCountersRefresh(true, true);
    finishEditorMutation(generation);
}

// Works in two passes: the action's field changes are applied to each target card and saved, then
// a move also takes the cards out of the source deck.
QCoro::Task<void> KorvanelModel::performCardAction(CardActionRequest request, QString deckID, CancelToken token)
{
    if (!DeckCardRules::acceptsCardAction(request, deckID, m_account.decks))
        throw KorvanelError::invalidResponse();
    const QSet<QString> targets = DeckCardRules::cardActionTargets(request);
    const quint64 generation = beginEditorMutation();
    CallOutcome<CardActionResponse> outcome;
    try {
        // Both endpoints answer with a CardActionResponse, so the checks and the local update
        // below serve either one.
        if (DeckCardRules::usesSingleCardEndpoint(request))
            outcome.response = co_await m_api.cardAction(request, token);
        else
            outcome.response = co_await m_api.vocabCardAction(request, token);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure) {
        finishEditorMutation(generation);
        std::rethrow_exception(outcome.failure);
    }
    if (generation != m_accountGeneration)
        throw CancelledError();
    if (!outcome.response->ok) {
        finishEditorMutation(generation);
        throw KorvanelError::invalidResponse();
    }

    const auto isTarget = [&](const DeckCard& card) { return targets.contains(card.cardId.value_or(QString())); };
    // Used for the cached list and the list on screen, which hold separate copies of the same
    // cards and would otherwise drift apart.
    const auto applyAction = [&](QList<DeckCard>& cards) {
        for (DeckCard& card : cards) {
            if (isTarget(card))
                card = card.applyingEditorUpdate(request);
        }
    };
    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    if (const auto entry = cache.find(deckID); entry != cache.end())
        applyAction(*entry);
    if (m_account.selectedDeckCardsID == deckID) {
        QList<DeckCard> shown = m_account.selectedDeckCards;
        applyAction(shown);
        setSelectedDeckCards(std::move(shown));
    }
    saveDeckCardsCache();
    QStringList changedDecks{deckID};
    // The destination's cards change too, so editorCardsChanged must hear of both decks.
    if (request.toDeckId)
        changedDecks.append(*request.toDeckId);
    editorCardsChanged(changedDecks, targets);

    if (request.action == QLatin1String("move")) {
        const auto isMoved = [&](const DeckCard& card) { return card.cardId && targets.contains(*card.cardId); };
        // Looked up afresh, so that no iterator is held across editorCardsChanged. Only the source
        // entry loses cards here; none are added to the destination's entry.
        if (const auto entry = cache.find(deckID); entry != cache.end())
            entry->removeIf(isMoved);
        QList<DeckCard> shown = m_account.selectedDeckCards;
        shown.removeIf(isMoved);
        setSelectedDeckCards(std::move(shown));
        // The save above still contained the moved cards, so the file has to be written a second
        // time.
        saveDeckCardsCache();
    }
    Q_EMIT deckCardsCacheChanged();
    finishEditorMutation(generation);
}

// The new card shown locally is the one the service returned, not one built from the request,
// which has been moved into the call.
QCoro::Task<void> KorvanelModel::createCustomCard(QString deckID, CreateCustomCardRequest request, CancelToken token)
{
    KorvanelAPIClient::pathSegment(deckID);
    const quint64 generation = beginEditorMutation();
    CallOutcome<CreateCustomCardResponse> outcome;
    try {
        outcome.response = co_await m_api.createCustomCard(deckID, std::move(request), token);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure) {
        finishEditorMutation(generation);
        std::rethrow_exception(outcome.failure);
    }
    if (generation != m_accountGeneration)
        throw CancelledError();
    if (!outcome.response->ok) {
        finishEditorMutation(generation);
        throw KorvanelError::invalidResponse();
    }

    DeckCardsCacheStore::Cache& cache = m_cachedDeckCardsByID.cards();
    // An uncached deck gets no entry, as loadDeckCards would take the one card for the whole deck.
    // Cache and shown list must grow together, because loadMoreDeckCards continues at the shown
    // length: 50 of 120 become 51 of 121, and index 51 is the card that was at 50 before.
    if (const auto entry = cache.find(deckID); outcome.response->card && entry != cache.end()) {
        entry->prepend(*outcome.response->card);
        if (m_account.selectedDeckCardsID == deckID) {
            QList<DeckCard> shown = m_account.selectedDeckCards;
            shown.prepend(*outcome.response->card);
            setSelectedDeckCards(std::move(shown));
        }
        // Every change of the cache reaches the file.
        saveDeckCardsCache();
        Q_EMIT deckCardsCacheChanged();
    }
    // Runs even when the answer carried no card or the deck is not cached, since the deck has
    // changed on the service either way.
    editorCardsChanged({deckID}, {});
    finishEditorMutation(generation);
}

// The words and the deck id are both checked before the gate, so a refused input never sets the
// working state. The new cards are not inserted locally; the caller gets the service's answer.
QCoro::Task<BulkAddResponse> KorvanelModel::addWords(QList<QString> words, QString deckID, CancelToken token)
{
    if (!DeckCardRules::acceptsBulkWords(words))
        throw KorvanelError::invalidResponse();
    KorvanelAPIClient::pathSegment(deckID);
    const quint64 generation = beginEditorMutation();
    CallOutcome<BulkAddResponse> outcome;
    try {
        outcome.response = co_await m_api.bulkAdd(std::move(words), deckID, token);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (outcome.failure) {
        finishEditorMutation(generation);
        std::rethrow_exception(outcome.failure);
    }
    if (generation != m_accountGeneration)
        throw CancelledError();
    if (!outcome.response->ok) {
        finishEditorMutation(generation);
        throw KorvanelError::invalidResponse();
    }
    // An accepted call may add nothing; then the deck is unchanged and there is nothing to
    // announce.
    if (outcome.response->added > 0)
        editorCardsChanged({deckID}, {});
    finishEditorMutation(generation);
    BulkAddResponse response = *outcome.response;
    co_return response;
}

// A name of spaces only does nothing, and " Verbs " is sent as "Verbs". A failed creation does not
// throw to the caller.
QCoro::Task<void> KorvanelModel::createDeck(QString name, CancelToken token)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    std::exception_ptr failure;
    try {
        CreateDeckRequest request{trimmed, std::nullopt}; // named: a braced temporary inside co_await trips GCC 12
        co_await m_api.createDeck(std::move(request), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setStatus(errorText(failure));
        co_return;
    }
    // The answer to the creation is not used, so the new deck becomes visible through this reload.
    co_await loadDecks(token);
}

} // namespace korvanel
