#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelError.h"
#include "core/DeckCardsCacheStore.h"
#include "core/TokenRule.h"
#include "model/KorvanelLocalization.h"

#include <chrono>

// Taking a new API token: at once from the login screen, 0.6 s after the last
// edit from the settings field. Neither road reports an error other than
// through `status`.

namespace korvanel {

namespace {
constexpr std::chrono::milliseconds tokenSaveDelay{600};
}

bool KorvanelModel::canChangeToken(const QString& candidate)
{
    if (candidate == m_activeToken)
        return true;
    if (!m_isWorking && !m_pendingReviewRequest)
        return true;
    // The field shows the token in use again.
    setTokenInput(m_activeToken);
    setStatus(KorvanelLocalization::text(QStringLiteral("Дождитесь завершения текущей операции.")));
    return false;
}

bool KorvanelModel::storeToken(const QString& token)
{
    try {
        m_tokenStore.save(token);
        return true;
    } catch (const KorvanelError& error) {
        setStatus(error.errorDescription());
        return false;
    }
}

void KorvanelModel::saveToken()
{
    // The field keeps the text as typed.
    const QString token = TokenRule::candidate(m_tokenInput);
    if (!TokenRule::accepts(token)) {
        setStatus(KorvanelError::invalidToken().errorDescription());
        return;
    }
    if (!canChangeToken(token))
        return;
    if (token.isEmpty()) {
        signOut();
        return;
    }
    if (!storeToken(token))
        return;
    if (token != m_activeToken)
        resetAccountState(token);
    m_cachedDeckCardsByID = DeckCardsCacheStore::load(token);
    setIsAuthenticated(true);
    setStatus(KorvanelLocalization::text(QStringLiteral("Токен сохранён.")));
}

void KorvanelModel::scheduleTokenSaveAndSync()
{
    m_tokenSaveTask.cancel();
    const QString scheduled = TokenRule::candidate(m_tokenInput);
    m_tokenSaveTask.start([this, scheduled](CancelToken token) { return scheduledTokenSave(scheduled, token); });
}

QCoro::Task<void> KorvanelModel::scheduledTokenSave(QString scheduledToken, CancelToken token)
{
    // A newer edit cancels the wait (and so ends this task) inside its call.
    co_await m_clock.sleep(tokenSaveDelay, token);
    co_await applyTokenChange(std::move(scheduledToken));
}

QCoro::Task<void> KorvanelModel::applyTokenChange(QString scheduledToken)
{
    if (TokenRule::candidate(m_tokenInput) != scheduledToken)
        co_return; // a newer edit is pending
    const QString token = TokenRule::candidate(scheduledToken);
    if (!TokenRule::accepts(token)) {
        setStatus(KorvanelError::invalidToken().errorDescription());
        co_return;
    }
    if (!canChangeToken(token))
        co_return;
    if (token.isEmpty()) {
        signOut();
        co_return;
    }
    if (!storeToken(token))
        co_return;
    if (token != m_activeToken)
        resetAccountState(token);
    m_cachedDeckCardsByID = DeckCardsCacheStore::load(token);
    setIsAuthenticated(true);
}

} // namespace korvanel
