// The deck and card endpoints: adding words, card actions, creating,
// renaming, configuring and deleting decks, hand-made cards, bulk adds and
// the card list.

#include "client/KorvanelAPIEndpointsPrivate.h"

#include "model/CardActionRecords.h"
#include "model/DeckCardResponses.h"
#include "model/DeckRecords.h"
#include "model/KorvanelCard.h"
#include "model/KorvanelLocalization.h"

namespace korvanel {

using endpoints::decodeRecord;

namespace {

// The most ids one card-list call names.
constexpr qsizetype maximumMetadataIds = 200;

// Builds "/api/v1/vocab/decks/<id>" for the operations on one deck. pathSegment() encodes the id,
// so "a/b" becomes "a%2Fb" and stays a single segment, and it throws invalidResponse for "", "."
// and "..". Fixed suffixes such as "/cards" are appended to the result, never passed through it,
// or their slash would be encoded too.
QString deckPath(const QString& id)
{
    return QStringLiteral("/api/v1/vocab/decks/") + KorvanelAPIClient::pathSegment(id);
}

} // namespace

// The pattern the operations here follow: encode the record, send it through request(), decode the
// answer. Arguments are taken by value because the coroutine outlives the call expression while it
// waits, and a reference could dangle by then. An exception thrown inside is kept in the task and
// reaches the caller at its co_await.
QCoro::Task<AddVocabularyResponse> KorvanelAPIEndpoints::addVocabulary(AddVocabularyRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/vocab/add"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    // decodeRecord replaces the default codec of decode(). Whatever it throws is turned into
    // invalidResponse there, so callers never see a decoder's own error.
    co_return KorvanelAPIClient::decode<AddVocabularyResponse>(bytes, decodeRecord<AddVocabularyResponse>);
}

// Takes the same request and answer records as vocabCardAction() but posts to "/api/v1/cards". The
// card lists below read from that same address with GET, so the method alone separates an action
// from a listing.
QCoro::Task<CardActionResponse> KorvanelAPIEndpoints::cardAction(CardActionRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes =
        co_await client().request(QStringLiteral("/api/v1/cards"), QStringLiteral("POST"), {}, std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<CardActionResponse>(bytes, decodeRecord<CardActionResponse>);
}

QCoro::Task<CardActionResponse> KorvanelAPIEndpoints::vocabCardAction(CardActionRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/vocab/cards"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<CardActionResponse>(bytes, decodeRecord<CardActionResponse>);
}

// Uses the address of vocabCardAction() with a body that names the action "delete" and a list
// holding just this one id.
QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::deleteDeckCard(QString id, CancelToken token) const
{
    // The id travels in the body, not in the path.
    QByteArray body = json::encode(DeleteDeckCardsRequest{QStringLiteral("delete"), {id}});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/vocab/cards"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

QCoro::Task<CreateDeckResponse> KorvanelAPIEndpoints::createDeck(CreateDeckRequest request, CancelToken token) const
{
    QByteArray body = json::encode(request);
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/vocab/decks"), QStringLiteral("POST"), {},
                                                       std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<CreateDeckResponse>(bytes, decodeRecord<CreateDeckResponse>);
}

// A PUT on the deck's own address. updateDeckStudyLimits() sends the same method to the same
// address, and only the encoded body differs.
QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::updateDeck(QString id, UpdateDeckRequest requestBody,
                                                                  CancelToken token) const
{
    // Formed first, so an id that pathSegment() refuses ends the call before a body is encoded or
    // anything is sent.
    QString path = deckPath(id);
    QByteArray body = json::encode(requestBody);
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("PUT"), {}, std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

// The PATCH on the deck's address is the whole message: no field or query item says what is being
// changed.
QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::setDefaultDeck(QString id, CancelToken token) const
{
    QString path = deckPath(id);
    // The body is an empty JSON object rather than std::nullopt, so the request still carries a
    // JSON body although there is nothing to say in it.
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("PATCH"), {}, QByteArrayLiteral("{}"), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::deleteDeck(QString id, DeckDeletionAction action, CancelToken token) const
{
    // The id of the deck being deleted is passed in so that the action can be judged against it.
    // This is the one check here that throws an http error with a localized text, where the others
    // throw invalidResponse. It runs before deckPath(), so an action that is not valid is reported
    // ahead of a bad id.
    if (!action.isValid(id))
        throw KorvanelError::http(400, KorvanelLocalization::text(QStringLiteral("Выберите другую колоду для переноса.")));
    QString path = deckPath(id);
    KorvanelAPIClient::QueryItems items;
    // What happens to the deck's cards is told by the query alone. For deck "d1", empty sends no
    // item, deleteCards sends "deleteCards=1", and moveCards to "d2" sends "moveToDeckId=d2". The
    // target id is a query value, so it does not go through pathSegment().
    switch (action.kind()) {
    case DeckDeletionAction::Kind::empty: break;
    case DeckDeletionAction::Kind::deleteCards: items.append({QStringLiteral("deleteCards"), QStringLiteral("1")}); break;
    case DeckDeletionAction::Kind::moveCards: items.append({QStringLiteral("moveToDeckId"), action.toDeckID()}); break;
    }
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("DELETE"), std::move(items), std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

QCoro::Task<CreateCustomCardResponse> KorvanelAPIEndpoints::createCustomCard(QString deckID, CreateCustomCardRequest requestBody,
                                                                             CancelToken token) const
{
    // For deck "d1" this gives "/api/v1/vocab/decks/d1/cards".
    QString path = deckPath(deckID) + QStringLiteral("/cards");
    QByteArray body = json::encode(requestBody);
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("POST"), {}, std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<CreateCustomCardResponse>(bytes, decodeRecord<CreateCustomCardResponse>);
}

QCoro::Task<BulkAddResponse> KorvanelAPIEndpoints::bulkAdd(QList<QString> words, QString toDeckID, CancelToken token) const
{
    QString path = deckPath(toDeckID) + QStringLiteral("/bulk");
    // The list is moved into the request record, so words must not be read after this line.
    QByteArray body = json::encode(BulkAddRequest{std::move(words)});
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("POST"), {}, std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BulkAddResponse>(bytes, decodeRecord<BulkAddResponse>);
}

// Fetches one page of at most 200 cards of a deck, asked for in descending order of creation.
// Further pages take one call each, with the cursor to continue from.
QCoro::Task<CardsResponse> KorvanelAPIEndpoints::orderedCards(QString deckID, std::optional<QString> cursor,
                                                              CancelToken token) const
{
    // "sort"=created is what puts the call behind the ordered-cards gate.
    KorvanelAPIClient::QueryItems items{
        {QStringLiteral("deckId"), deckID},
        {QStringLiteral("sort"), QStringLiteral("created")},
        {QStringLiteral("dir"), QStringLiteral("desc")},
        {QStringLiteral("limit"), QStringLiteral("200")},
    };
    // Without a cursor the item is left out altogether, not sent with an empty value.
    if (cursor)
        items.append({QStringLiteral("cursor"), *cursor});
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/cards"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<CardsResponse>(bytes, decodeRecord<CardsResponse>);
}

// Fetches the cards named by their ids instead of by deck. It sends no "sort" item, so it does not
// wait at the ordered-cards gate as orderedCards() does.
QCoro::Task<CardsResponse> KorvanelAPIEndpoints::cardMetadata(QList<QString> ids, CancelToken token) const
{
    // From 1 to 200 ids pass; an empty list or 201 ids throw before anything is sent. A repeated
    // id counts each time.
    if (ids.isEmpty() || ids.size() > maximumMetadataIds)
        throw KorvanelError::invalidResponse();
    // The limit equals the number of ids, so the page asked for has room for each of them: "a",
    // "b" and "c" give ids "a,b,c" and limit 3.
    KorvanelAPIClient::QueryItems items{
        {QStringLiteral("ids"), ids.join(QLatin1Char(','))},
        {QStringLiteral("limit"), QString::number(ids.size())},
    };
    const QByteArray bytes = co_await client().request(QStringLiteral("/api/v1/cards"), QStringLiteral("GET"), std::move(items),
                                                       std::nullopt, std::move(token));
    co_return KorvanelAPIClient::decode<CardsResponse>(bytes, decodeRecord<CardsResponse>);
}

QCoro::Task<BasicActionResponse> KorvanelAPIEndpoints::updateDeckStudyLimits(QString id, DeckStudyLimitsRequest limits,
                                                                             CancelToken token) const
{
    // Checked before the path is formed, so limits that are not valid never reach the service.
    if (!limits.isValid())
        throw KorvanelError::invalidResponse();
    QString path = deckPath(id);
    // The limits are wrapped in a record of their own instead of being sent bare, as this address
    // also takes the body of updateDeck().
    QByteArray body = json::encode(UpdateDeckStudyLimitsRequest{limits});
    const QByteArray bytes =
        co_await client().request(std::move(path), QStringLiteral("PUT"), {}, std::move(body), std::move(token));
    co_return KorvanelAPIClient::decode<BasicActionResponse>(bytes, decodeRecord<BasicActionResponse>);
}

} // namespace korvanel
