#pragma once
// The answers that carry deck cards: one page of a deck's cards
// (DeckCardsResponse, with the facet counts of the deck) and the card the
// service stored for a card written by hand (CreateCustomCardResponse).
// Decoded only.

#include "model/DeckCard.h"
#include "model/DeckRecords.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvanel {

// The cards that came from one imported Anki deck.
struct AnkiDeckFacet {
    QString name;
    qint64 count = 0;

    static constexpr auto jsonFields = std::tuple{
        json::required("name", &AnkiDeckFacet::name),
        json::required("count", &AnkiDeckFacet::count),
    };
};

// Counts of a deck's cards by filter value.
struct DeckFacets {
    std::optional<QMap<QString, qint64>> state; // state name → count
    std::optional<qint64> paused;
    std::optional<qint64> active;
    std::optional<qint64> vocab;
    std::optional<qint64> anki;
    std::optional<QList<AnkiDeckFacet>> ankiDecks;

    static constexpr auto jsonFields = std::tuple{
        json::optional("state", &DeckFacets::state),   json::optional("paused", &DeckFacets::paused),
        json::optional("active", &DeckFacets::active), json::optional("vocab", &DeckFacets::vocab),
        json::optional("anki", &DeckFacets::anki),     json::optional("ankiDecks", &DeckFacets::ankiDecks),
    };
};

// One page of a deck's cards (GET "/api/v1/vocab/decks/<id>/cards").
struct DeckCardsResponse {
    std::optional<Deck> deck;
    QList<DeckCard> cards;          // in the service's order
    std::optional<qint64> total;    // cards of the deck
    std::optional<qint64> filtered; // cards that match the query
    std::optional<qint64> page;
    std::optional<qint64> pageCount;
    std::optional<qint64> perPage;
    std::optional<DeckFacets> facets;

    static constexpr auto jsonFields = std::tuple{
        json::optional("deck", &DeckCardsResponse::deck),       json::required("cards", &DeckCardsResponse::cards),
        json::optional("total", &DeckCardsResponse::total),     json::optional("filtered", &DeckCardsResponse::filtered),
        json::optional("page", &DeckCardsResponse::page),       json::optional("pageCount", &DeckCardsResponse::pageCount),
        json::optional("perPage", &DeckCardsResponse::perPage), json::optional("facets", &DeckCardsResponse::facets),
    };
};

// The answer of POST "/api/v1/vocab/decks/<id>/cards".
struct CreateCustomCardResponse {
    bool ok = false;
    std::optional<DeckCard> card; // the card as the service stored it

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &CreateCustomCardResponse::ok),
        json::optional("card", &CreateCustomCardResponse::card),
    };
};

} // namespace korvanel
