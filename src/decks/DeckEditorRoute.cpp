/*
 * Each factory sets the kind and only the data that kind uses, and id() derives a string from
 * both.
 */
#include "decks/DeckEditorRoute.h"

#include <QStringList>

namespace korvanel {

DeckEditorRoute DeckEditorRoute::edit(DeckCard card)
{
    DeckEditorRoute route(Kind::edit);
    route.m_card = std::move(card);
    return route;
}

DeckEditorRoute DeckEditorRoute::move(QList<QString> cardIDs)
{
    DeckEditorRoute route(Kind::move);
    route.m_cardIDs = std::move(cardIDs);
    return route;
}

DeckEditorRoute DeckEditorRoute::create()
{
    return DeckEditorRoute(Kind::create);
}

DeckEditorRoute DeckEditorRoute::bulk()
{
    return DeckEditorRoute(Kind::bulk);
}

QString DeckEditorRoute::id() const
{
    switch (m_kind) {
    case Kind::edit:
        // m_card is read without a check: the constructor is private and edit(), which makes this
        // kind, always sets it.
        if (m_card->cardId)
            return QStringLiteral("edit-") + *m_card->cardId;
        // Two cards without an ID but with the same front get the same route id.
        return QStringLiteral("edit-deck-card-") + m_card->displayFront();
    // The order counts: "a", "b" gives "move-a,b", and the reverse gives another id.
    case Kind::move: return QStringLiteral("move-") + QStringList(m_cardIDs).join(QLatin1Char(','));
    case Kind::create: return QStringLiteral("create");
    case Kind::bulk: return QStringLiteral("bulk");
    }
    return QString();
}

} // namespace korvanel
