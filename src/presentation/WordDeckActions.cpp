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
    return model.hasVocabulary(hit, deckID);
}

QCoro::Task<void> loadMembership(KorvanelModel& model, LookupHit hit, QString deckID, CancelToken token)
{
    QCoro::Task<void> load = model.loadVocabularyMembership(std::move(hit), QStringList{deckID}, token);
    co_await std::move(load);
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
