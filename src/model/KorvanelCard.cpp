/*
 * Picks a card's identifier by presence alone, so an empty `cardId` is still returned, and stores
 * nothing back.
 */
#include "model/KorvanelCard.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

QString KorvanelCard::id() const
{
    if (cardId)
        return *cardId;
    if (word && word->jp)
        return u"card-"_s + *word->jp;
    return u"card-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace korvanel
