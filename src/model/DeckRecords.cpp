/*
 * Range checks for a deck's study limits and the test of whether a deletion choice fits its source
 * deck.
 */
#include "model/DeckRecords.h"

#include "base/UnicodeText.h"

namespace korvanel {
namespace {

bool absentOrWithin(const std::optional<qint64>& value, qint64 low, qint64 high)
{
    // Both bounds are inclusive: 70 and 99 pass as retention, 69 fails.
    return !value || (*value >= low && *value <= high);
}

} // namespace

bool DeckStudyLimitsRequest::isValid() const
{
    return absentOrWithin(newPerDay, 0, 9999) && absentOrWithin(reviewsPerDay, 0, 9999)
        && absentOrWithin(desiredRetentionPercent, 70, 99);
}

bool DeckDeletionAction::isValid(const QString& sourceDeckID) const
{
    if (sourceDeckID.isEmpty())
        return false;
    switch (m_kind) {
    case Kind::empty:
    case Kind::deleteCards: return true;
    // Canonical equivalence stops a differently composed spelling of the source's own id from
    // passing as another deck.
    case Kind::moveCards: return !m_toDeckID.isEmpty() && !text::canonicallyEqual(m_toDeckID, sourceDeckID);
    }
    return false;
}

} // namespace korvanel
