#pragma once
// The records of the review: the queue of due cards (QueueResponse with its
// QueueItem and QueueContext values), one grade (ReviewRequest), the
// service's answer to it (ReviewResponse) and the undo token that comes with
// that answer (ReviewUndo), which goes back unchanged.

#include "model/JSONCodec.h"
#include "model/MiningContext.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvanel {

// The sentence context of a queue item.
struct QueueContext {
    std::optional<QString> jp;
    std::optional<QString> kana;
    std::optional<QString> ru;
    std::optional<QString> targetJp; // the word as it stands in the sentence
    std::optional<QString> targetKana;

    static constexpr auto jsonFields = std::tuple{
        json::optional("jp", &QueueContext::jp),
        json::optional("kana", &QueueContext::kana),
        json::optional("ru", &QueueContext::ru),
        json::optional("targetJp", &QueueContext::targetJp),
        json::optional("targetKana", &QueueContext::targetKana),
    };
};

// One card of the review queue.
struct QueueItem {
    std::optional<QString> remoteID; // "id": the service's identifier of the queue entry
    std::optional<QString> cardId;   // the card a grade is sent for
    std::optional<QString> kind;
    std::optional<QString> jp;
    std::optional<QString> kana;
    std::optional<QString> ru;
    std::optional<QString> front;
    std::optional<QString> back;
    std::optional<QString> reading;
    std::optional<QString> level;
    std::optional<QString> partOfSpeech;
    std::optional<QString> exampleJp;
    std::optional<QString> exampleRu;
    std::optional<qint64> accent;
    std::optional<JSONValue> pitch;
    std::optional<QueueContext> context;
    std::optional<MiningContext> textContext;
    std::optional<MiningVideoContext> video;

    // The item's identity: cardId when present (also when empty), else
    // remoteID, else kind (or "card"), jp (or front) and kana (or reading)
    // joined by "-". Only presence counts.
    QString id() const;

    // The accent position: `accent`, else the "accent" member of a `pitch`
    // object whose display text is a base-10 integer.
    std::optional<qint64> pitchAccent() const;

    static constexpr auto jsonFields = std::tuple{
        json::optional("id", &QueueItem::remoteID),
        json::optional("cardId", &QueueItem::cardId),
        json::optional("kind", &QueueItem::kind),
        json::optional("jp", &QueueItem::jp),
        json::optional("kana", &QueueItem::kana),
        json::optional("ru", &QueueItem::ru),
        json::optional("front", &QueueItem::front),
        json::optional("back", &QueueItem::back),
        json::optional("reading", &QueueItem::reading),
        json::optional("level", &QueueItem::level),
        json::optional("partOfSpeech", &QueueItem::partOfSpeech),
        json::optional("exampleJp", &QueueItem::exampleJp),
        json::optional("exampleRu", &QueueItem::exampleRu),
        json::optional("accent", &QueueItem::accent),
        json::optional("pitch", &QueueItem::pitch),
        json::optional("context", &QueueItem::context),
        json::optional("textContext", &QueueItem::textContext),
        json::optional("video", &QueueItem::video),
    };
};

// One answer of GET "/api/v1/queue".
struct QueueResponse {
    QList<QueueItem> items;
    std::optional<qint64> total;
    std::optional<QString> nextCursor;
    std::optional<bool> hasMore;

    static constexpr auto jsonFields = std::tuple{
        json::required("items", &QueueResponse::items),
        json::optional("total", &QueueResponse::total),
        json::optional("nextCursor", &QueueResponse::nextCursor),
        json::optional("hasMore", &QueueResponse::hasMore),
    };
};

// One grade; all five members are always written.
struct ReviewRequest {
    QString cardId;
    qint64 rating = 0;
    qint64 elapsedMs = 0;
    QString reviewedAt; // ISO 8601 in UTC with fractional seconds
    QString answerMode;

    // The review clock's seconds as `elapsedMs`: capped at 1800 s and
    // truncated; NaN, an infinity or a negative value gives 0.
    static qint64 elapsedMilliseconds(double seconds);

    static constexpr auto jsonFields = std::tuple{
        json::required("cardId", &ReviewRequest::cardId),         json::required("rating", &ReviewRequest::rating),
        json::required("elapsedMs", &ReviewRequest::elapsedMs),   json::required("reviewedAt", &ReviewRequest::reviewedAt),
        json::required("answerMode", &ReviewRequest::answerMode),
    };
};

// The undo token of the last grade: the whole JSON object found under
// "undo", kept member for member and written back unchanged (whole numbers
// keep their exact value).
struct ReviewUndo {
    QMap<QString, JSONValue> payload;

    // Fails unless `value` is a JSON object.
    static ReviewUndo fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const ReviewUndo& a, const ReviewUndo& b);
};

// The service's answer to a grade.
struct ReviewResponse {
    bool ok = false;
    std::optional<QString> state;
    std::optional<QString> due;
    std::optional<double> stability;
    std::optional<ReviewUndo> undo;

    static constexpr auto jsonFields = std::tuple{
        json::required("ok", &ReviewResponse::ok),     json::optional("state", &ReviewResponse::state),
        json::optional("due", &ReviewResponse::due),   json::optional("stability", &ReviewResponse::stability),
        json::optional("undo", &ReviewResponse::undo),
    };
};

} // namespace korvanel
