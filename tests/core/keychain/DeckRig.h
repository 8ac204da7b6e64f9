/*
 * Builds every answer about a deck's cards from one in-memory map, so a test can set the service's
 * side and the model's side apart and compare them. Constructing the rig registers handlers that
 * compute an answer when a request arrives, then pass it to a predicate that may hold it back. A
 * change to the map therefore shows in later requests, not in answers already built. The free
 * helpers make matching decks and cards for both sides and turn requests and caught errors into
 * plain values.
 */
#pragma once
// The deck and card operations against the stand-in service: the model of
// SyncRig with three decks listed and the decks' cards kept in the rig
// (`server`), served as the service does: a deck's card pages ("q" narrows
// by front, "page", "perPage"), the ordered listing by cursor (200 a page)
// and the card metadata by "ids". `holdIf` holds the answers it picks.

#include "SyncRig.h"

#include "core/DeckCardsCacheStore.h"
#include "core/ErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <functional>

namespace korvanel::testing {

// serverCards fills this by position, so the order of the fields matters. An empty reading means
// the card has none, and the details answer then leaves the key out.
struct ServerCard {
    QString id;
    QString front;
    QString back = QStringLiteral("перевод");
    QString reading;
};

// The name is the id in upper case, so "a" is named "A". Without a count, cardCount stays unset,
// which differs from a count of 0.
inline Deck deckNamed(const QString& id, std::optional<qint64> cardCount = std::nullopt)
{
    Deck deck;
    deck.id = id;
    deck.name = id.toUpper();
    deck.cardCount = cardCount;
    return deck;
}

inline DeckCard localCard(const QString& id, const QString& front)
{
    DeckCard card;
    card.cardId = id;
    card.front = front;
    return card;
}

// Cards "<prefix>0" … with fronts "w<prefix>0" ….
inline QList<ServerCard> serverCards(int count, const QString& prefix)
{
    QList<ServerCard> cards;
    for (int i = 0; i < count; ++i)
        cards.append({prefix + QString::number(i), QStringLiteral("w") + prefix + QString::number(i), QStringLiteral("перевод"),
                      QString()});
    return cards;
}

// Uses the ids and fronts of serverCards: a count of 2 with prefix "a" gives a0 and a1 with fronts
// wa0 and wa1 in both. Change the two together, or local and served cards stop matching.
inline QList<DeckCard> localCards(int count, const QString& prefix)
{
    QList<DeckCard> cards;
    for (int i = 0; i < count; ++i)
        cards.append(localCard(prefix + QString::number(i), QStringLiteral("w") + prefix + QString::number(i)));
    return cards;
}

// A card without an id gives "-", so the result keeps the length and order of `cards`.
inline QStringList cardIDsOf(const QList<DeckCard>& cards)
{
    QStringList ids;
    for (const DeckCard& card : cards)
        ids.append(card.cardId.value_or(QStringLiteral("-")));
    return ids;
}

// A missing name gives an empty string, just like an empty value, and converting that to a number
// gives 0.
inline QString queryValue(const StandInRequest& request, const QString& name)
{
    return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(name, QUrl::FullyDecoded);
}

// The status and text of a KorvanelError http, else 0 and the error's text.
inline std::pair<int, QString> httpOf(const std::exception_ptr& error)
{
    // A stored exception can be inspected only by throwing it again. Rethrowing a null pointer is
    // undefined, so null is tested first and ends at 0 with an empty text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const KorvanelError& e) {
        return {e.kind() == KorvanelError::Kind::http ? int(e.status()) : 0, e.errorDescription()};
    } catch (...) {
        return {0, errorText(std::current_exception())};
    }
    return {0, QString()};
}

// False for a null pointer, for other kinds of KorvanelError and for exceptions of other types,
// which the catch-all keeps from leaving the helper.
inline bool isInvalidResponse(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const KorvanelError& e) {
        return e.kind() == KorvanelError::Kind::invalidResponse;
    } catch (...) {
    }
    return false;
}

class DeckRig : public SyncRig {
public:
    DeckRig()
    {
        // The routes below also cover c and e, so the cards of these two are served although the
        // model's list lacks them.
        peer->decks = {deckNamed(QStringLiteral("a")), deckNamed(QStringLiteral("b")), deckNamed(QStringLiteral("d"))};
        for (const char* id : {"a", "b", "c", "d", "e"}) {
            const QString deckID = QString::fromLatin1(id);
            service->route("GET", "/api/v1/vocab/decks/" + QByteArray(id) + "/cards",
                           [this, deckID](const StandInRequest& request) { return held(request, details(deckID, request)); });
        }
        service->route("GET", "/api/v1/cards", [this](const StandInRequest& request) { return held(request, listing(request)); });
    }

    // The deck `deckID`'s details page of the request.
    StandInResponse details(const QString& deckID, const StandInRequest& request) const
    {
        const qint64 perPage = queryValue(request, QStringLiteral("perPage")).toLongLong();
        const qint64 page = queryValue(request, QStringLiteral("page")).toLongLong();
        const QString q = queryValue(request, QStringLiteral("q"));
        QList<ServerCard> matching;
        for (const ServerCard& card : server.value(deckID)) {
            if (q.isEmpty() || card.front.contains(q))
                matching.append(card);
        }
        QJsonArray cards;
        // Pages count from 1. With 5 matches and perPage 2, page 3 starts at index 4 and adds one
        // card, and page 4 starts at 6 and adds none. Page 0 or a perPage of 0 also adds none.
        for (qint64 i = (page - 1) * perPage; i >= 0 && i < matching.size() && i < page * perPage; ++i) {
            QJsonObject card{{"cardId", matching[i].id}, {"front", matching[i].front}, {"back", matching[i].back}};
            if (!matching[i].reading.isEmpty())
                card.insert(QStringLiteral("reading"), matching[i].reading);
            cards.append(card);
        }
        // Rounds up: 5 matches at 2 a page give (5 + 1) / 2 = 3 pages, and no match still gives 1.
        // This count follows the "q" filter, while "total" is the size of the whole deck.
        const qint64 pageCount = perPage > 0 ? std::max<qint64>(1, (matching.size() + perPage - 1) / perPage) : 1;
        return StandInResponse::json(QJsonDocument(QJsonObject{{"cards", cards},
                                                               {"total", qint64(server.value(deckID).size())},
                                                               {"page", page},
                                                               {"pageCount", pageCount}})
                                         .toJson(QJsonDocument::Compact));
    }

    // The ordered listing (or the metadata of "ids"): newest first is the
    // order of `server`; cursors are offsets.
    StandInResponse listing(const StandInRequest& request) const
    {
        QJsonArray cards;
        const QString ids = queryValue(request, QStringLiteral("ids"));
        if (!ids.isEmpty()) {
            // Answers in the order of the ids asked for. An id found in no deck is left out, and
            // one kept in two decks comes twice. The "meta-" dates let a test tell these values
            // from those of the listing.
            for (const QString& id : ids.split(QLatin1Char(','))) {
                for (const auto& deckCards : server) {
                    for (const ServerCard& card : deckCards) {
                        if (card.id == id)
                            cards.append(QJsonObject{{"cardId", id}, {"createdAt", "meta-" + id}, {"jitenRank", 77}});
                    }
                }
            }
            return StandInResponse::json(QJsonDocument(QJsonObject{{"cards", cards}}).toJson(QJsonDocument::Compact));
        }
        const QList<ServerCard> listed = server.value(queryValue(request, QStringLiteral("deckId")));
        // No cursor converts to 0, the first page. With 450 cards the pages start at 0, 200 and
        // 400, and the last holds 50 cards and no nextCursor. With exactly 200 cards, 200 < 200 is
        // false, so no empty page follows.
        const qint64 offset = queryValue(request, QStringLiteral("cursor")).toLongLong();
        const qint64 limit = 200;
        for (qint64 i = offset; i < listed.size() && i < offset + limit; ++i)
            cards.append(QJsonObject{{"cardId", listed[i].id}, {"createdAt", QStringLiteral("2026-01-%1").arg(i)}});
        QJsonObject body{{"cards", cards}, {"hasMore", offset + limit < listed.size()}};
        if (offset + limit < listed.size())
            body.insert(QStringLiteral("nextCursor"), QString::number(offset + limit));
        return StandInResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    StandInResponse held(const StandInRequest& request, StandInResponse response) const
    {
        // Calling an empty std::function would throw, hence the first test. The response is
        // complete by now, so a held answer keeps the cards as they stood when the request
        // arrived.
        if (holdIf && holdIf(request))
            return response.heldUntilReleased();
        return response;
    }

    // The requests for a path, in order of arrival.
    QList<StandInRequest> requestsTo(const QByteArray& path) const
    {
        QList<StandInRequest> result;
        for (const StandInRequest& request : requests()) {
            if (request.path() == path)
                result.append(request);
        }
        return result;
    }

    DeckCardsCacheStore::Cache& cache() { return peer->cachedDeckCardsByID(); }
    // The cache file of the rig's token, read back.
    static DeckCardsCacheStore::Cache file() { return DeckCardsCacheStore::load(QString::fromLatin1(token)); }

    // Seeds the cache and its file with `cards` for `deckID`.
    void seed(const QString& deckID, const QList<DeckCard>& cards)
    {
        // Replaces the deck's earlier cards in the model's live cache. The save then passes on the
        // whole cache, other decks included, under the token that file() reads.
        cache().insert(deckID, cards);
        DeckCardsCacheStore::save(cache(), QString::fromLatin1(token));
    }

    // Opens `deckID` and shows `cards` of it.
    void show(const QString& deckID, const QList<DeckCard>& cards)
    {
        model->openDeck(deckNamed(deckID));
        // Written after openDeck, so these cards replace what that call left in the field. The id
        // is set with them, since it names the deck they belong to.
        peer->selectedDeckCards = cards;
        peer->selectedDeckCardsID = deckID;
    }

    // Keyed by deck id. A deck without an entry is served as an empty one.
    QMap<QString, QList<ServerCard>> server;
    std::function<bool(const StandInRequest&)> holdIf;
};

} // namespace korvanel::testing
