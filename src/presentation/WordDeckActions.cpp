#include "presentation/WordDeckActions.h"

#include "base/Cancellation.h"
#include "core/KorvanelModel.h"

namespace korvanel::WordDeckActions {

QString membershipID(const LookupHit& hit)
{
    return hit.id();
}

bool hasVocabulary(const KorvanelModel& model, const LookupHit& hit, const QString& deckID)
{
    const auto found = model.vocabularyDeckIDsByHitID().constFind(membershipID(hit));
    return found != model.vocabularyDeckIDsByHitID().cend() && found->contains(deckID);
}

QCoro::Task<void> loadMembership(KorvanelModel&, LookupHit, QString, CancelToken token)
{
    token.throwIfCancelled();
    co_return;
}

void selectDeck(KorvanelModel& model, const LookupHit& hit, const std::shared_ptr<MiningContextDraft>&)
{
    model.setPendingVocabularyHit(hit);
}

QCoro::Task<bool> addToDefaultDeck(KorvanelModel&, LookupHit, std::shared_ptr<MiningContextDraft>)
{
    co_return false;
}

} // namespace korvanel::WordDeckActions
