#pragma once
// The pure rules of the deck and card operations: which cards a card action
// names and where it is sent, the input it refuses, the page counts of the
// card lists, the freshness of a cached deck, whether a card holds a
// looked-up word, and why a deck deletion is refused.

#include "model/CardActionRecords.h"
#include "model/DeckCard.h"
#include "model/DeckRecords.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace korvanel::DeckCardRules {

// Cards shown per page of the open deck, and per page of the service's list.
inline constexpr qsizetype shownPageSize = 50;
// Cards per page of a deck's full load and of a card refresh.
inline constexpr qsizetype detailsPageSize = 1000;
// Cards per page of a membership search.
inline constexpr qsizetype membershipPageSize = 200;
// The most distinct cards one action names, and the most words one bulk add sends.
inline constexpr qsizetype maximumCardActionIDs = 1000;
inline constexpr qsizetype maximumBulkWords = 200;
// A cached deck this old or older is refreshed; a membership answer from
// the cache needs one strictly younger.
inline constexpr std::chrono::seconds cacheFreshness{30};

// The cards an action names: its `cardIds` when present (an empty list
// too), else its `cardId`, else none; each once.
QSet<QString> cardActionTargets(const CardActionRequest& request);
// Whether the action goes to POST "/api/v1/cards" (one card by `cardId`,
// suspended, unsuspended, buried or unburied) rather than to
// "/api/v1/vocab/cards" (everything else).
bool usesSingleCardEndpoint(const CardActionRequest& request);
// Whether the action may be sent for the deck `deckID`: 1 to 1000 distinct
// cards, and a move target, when given, that is another deck of `decks`.
bool acceptsCardAction(const CardActionRequest& request, const QString& deckID, const QList<Deck>& decks);
// Whether a bulk add of `words` may be sent: 1 to 200 words, repeats counted.
bool acceptsBulkWords(const QList<QString>& words);

// The pages a card-list answer announces: its `pageCount` when 2 or more, else 1.
qint64 pageTotal(const std::optional<qint64>& pageCount);

// A cached deck is due for a refresh when it has no refresh time or its
// age is not below 30 s (monotonic times).
bool isRefreshDue(const std::optional<std::chrono::nanoseconds>& refreshedAt, std::chrono::nanoseconds now);
// A cached deck answers a membership question when its age is strictly below 30 s.
bool answersMembership(const std::optional<std::chrono::nanoseconds>& refreshedAt, std::chrono::nanoseconds now);

// Whether `card` holds the word `jp` (exact, case-sensitive, against the
// card's trimmed jp, word jp and front) with the reading `kana` (which
// counts only when both it and the card's trimmed reading are non-empty).
bool holdsWord(const DeckCard& card, const QString& jp, const QString& kana);

// A refused deck deletion: its HTTP status and the Russian text (a key).
struct DeletionRefusal {
    int status = 0;
    QString text;
    friend bool operator==(const DeletionRefusal&, const DeletionRefusal&) = default;
};
// The first of the seven refusals that applies to deleting `info.deck`
// with `action` while the list is `decks`; `busy` is an operation running,
// a module loading or a grade waiting. None when the deletion may go ahead.
std::optional<DeletionRefusal> deckDeletionRefusal(const DeckDeletionInfo& info, const DeckDeletionAction& action,
                                                   const QList<Deck>& decks, bool busy);

} // namespace korvanel::DeckCardRules
