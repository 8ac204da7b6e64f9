/*
 * Decides, from the values passed in, whether deck and card operations may go ahead and how paged
 * or cached data is to be taken. The functions change nothing and receive the time, the deck list
 * and the busy flag as arguments, so an answer holds only for the moment those describe. Card
 * actions are judged by their distinct targets, and a deck deletion by both its own info and the
 * current list.
 */
#include "core/DeckCardRules.h"

#include <algorithm>

namespace korvanel::DeckCardRules {

QSet<QString> cardActionTargets(const CardActionRequest& request)
{
    // An empty list returns here too, so acceptsCardAction() refuses it even when cardId is set.
    if (request.cardIds)
        return QSet<QString>(request.cardIds->cbegin(), request.cardIds->cend());
    if (request.cardId)
        return {*request.cardId};
    return {};
}

bool usesSingleCardEndpoint(const CardActionRequest& request)
{
    static const QSet<QString> singleCardActions{QStringLiteral("suspend"), QStringLiteral("unsuspend"), QStringLiteral("bury"),
                                                 QStringLiteral("unbury")};
    // A cardIds list rules the single-card path out, even with one id in it.
    return !request.cardIds && singleCardActions.contains(request.action);
}

bool acceptsCardAction(const CardActionRequest& request, const QString& deckID, const QList<Deck>& decks)
{
    // Repeats collapse in the set: 1001 ids with one of them given twice count as 1000 and pass.
    const qsizetype count = cardActionTargets(request).size();
    if (count < 1 || count > maximumCardActionIDs)
        return false;
    if (request.toDeckId) {
        const QString& target = *request.toDeckId;
        if (target == deckID)
            return false;
        return std::any_of(decks.cbegin(), decks.cend(), [&](const Deck& deck) { return deck.id == target; });
    }
    return true;
}

bool acceptsBulkWords(const QList<QString>& words)
{
    return !words.isEmpty() && words.size() <= maximumBulkWords;
}

qint64 pageTotal(const std::optional<qint64>& pageCount)
{
    // A count of 0 or below also becomes 1, so the total is never less than one page.
    return pageCount && *pageCount >= 2 ? *pageCount : 1;
}

bool isRefreshDue(const std::optional<std::chrono::nanoseconds>& refreshedAt, std::chrono::nanoseconds now)
{
    // At an age of exactly 30 s this is true and answersMembership() false; for the same arguments
    // the two are always opposites.
    return !refreshedAt || now - *refreshedAt >= cacheFreshness;
}

bool answersMembership(const std::optional<std::chrono::nanoseconds>& refreshedAt, std::chrono::nanoseconds now)
{
    return refreshedAt && now - *refreshedAt < cacheFreshness;
}

bool holdsWord(const DeckCard& card, const QString& jp, const QString& kana)
{
    // A missing form never matches. Only the card's side is trimmed, so jp and kana have to arrive
    // without outer spaces.
    const std::optional<QString> forms[] = {card.jp, card.word ? card.word->jp : std::nullopt, card.front};
    const bool written = std::any_of(std::begin(forms), std::end(forms),
                                     [&](const std::optional<QString>& form) { return form && form->trimmed() == jp; });
    if (!written)
        return false;
    const QString reading = card.displayReading().trimmed();
    return kana.isEmpty() || reading.isEmpty() || reading == kana;
}

std::optional<DeletionRefusal> deckDeletionRefusal(const DeckDeletionInfo& info, const DeckDeletionAction& action,
                                                   const QList<Deck>& decks, bool busy)
{
    const DeletionRefusal notDeletable{400, QStringLiteral("Эту колоду нельзя удалить.")};
    // Tested before the deck itself, so a busy caller gets 409 even for a deck that could not be
    // deleted anyway.
    if (busy)
        return DeletionRefusal{409, QStringLiteral("Дождитесь завершения текущей операции.")};
    if (info.deck.isDefault.value_or(false) || info.hasChildren)
        return notDeletable;
    // The info may differ from the list, so the deck is looked up again: one that is gone, has
    // become the default or has gained a child there is refused.
    const auto current = std::find_if(decks.cbegin(), decks.cend(), [&](const Deck& deck) { return deck.id == info.deck.id; });
    if (current == decks.cend() || current->isDefault.value_or(false))
        return notDeletable;
    if (std::any_of(decks.cbegin(), decks.cend(), [&](const Deck& deck) { return deck.parentId == current->id; }))
        return notDeletable;
    if (!action.isValid(current->id))
        return notDeletable;
    switch (action.kind()) {
    case DeckDeletionAction::Kind::empty:
        if (info.cardCount != 0)
            return DeletionRefusal{409, QStringLiteral("Колода не пуста. Выберите, что сделать с карточками.")};
        break;
    case DeckDeletionAction::Kind::deleteCards: break;
    case DeckDeletionAction::Kind::moveCards:
        // isValid() was given only the deck's own id, so the target's presence in the list is
        // checked here.
        if (std::none_of(decks.cbegin(), decks.cend(), [&](const Deck& deck) { return deck.id == action.toDeckID(); }))
            return DeletionRefusal{400, QStringLiteral("Выберите другую колоду для переноса.")};
        break;
    }
    return std::nullopt;
}

} // namespace korvanel::DeckCardRules
