#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/DeckCardsCacheLoad.h"
#include "core/LocalAppSettings.h"
#include "core/ScreenCaptureAccess.h"
#include "model/KorvanelLocalization.h"

#include <utility>

// Start-up: the initializer reads what the model needs synchronously, so the
// window shows the right screen at once, and sends nothing to the service.

namespace korvanel {

KorvanelModel::KorvanelModel(QObject* parent)
    : KorvanelModel(std::make_unique<KeychainTokenStore>(), SettingsStore::shared(), Clock::system(), nullptr, {}, parent)
{
}

KorvanelModel::KorvanelModel(SettingsStore& settings, Clock& clock, KeychainTokenStore& tokenStore, QObject* parent)
    : KorvanelModel(nullptr, settings, clock, &tokenStore, {}, parent)
{
}

KorvanelModel::KorvanelModel(SettingsStore& settings, Clock& clock, KeychainTokenStore& tokenStore, PlatformServices platform,
                             QObject* parent)
    : KorvanelModel(nullptr, settings, clock, &tokenStore, std::move(platform), parent)
{
}

KorvanelModel::KorvanelModel(std::unique_ptr<KeychainTokenStore> ownTokenStore, SettingsStore& settings, Clock& clock,
                             KeychainTokenStore* tokenStore, PlatformServices platform, QObject* parent)
    : QObject(parent)
    , m_ownTokenStore(std::move(ownTokenStore))
    , m_settings(settings)
    , m_clock(clock)
    , m_tokenStore(tokenStore ? *tokenStore : *m_ownTokenStore)
    , m_api(m_tokenStore)
    , m_platform(std::move(platform))
{
    m_isAutoOCR = LocalAppSettings::flag(m_settings, QStringLiteral("autoOCR"));

    // A stored value that is not an integer in 0…4294967295 gives the default.
    m_globalShortcutKeyCode = LocalAppSettings::unsigned32(m_settings, QStringLiteral("globalShortcutKeyCode"));
    m_globalShortcutModifiers = LocalAppSettings::unsigned32(m_settings, QStringLiteral("globalShortcutModifiers"));

    // The stored token as it is, neither trimmed nor checked. A failing
    // Secret Service counts as no token and is not reported: the login
    // screen shows.
    QString token;
    try {
        token = m_tokenStore.read().value_or(QString());
    } catch (const std::exception&) {
    }
    m_tokenInput = token;
    m_activeToken = m_tokenInput;
    m_cachedDeckCardsByID.start(m_activeToken);
    m_account.isAuthenticated = !m_tokenInput.isEmpty();
    // It never prompts; there is nothing to request on X11.
    m_isScreenCapturePermissionGranted = ScreenCaptureAccess::preflight();

    m_miningStatus = KorvanelLocalization::text(QStringLiteral("Готово."));
    m_status = KorvanelLocalization::text(QStringLiteral("Готово."));
}

KorvanelModel::~KorvanelModel()
{
    m_lifetime.cancel();
    // The mining panel's views read the model's state as they end.
    m_miningPanel.reset();
    // The deck loads run on their own tokens; they end here, while the
    // state their waiters touch still exists. Copied first: waiters resume
    // inside cancel().
    const auto flights = std::exchange(m_account.deckLoadFlights, {});
    for (const DeckLoadFlight& flight : flights) {
        if (flight.task.isValid())
            flight.task.cancel();
    }
}

QDateTime KorvanelModel::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

void KorvanelModel::start()
{
    if (m_didStart)
        return;
    m_didStart = true;
    registerHotKeyAtStart();
}

QCoro::Task<void> KorvanelModel::loadCurrentModule(CancelToken token)
{
    // Each load handles and publishes its own failures.
    switch (m_selectedModule) {
    case KorvanelModule::dashboard: co_await loadStatistics(token); break;
    case KorvanelModule::decks: co_await loadDecks(token); break;
    case KorvanelModule::review:
        if (!m_account.user)
            co_await loadStatistics(token);
        co_await loadQueue(false, false, token);
        break;
    case KorvanelModule::mining:
    case KorvanelModule::books:
    case KorvanelModule::manga:
    case KorvanelModule::video:
    case KorvanelModule::appSettings: break; // nothing to load
    }
    co_return;
}

} // namespace korvanel
