#pragma once
// One card of a deck as the service describes it (DeckCard) and its nested
// word (CardWord). The service names the same datum in several ways (the
// front as "front", "jp" or the word's "jp"; the time of adding under four
// names) and gives most descriptive members no fixed JSON type, so every
// member is a field of its own and the accessors decide what is shown.
//
// Both go to and from JSON with the record codec; encoding a card and
// decoding the result gives back the same card (the deck cache relies on it).

#include "model/CardActionRecords.h"
#include "model/FrequencyInfo.h"
#include "model/JSONCodec.h"
#include "model/MiningContext.h"

#include <QString>

#include <optional>

namespace korvanel {

// The word of a card.
struct CardWord {
    std::optional<QString> jp;
    std::optional<QString> kana;
    std::optional<QString> ru;
    std::optional<JSONValue> accent;
    std::optional<JSONValue> pitch;

    // The pitch-accent position: `accent` when its display text is an
    // integer text, else the "accent" member of a `pitch` object when its
    // display text is one (model/IntegerText.h).
    std::optional<qint64> pitchAccent() const;

    static constexpr auto jsonFields = std::tuple{
        json::optional("jp", &CardWord::jp),       json::optional("kana", &CardWord::kana),
        json::optional("ru", &CardWord::ru),       json::optional("accent", &CardWord::accent),
        json::optional("pitch", &CardWord::pitch),
    };
};

struct DeckCard {
    std::optional<QString> cardId;
    std::optional<QString> front;
    std::optional<QString> back;
    std::optional<QString> reading;
    std::optional<QString> jp;
    std::optional<QString> kana;
    std::optional<QString> ru;
    std::optional<CardWord> word;
    std::optional<QString> state;
    std::optional<QString> due;
    // When the card was created or added, under the service's four names.
    std::optional<QString> createdAt;
    std::optional<QString> addedAt;
    std::optional<QString> created_at;
    std::optional<QString> added_at;
    std::optional<bool> suspended;
    std::optional<JSONValue> level;
    std::optional<JSONValue> partOfSpeech;
    std::optional<JSONValue> exampleJp;
    std::optional<JSONValue> exampleRu;
    std::optional<JSONValue> accent;
    std::optional<JSONValue> pitch;
    std::optional<JSONValue> note;
    std::optional<JSONValue> snippet;
    std::optional<JSONValue> context;     // saved context, third choice
    std::optional<JSONValue> textContext; // saved context, second choice
    std::optional<JSONValue> tags;
    std::optional<JSONValue> image;
    std::optional<JSONValue> audio;
    std::optional<JSONValue> video; // the saved video example
    std::optional<JSONValue> scene; // saved context, first choice
    std::optional<qint64> jitenRank;

    // The first non-empty of front, jp, word.jp, reading, kana, trimmed;
    // "Карточка" in the interface language when there is none.
    QString displayFront() const;
    // The first non-empty of back, ru, word.ru, trimmed; empty when none.
    QString displayBack() const;
    // The first non-empty of reading, kana, word.kana, trimmed; empty when none.
    QString displayReading() const;

    // The card's identity in lists: `cardId` when present (also when empty),
    // else "deck-card-" + displayFront().
    QString id() const;

    // The card's own `accent`, else its own `pitch` object's "accent" (as
    // for CardWord), else the word's position.
    std::optional<qint64> pitchAccent() const;

    // The label of `jitenRank` in 1…100000 ("Jiten: №1234").
    std::optional<FrequencyInfo> frequencyInfo() const;

    // The first of `scene`, `textContext` and `context` that is an object
    // readable as a MiningContext; read on each call.
    std::optional<MiningContext> savedMiningContext() const;
    // `video` read as a MiningVideoContext, when it is an object that reads.
    std::optional<MiningVideoContext> miningVideoContext() const;

    // The local copy of this card once the service has accepted `request`:
    // for the action "update" the request's front, back, reading,
    // partOfSpeech, exampleJp, exampleRu and note (those present) replace
    // the members of the same name as texts; then "suspended" is set from
    // `request.suspended`, or else to true for "suspend" and false for
    // "unsuspend". Every other member goes through the card's own JSON form
    // unchanged (whole numbers stay exact). The card itself when the round
    // trip fails.
    DeckCard applyingEditorUpdate(const CardActionRequest& request) const;

    static constexpr auto jsonFields = std::tuple{
        json::optional("cardId", &DeckCard::cardId),
        json::optional("front", &DeckCard::front),
        json::optional("back", &DeckCard::back),
        json::optional("reading", &DeckCard::reading),
        json::optional("jp", &DeckCard::jp),
        json::optional("kana", &DeckCard::kana),
        json::optional("ru", &DeckCard::ru),
        json::optional("word", &DeckCard::word),
        json::optional("state", &DeckCard::state),
        json::optional("due", &DeckCard::due),
        json::optional("createdAt", &DeckCard::createdAt),
        json::optional("addedAt", &DeckCard::addedAt),
        json::optional("created_at", &DeckCard::created_at),
        json::optional("added_at", &DeckCard::added_at),
        json::optional("suspended", &DeckCard::suspended),
        json::optional("level", &DeckCard::level),
        json::optional("partOfSpeech", &DeckCard::partOfSpeech),
        json::optional("exampleJp", &DeckCard::exampleJp),
        json::optional("exampleRu", &DeckCard::exampleRu),
        json::optional("accent", &DeckCard::accent),
        json::optional("pitch", &DeckCard::pitch),
        json::optional("note", &DeckCard::note),
        json::optional("snippet", &DeckCard::snippet),
        json::optional("context", &DeckCard::context),
        json::optional("textContext", &DeckCard::textContext),
        json::optional("tags", &DeckCard::tags),
        json::optional("image", &DeckCard::image),
        json::optional("audio", &DeckCard::audio),
        json::optional("video", &DeckCard::video),
        json::optional("scene", &DeckCard::scene),
        json::optional("jitenRank", &DeckCard::jitenRank),
    };
};

} // namespace korvanel
