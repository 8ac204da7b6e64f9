#pragma once
// Merging a deck's cards (the details, from its card pages) with the
// service's ordered card list of that deck (the metadata).

#include "model/DeckCard.h"
#include "model/KorvanelCard.h"

#include <QList>

namespace korvanel::DeckCardIntegration {

// The cards of `details` in the order of `metadata`, each with `createdAt`
// and `jitenRank` taken from its metadata entry (absent there, absent in the
// result). Identifiers match under canonical equivalence. Among details that
// share a `cardId` the last is kept; among metadata entries that share one
// only the first counts. Entries and cards without a `cardId`, and cards
// whose identifier the metadata does not list, are left out. Linear: one
// pass over each list with a hash index.
QList<DeckCard> ordered(const QList<DeckCard>& details, const QList<KorvanelCard>& metadata);

} // namespace korvanel::DeckCardIntegration
