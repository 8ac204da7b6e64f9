#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "core/ErrorText.h"
#include "model/KorvanelLocalization.h"

#include <chrono>
#include <exception>

// The dashboard's statistics: the sync's six reads without its guards. A
// call while a load runs waits for it by polling and sends nothing itself.

namespace korvanel {

namespace {
constexpr std::chrono::milliseconds joinPollInterval{50};
}

QCoro::Task<void> KorvanelModel::loadStatistics(CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    if (m_account.isLoadingStatistics) {
        while (m_account.isLoadingStatistics && generation == m_accountGeneration) {
            try {
                co_await m_clock.sleep(joinPollInterval, token);
            } catch (const CancelledError&) {
                co_return;
            }
        }
        co_return;
    }

    const quint64 mutationVersion = m_deckCardsMutationVersion;
    const quint64 countersVersion = m_countersVersion;
    m_account.isLoadingStatistics = true;

    std::exception_ptr failure;
    try {
        AccountReads reads = co_await fetchAccountReads(token);
        if (generation == m_accountGeneration && mutationVersion == m_deckCardsMutationVersion
            && countersVersion == m_countersVersion) {
            publishAccountReads(std::move(reads));
            normalizeReviewDeckSelection();
            setStatus(KorvanelLocalization::text(QStringLiteral("Статистика обновлена.")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // No sign-out here, whatever the status: the text alone is shown.
    if (failure && generation == m_accountGeneration)
        setStatus(errorText(failure));
    if (generation == m_accountGeneration)
        m_account.isLoadingStatistics = false;
}

} // namespace korvanel
