#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/UnicodeText.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelError.h"
#include "core/DeckCardsCacheLoad.h"
#include "model/KorvanelLocalization.h"

#include <chrono>

// Taking a new API token: at once from the login screen, 0.6 s after the last
// edit from the settings field. Neither road reports an error other than
// through `status`.

namespace korvanel {

namespace {

constexpr std::chrono::milliseconds tokenSaveDelay{600};

// The token rule, the same the client applies to every request: the trimmed
// token when it may be stored, the empty text (sign-out) for a blank one, and
// nothing when it has more than 4096 characters or a control or format
// character.
std::optional<QString> acceptedToken(const QString& candidate)
{
    try {
        return KorvanelAPIClient::checkedToken(candidate);
    } catch (const KorvanelError& error) {
        if (error.kind() == KorvanelError::Kind::missingToken)
            return QString();
        return std::nullopt;
    }
}

} // namespace

bool KorvanelModel::canChangeToken(const QString& candidate)
{
    if (candidate == m_activeToken)
        return true;
    if (!m_account.isWorking && !m_account.pendingReviewRequest)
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
    const std::optional<QString> accepted = acceptedToken(m_tokenInput);
    if (!accepted) {
        setStatus(KorvanelError::invalidToken().errorDescription());
        return;
    }
    const QString& token = *accepted;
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
    m_cachedDeckCardsByID.start(token);
    setIsAuthenticated(true);
    setStatus(KorvanelLocalization::text(QStringLiteral("Токен сохранён.")));
    // No handle of its own: a later sign-out does not cancel this sync (the
    // account generation drops its results); only the model's end does.
    [[maybe_unused]] QCoro::Task<void> syncAfterSave = sync(m_lifetime.token());
}

void KorvanelModel::scheduleTokenSaveAndSync()
{
    m_tokenSaveTask.cancel();
    const QString scheduled = text::trimmed(m_tokenInput);
    m_tokenSaveTask.start([this, scheduled](CancelToken token) { return scheduledTokenSave(scheduled, token); });
}

QCoro::Task<void> KorvanelModel::scheduledTokenSave(QString scheduledToken, CancelToken token)
{
    // A newer edit cancels the wait (and so ends this task) inside its call.
    co_await m_clock.sleep(tokenSaveDelay, token);
    co_await applyTokenChange(std::move(scheduledToken), token);
}

QCoro::Task<void> KorvanelModel::applyTokenChange(QString scheduledToken, CancelToken token)
{
    if (text::trimmed(m_tokenInput) != scheduledToken)
        co_return; // a newer edit is pending
    const std::optional<QString> accepted = acceptedToken(scheduledToken);
    if (!accepted) {
        setStatus(KorvanelError::invalidToken().errorDescription());
        co_return;
    }
    const QString accountToken = *accepted;
    if (!canChangeToken(accountToken))
        co_return;
    if (accountToken.isEmpty()) {
        signOut();
        co_return;
    }
    if (!storeToken(accountToken))
        co_return;
    if (accountToken != m_activeToken)
        resetAccountState(accountToken);
    m_cachedDeckCardsByID.start(accountToken);
    setIsAuthenticated(true);
    // Inside the save task: a further edit of the field cancels this sync too.
    co_await sync(token);
}

} // namespace korvanel
