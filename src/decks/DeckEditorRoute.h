#pragma once
// Which card sheet the deck detail screen shows: a card to edit, cards to
// move, a new card or a list of words. The id tells routes apart, so a route
// with a new id replaces the sheet that is shown.

#include "model/DeckCard.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

class DeckEditorRoute {
public:
    enum class Kind { edit, move, create, bulk };

    static DeckEditorRoute edit(DeckCard card);
    static DeckEditorRoute move(QList<QString> cardIDs);
    static DeckEditorRoute create();
    static DeckEditorRoute bulk();

    Kind kind() const { return m_kind; }
    // The card of an edit route.
    const std::optional<DeckCard>& card() const { return m_card; }
    // The cards of a move route, in the order given.
    const QList<QString>& cardIDs() const { return m_cardIDs; }

    // "edit-" + the card ID (or "deck-card-" + its display front when it has
    // none), "move-" + the IDs joined with ",", "create" or "bulk".
    QString id() const;

private:
    explicit DeckEditorRoute(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<DeckCard> m_card;
    QList<QString> m_cardIDs;
};

} // namespace korvanel
