#include "model/DeckCardIntegration.h"

#include "base/UnicodeText.h"

#include <QHash>
#include <QString>

#include <algorithm>

namespace korvanel::DeckCardIntegration {

QList<DeckCard> ordered(const QList<DeckCard>& details, const QList<KorvanelCard>& metadata)
{
    // Identifier (composed) → position in details of the card to use; set to
    // `used` once a metadata entry has taken it, so later entries with the
    // same identifier pass. An identifier without a card needs no mark: its
    // later entries find nothing either.
    constexpr qsizetype used = -1;
    QHash<QString, qsizetype> index;
    index.reserve(details.size());
    for (qsizetype i = 0; i < details.size(); ++i) {
        if (details[i].cardId)
            index.insert(text::nfc(*details[i].cardId), i); // a later duplicate replaces the earlier
    }

    QList<DeckCard> result;
    result.reserve(std::min(index.size(), metadata.size()));
    for (const KorvanelCard& entry : metadata) {
        if (!entry.cardId)
            continue;
        const auto found = index.find(text::nfc(*entry.cardId));
        if (found == index.end() || *found == used)
            continue;
        result.append(details[*found]);
        *found = used;
        DeckCard& card = result.last();
        card.createdAt = entry.createdAt;
        card.jitenRank = entry.jitenRank;
    }
    return result;
}

} // namespace korvanel::DeckCardIntegration
