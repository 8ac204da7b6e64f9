/*
 * Passes each request to one model call and keeps no state; the coroutines take the word and deck
 * by value so that these outlast a suspension, while the model is a reference and must live until
 * they finish.
 */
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
    QStringList deckIDs;
    deckIDs.append(std::move(deckID));
    co_await model.loadVocabularyMembership(std::move(hit), std::move(deckIDs), token);
    // A cancellation that came during the load ends the coroutine here, even when the model's call
    // returned normally.
    token.throwIfCancelled();
}

void selectDeck(KorvanelModel& model, const LookupHit& hit, const std::shared_ptr<MiningContextDraft>& draft)
{
    model.selectDeckForVocabulary(hit, draft);
}

QCoro::Task<bool> addToDefaultDeck(KorvanelModel& model, LookupHit hit, std::shared_ptr<MiningContextDraft> draft)
{
    co_return co_await model.addToDefaultDeck(std::move(hit), std::move(draft));
}

} // namespace korvanel::WordDeckActions
