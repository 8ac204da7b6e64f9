#pragma once
// The learner's decks as the service reports them (Deck with its limits and
// branch counts, the deck list, the card-state counts of the overview, the
// next due times), the bodies that create, rename, empty and configure decks,
// and the choice of what becomes of a deleted deck's cards.
//
// `new` is a keyword, so the members named "new" are `new_` here.

#include "model/JSONCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

// The study limits of one deck.
struct DeckLimits {
    std::optional<qint64> newPerDay;
    std::optional<qint64> reviewsPerDay;
    std::optional<double> desiredRetention;
    std::optional<qint64> desiredRetentionPercent;

    friend bool operator==(const DeckLimits&, const DeckLimits&) = default;

    static constexpr auto jsonFields = std::tuple{
        json::optional("newPerDay", &DeckLimits::newPerDay),
        json::optional("reviewsPerDay", &DeckLimits::reviewsPerDay),
        json::optional("desiredRetention", &DeckLimits::desiredRetention),
        json::optional("desiredRetentionPercent", &DeckLimits::desiredRetentionPercent),
    };
};

// The counts of a deck's branch in the deck tree.
struct DeckBranchCounts {
    std::optional<qint64> cardCount;
    std::optional<qint64> newCount;
    std::optional<qint64> dueCount;

    static constexpr auto jsonFields = std::tuple{
        json::optional("cardCount", &DeckBranchCounts::cardCount),
        json::optional("newCount", &DeckBranchCounts::newCount),
        json::optional("dueCount", &DeckBranchCounts::dueCount),
    };
};

// One deck; its identity is `id`.
struct Deck {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<qint64> cardCount;
    std::optional<bool> isDefault;
    std::optional<qint64> newCount;
    std::optional<qint64> dueCount;
    std::optional<DeckLimits> limits;
    std::optional<QString> parentId;
    std::optional<QString> path;
    std::optional<qint64> depth;
    std::optional<bool> collapsed;
    std::optional<DeckBranchCounts> total;

    static constexpr auto jsonFields = std::tuple{
        json::required("id", &Deck::id),
        json::required("name", &Deck::name),
        json::optional("description", &Deck::description),
        json::optional("cardCount", &Deck::cardCount),
        json::optional("isDefault", &Deck::isDefault),
        json::optional("newCount", &Deck::newCount),
        json::optional("dueCount", &Deck::dueCount),
        json::optional("limits", &Deck::limits),
        json::optional("parentId", &Deck::parentId),
        json::optional("path", &Deck::path),
        json::optional("depth", &Deck::depth),
        json::optional("collapsed", &Deck::collapsed),
        json::optional("total", &Deck::total),
    };
};

// The answer of GET "/api/v1/vocab/decks".
struct DecksResponse {
    QList<Deck> decks;

    static constexpr auto jsonFields = std::tuple{json::required("decks", &DecksResponse::decks)};
};

struct DeckCounts {
    std::optional<qint64> total;
    std::optional<qint64> new_;
    std::optional<qint64> learned;

    static constexpr auto jsonFields = std::tuple{
        json::optional("total", &DeckCounts::total),
        json::optional("new", &DeckCounts::new_),
        json::optional("learned", &DeckCounts::learned),
    };
};

// The card-state counts of the overview.
struct DeckState {
    std::optional<qint64> new_;
    std::optional<qint64> learning;
    std::optional<qint64> review;
    std::optional<qint64> total;
    std::optional<qint64> learned;
    std::optional<DeckCounts> vocab;
    std::optional<DeckCounts> grammar;
    std::optional<qint64> totalCards;
    std::optional<qint64> newCards;
    std::optional<qint64> learnedCards;

    static constexpr auto jsonFields = std::tuple{
        json::optional("new", &DeckState::new_),          json::optional("learning", &DeckState::learning),
        json::optional("review", &DeckState::review),     json::optional("total", &DeckState::total),
        json::optional("learned", &DeckState::learned),   json::optional("vocab", &DeckState::vocab),
        json::optional("grammar", &DeckState::grammar),   json::optional("totalCards", &DeckState::totalCards),
        json::optional("newCards", &DeckState::newCards), json::optional("learnedCards", &DeckState::learnedCards),
    };
};

// When the next cards fall due (ISO 8601 date-time texts).
struct NextDue {
    std::optional<QString> vocab;
    std::optional<QString> grammar;

    static constexpr auto jsonFields = std::tuple{
        json::optional("vocab", &NextDue::vocab),
        json::optional("grammar", &NextDue::grammar),
    };
};

struct CreateDeckResponse {
    std::optional<QString> id;
    std::optional<QString> name;

    static constexpr auto jsonFields = std::tuple{
        json::optional("id", &CreateDeckResponse::id),
        json::optional("name", &CreateDeckResponse::name),
    };
};

struct CreateDeckRequest {
    QString name;
    std::optional<QString> description;

    static constexpr auto jsonFields = std::tuple{
        json::required("name", &CreateDeckRequest::name),
        json::optional("description", &CreateDeckRequest::description),
    };
};

struct UpdateDeckRequest {
    std::optional<QString> name;
    std::optional<QString> description;

    static constexpr auto jsonFields = std::tuple{
        json::optional("name", &UpdateDeckRequest::name),
        json::optional("description", &UpdateDeckRequest::description),
    };
};

struct DeleteDeckCardsRequest {
    QString action;
    QList<QString> cardIds;

    static constexpr auto jsonFields = std::tuple{
        json::required("action", &DeleteDeckCardsRequest::action),
        json::required("cardIds", &DeleteDeckCardsRequest::cardIds),
    };
};

struct AccountStudyLimitsRequest {
    qint64 vocabPerDay = 0;
    std::optional<qint64> newPerDay;

    static constexpr auto jsonFields = std::tuple{
        json::required("vocabPerDay", &AccountStudyLimitsRequest::vocabPerDay),
        json::optional("newPerDay", &AccountStudyLimitsRequest::newPerDay),
    };
};

// A deck's own limits. All three members are always written, JSON null for
// a limit that is not set.
struct DeckStudyLimitsRequest {
    std::optional<qint64> newPerDay;
    std::optional<qint64> reviewsPerDay;
    std::optional<qint64> desiredRetentionPercent;

    // Each limit absent or within 0–9999, the retention absent or within 70–99.
    bool isValid() const;

    static constexpr auto jsonFields = std::tuple{
        json::nullable("newPerDay", &DeckStudyLimitsRequest::newPerDay),
        json::nullable("reviewsPerDay", &DeckStudyLimitsRequest::reviewsPerDay),
        json::nullable("desiredRetentionPercent", &DeckStudyLimitsRequest::desiredRetentionPercent),
    };
};

struct UpdateDeckStudyLimitsRequest {
    DeckStudyLimitsRequest limits;

    static constexpr auto jsonFields = std::tuple{json::required("limits", &UpdateDeckStudyLimitsRequest::limits)};
};

// What becomes of the cards of a deck that is deleted.
class DeckDeletionAction {
public:
    enum class Kind { moveCards, empty, deleteCards };

    // Move them into the deck `toDeckID`.
    static DeckDeletionAction moveCards(QString toDeckID) { return {Kind::moveCards, std::move(toDeckID)}; }
    // Nothing to do: the deck has no cards.
    static DeckDeletionAction empty() { return {Kind::empty, {}}; }
    // Delete them with the deck.
    static DeckDeletionAction deleteCards() { return {Kind::deleteCards, {}}; }

    Kind kind() const { return m_kind; }
    // The destination of moveCards; empty otherwise.
    const QString& toDeckID() const { return m_toDeckID; }

    // Whether the choice can be carried out for the deck `sourceDeckID`:
    // never for an empty source; moveCards only to a non-empty other deck
    // (whole texts compared, no trimming).
    bool isValid(const QString& sourceDeckID) const;

    friend bool operator==(const DeckDeletionAction&, const DeckDeletionAction&) = default;

private:
    DeckDeletionAction(Kind kind, QString toDeckID) : m_kind(kind), m_toDeckID(std::move(toDeckID)) {}

    Kind m_kind;
    QString m_toDeckID;
};

// What the deck deletion sheet offers for one deck: the deck as the fresh
// list has it, its number of cards, whether another deck names it as its
// parent, and the other decks in list order as move targets.
struct DeckDeletionInfo {
    Deck deck;
    qint64 cardCount = 0;
    bool hasChildren = false;
    QList<Deck> destinations;
};

} // namespace korvanel
