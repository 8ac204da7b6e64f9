#include "core/KorvanelModel.h"

#include "base/Clock.h"

namespace korvanel {

// The least the review screen needs from the deck operations until the
// review's own clock handling arrives: mark the screen shown and start the
// clock of the current card when nothing else runs.
void KorvanelModel::beginReviewTiming()
{
    m_account.isReviewVisible = true;
    if (m_account.isWorking || m_account.isLoadingModule || m_account.pendingReviewRequest || m_account.queueItems.isEmpty()
        || m_account.reviewStartedAt)
        return;
    const QueueItem& current = m_account.queueItems.first();
    const QString cardID = current.cardId.value_or(QString());
    if (m_account.timedReviewCardID != cardID) {
        m_account.timedReviewCardID = cardID;
        m_account.reviewElapsed = 0;
    }
    m_account.reviewStartedAt = m_clock.now();
}

} // namespace korvanel
