#pragma once
// The records with which the client changes cards and adds words: card
// actions, the plain answer of write calls, hand-made cards, bulk adds,
// looked-up words added with their context, and the answer of a media
// upload. Requests are only encoded, responses only decoded.

#include "model/JSONCodec.h"
#include "model/MiningContext.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

// One action ("update", "move", "suspend", "unsuspend", "bury",
// "setSuspended") on one or several cards.
struct CardActionRequest {
    QString action;
    std::optional<QString> cardId;
    std::optional<QList<QString>> cardIds;
    std::optional<QString> toDeckId;
    std::optional<bool> suspended;
    std::optional<QString> front;
    std::optional<QString> back;
    std::optional<QString> reading;
    std::optional<QString> partOfSpeech;
    std::optional<QString> exampleJp;
    std::optional<QString> exampleRu;
    std::optional<QString> note;
    std::optional<QString> snippet;
    std::optional<QString> image;
    std::optional<QString> audio;

    static constexpr auto jsonFields = std::tuple{
        json::required("action", &CardActionRequest::action),
        json::optional("cardId", &CardActionRequest::cardId),
        json::optional("cardIds", &CardActionRequest::cardIds),
        json::optional("toDeckId", &CardActionRequest::toDeckId),
        json::optional("suspended", &CardActionRequest::suspended),
        json::optional("front", &CardActionRequest::front),
        json::optional("back", &CardActionRequest::back),
        json::optional("reading", &CardActionRequest::reading),
        json::optional("partOfSpeech", &CardActionRequest::partOfSpeech),
        json::optional("exampleJp", &CardActionRequest::exampleJp),
        json::optional("exampleRu", &CardActionRequest::exampleRu),
        json::optional("note", &CardActionRequest::note),
        json::optional("snippet", &CardActionRequest::snippet),
        json::optional("image", &CardActionRequest::image),
        json::optional("audio", &CardActionRequest::audio),
    };
};

struct CardActionResponse {
    bool ok = false;
    std::optional<qint64> changed;
    std::optional<qint64> moved;
    std::optional<bool> suspended;
    std::optional<QString> buriedUntil;
    std::optional<qint64> deleted;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &CardActionResponse::ok),
        json::optional("changed", &CardActionResponse::changed),
        json::optional("moved", &CardActionResponse::moved),
        json::optional("suspended", &CardActionResponse::suspended),
        json::optional("buriedUntil", &CardActionResponse::buriedUntil),
        json::optional("deleted", &CardActionResponse::deleted),
    };
};

// The answer of write calls that return no data of their own.
struct BasicActionResponse {
    bool ok = false;
    std::optional<QString> id;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &BasicActionResponse::ok),
        json::optional("id", &BasicActionResponse::id),
    };
};

// A card written by hand into a deck.
struct CreateCustomCardRequest {
    QString front;
    QString back;
    std::optional<QString> reading;
    std::optional<QString> partOfSpeech;
    std::optional<QString> exampleJp;
    std::optional<QString> exampleRu;
    std::optional<QString> note;

    static constexpr auto jsonFields = std::tuple{
        json::required("front", &CreateCustomCardRequest::front),
        json::required("back", &CreateCustomCardRequest::back),
        json::optional("reading", &CreateCustomCardRequest::reading),
        json::optional("partOfSpeech", &CreateCustomCardRequest::partOfSpeech),
        json::optional("exampleJp", &CreateCustomCardRequest::exampleJp),
        json::optional("exampleRu", &CreateCustomCardRequest::exampleRu),
        json::optional("note", &CreateCustomCardRequest::note),
    };
};

struct BulkAddRequest {
    QList<QString> words;

    static constexpr auto jsonFields = std::tuple{json::required("words", &BulkAddRequest::words)};
};

// A bulk word that is already a card in another deck.
struct BulkElsewhere {
    QString word;
    QString cardId;

    static constexpr auto jsonFields = std::tuple{
        json::required("word", &BulkElsewhere::word),
        json::required("cardId", &BulkElsewhere::cardId),
    };
};

struct BulkAddResponse {
    bool ok = false;
    qint64 added = 0;  // words added
    qint64 exists = 0; // words already in the deck
    QList<QString> notFound;
    QList<QString> skipped;
    QList<QString> tooLong;
    qint64 total = 0;
    QList<BulkElsewhere> elsewhere; // words already in other decks

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &BulkAddResponse::ok),           json::required("added", &BulkAddResponse::added),
        json::required("exists", &BulkAddResponse::exists),   json::required("notFound", &BulkAddResponse::notFound),
        json::required("skipped", &BulkAddResponse::skipped), json::required("tooLong", &BulkAddResponse::tooLong),
        json::required("total", &BulkAddResponse::total),     json::required("elsewhere", &BulkAddResponse::elsewhere),
    };
};

// A looked-up word to be added as a card, with its context. The context is
// sent under "text" as a nested object of its own form: "sourceUrl" and
// "sourceTitle" are always written there, as empty texts when absent,
// unlike a MiningContext encoded by itself.
struct AddVocabularyRequest {
    QString jp;
    QString kana;
    QString ru;
    std::optional<QString> deckId;
    std::optional<MiningContext> text;

    // The nested "text" object; absent without a context.
    std::optional<JSONValue> textBody() const;

    static constexpr auto jsonFields = std::tuple{
        json::required("jp", &AddVocabularyRequest::jp),         json::required("kana", &AddVocabularyRequest::kana),
        json::required("ru", &AddVocabularyRequest::ru),         json::optional("deckId", &AddVocabularyRequest::deckId),
        json::computed("text", &AddVocabularyRequest::textBody),
    };
};

struct AddVocabularyResponse {
    bool ok = false;
    std::optional<QString> cardId; // the new card

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &AddVocabularyResponse::ok),
        json::optional("cardId", &AddVocabularyResponse::cardId),
    };
};

// The answer of a media upload; `url` is the stored file's address on the
// service ("/api/media/...").
struct MediaStoreResponse {
    bool ok = false;
    QString url;
    std::optional<QString> name;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &MediaStoreResponse::ok),
        json::required("url", &MediaStoreResponse::url),
        json::optional("name", &MediaStoreResponse::name),
    };
};

} // namespace korvanel
