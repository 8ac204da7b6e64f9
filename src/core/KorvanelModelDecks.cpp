/*
 * Fetches the deck list and changes the default deck, reporting each outcome through the status
 * text. Both coroutines end by replacing the whole list with the service's, and each uses its own
 * flag to turn away a second call while one is running.
 */
#include "core/KorvanelModel.h"

#include "client/KorvanelAPIClient.h"
#include "core/ErrorText.h"
#include "model/CardActionRecords.h"
#include "model/KorvanelLocalization.h"

#include <exception>

// The deck list on demand, the default deck and choosing another one.

namespace korvanel {

QCoro::Task<void> KorvanelModel::loadDecks(CancelToken token)
{
    if (m_account.isLoadingDeckList)
        co_return;
    // These three values are compared after the await. If the account, cards or counters changed
    // meanwhile, the fetched list is dropped without a status message, so older data cannot
    // overwrite newer.
    const quint64 generation = m_accountGeneration;
    const quint64 mutationVersion = m_deckCardsMutationVersion;
    const quint64 countersVersion = m_countersVersion;
    m_account.isLoadingDeckList = true;

    std::exception_ptr failure;
    try {
        QList<Deck> decks = co_await fetchDeckList(token);
        if (generation == m_accountGeneration && mutationVersion == m_deckCardsMutationVersion
            && countersVersion == m_countersVersion) {
            setDecks(std::move(decks));
            normalizeReviewDeckSelection();
            setStatus(KorvanelLocalization::text(QStringLiteral("Колоды обновлены.")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && generation == m_accountGeneration)
        setStatus(errorText(failure));
    // After an account change the flag is left alone, since it may belong to another load by then.
    if (generation == m_accountGeneration)
        m_account.isLoadingDeckList = false;
}

std::optional<Deck> KorvanelModel::defaultDeck() const
{
    // A missing isDefault counts as false, and the first flagged deck wins.
    for (const Deck& deck : m_account.decks) {
        if (deck.isDefault.value_or(false))
            return deck;
    }
    return std::nullopt;
}

QCoro::Task<void> KorvanelModel::setDefaultDeck(Deck deck, CancelToken token)
{
    if (m_account.isLoadingModule)
        co_return;
    // Choosing the current default again sends no request.
    const std::optional<Deck> current = defaultDeck();
    if (current && current->id == deck.id)
        co_return;
    setIsLoadingModule(true);
    std::exception_ptr failure;
    try {
        co_await m_api.setDefaultDeck(deck.id, token);
        // The list is fetched again instead of edited here, so the old default's flag also comes
        // from the service.
        QList<Deck> decks = co_await fetchDeckList(token);
        setDecks(std::move(decks));
        setStatus(KorvanelLocalization::text(QStringLiteral("Колода по умолчанию обновлена.")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        setStatus(errorText(failure));
    setIsLoadingModule(false);
}

} // namespace korvanel
