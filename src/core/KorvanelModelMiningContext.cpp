// The upload of a reader's context: the draft does the steps, the model
// tells it whether the account it started for is still the one signed in.

#include "core/KorvanelModel.h"
#include "core/MiningContextDraft.h"

#include <QPointer>

namespace korvanel {

QCoro::Task<MiningContext> KorvanelModel::persistMiningContext(std::shared_ptr<MiningContextDraft> draft, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    const QPointer<KorvanelModel> model(this);
    std::function<bool()> isCurrent = [model, generation] { return model && model->m_accountGeneration == generation; };
    auto persisting = draft->persist(m_api, std::move(isCurrent), std::move(token));
    co_return co_await std::move(persisting);
}

} // namespace korvanel
