#pragma once
// The short description of a card in the service's card list
// (GET "/api/v1/cards"), and one answer of that list. Decoded only.

#include "model/DeckCard.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

struct KorvanelCard {
    std::optional<QString> cardId;
    std::optional<QString> type;  // the kind of card
    std::optional<QString> state; // study state
    std::optional<QString> due;   // next due time
    std::optional<bool> suspended;
    std::optional<CardWord> word;
    std::optional<QString> createdAt;
    std::optional<qint64> jitenRank;

    // `cardId` when present; else "card-" + word.jp when the word has one;
    // else "card-" + a new random upper-case UUID, a different one on every
    // call, so it must not serve as a lasting key.
    QString id() const;

    static constexpr auto jsonFields = std::tuple{
        json::optional("cardId", &KorvanelCard::cardId),       json::optional("type", &KorvanelCard::type),
        json::optional("state", &KorvanelCard::state),         json::optional("due", &KorvanelCard::due),
        json::optional("suspended", &KorvanelCard::suspended), json::optional("word", &KorvanelCard::word),
        json::optional("createdAt", &KorvanelCard::createdAt), json::optional("jitenRank", &KorvanelCard::jitenRank),
    };
};

struct CardsResponse {
    QList<KorvanelCard> cards; // in the service's order
    std::optional<qint64> limit;
    std::optional<qint64> offset;
    std::optional<bool> hasMore;
    std::optional<QString> nextCursor; // the cursor of the next page

    static constexpr auto jsonFields = std::tuple{
        json::required("cards", &CardsResponse::cards),           json::optional("limit", &CardsResponse::limit),
        json::optional("offset", &CardsResponse::offset),         json::optional("hasMore", &CardsResponse::hasMore),
        json::optional("nextCursor", &CardsResponse::nextCursor),
    };
};

} // namespace korvanel
