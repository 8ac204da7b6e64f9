#include "core/KorvanelModel.h"
#include "core/ReviewGrading.h"

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelError.h"
#include "core/LocalAppSettings.h"
#include "core/SameValue.h"
#include "model/KorvanelLocalization.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

// The one place where everything of an account is dropped, and the sign-out
// built on it. New account-bound state goes into KorvanelModel::AccountState,
// which the reset replaces by a fresh one. The generations are raised before
// anything else can run, so a result of the old account that arrives later is
// recognised and dropped.

namespace korvanel {

void KorvanelModel::resetAccountState(const QString& newToken)
{
    // The actions, in their order; the values return to their initial ones
    // together, by replaceAccountState below.
    ++m_accountGeneration;

    m_manualSearchTask.cancel();
    ++m_manualSearchRevision;

    clearLookup();

    ++m_studySettingsEditVersion;

    ++m_lookupGeneration;
    ++m_miningLookupGeneration;

    m_activeToken = newToken;

    m_deckCardsCacheRefreshTask.cancel();

    m_reviewQueueLoadTask.cancel();
    m_countersRefreshTask.cancel();

    ++m_countersVersion;

    // Copied first: a cancelled flight's waiters resume inside cancel().
    const auto flights = std::exchange(m_account.deckLoadFlights, {});
    for (const DeckLoadFlight& flight : flights) {
        if (flight.task.isValid())
            flight.task.cancel();
    }

    ++m_deckCardsMutationVersion;

    pauseReviewClock();

    // After the cancels: what a cancelled task left behind goes too.
    replaceAccountState();

    m_cachedDeckCardsByID.clear();
}

namespace member_count {

// How many members an aggregate has: the most initialisers it accepts.
// (Not in an unnamed namespace: the conversion is only declared.)
struct AnyMember {
    template<class T>
    operator T() const; // never called
};

template<class T, class... Initialisers>
constexpr std::size_t of()
{
    if constexpr (requires { T{Initialisers{}..., AnyMember{}}; })
        return of<T, Initialisers..., AnyMember>();
    else
        return sizeof...(Initialisers);
}

} // namespace member_count

bool KorvanelModel::sameAccountState(const AccountState& a, const AccountState& b)
{
    const bool samePublished = std::apply(
        [&](const auto&... field) { return (sameValue(a.*(field.first), b.*(field.first)) && ...); }, publishedAccountFields());
    return samePublished
        && std::apply([&](const auto&... member) { return (sameValue(a.*member, b.*member) && ...); }, privateAccountFields());
}

void KorvanelModel::replaceAccountState()
{
    static_assert(
        std::tuple_size_v<
                decltype(publishedAccountFields())> + std::tuple_size_v<decltype(privateAccountFields())> == member_count::of<AccountState>(),
        "every member of AccountState is named in publishedAccountFields or privateAccountFields");

    const AccountState previous = std::exchange(m_account, AccountState{});
    const auto signalIfChanged = [&](const auto& field) {
        if (!sameValue(previous.*(field.first), m_account.*(field.first)))
            Q_EMIT(this->*(field.second))();
    };
    std::apply([&](const auto&... field) { (signalIfChanged(field), ...); }, publishedAccountFields());
}

void KorvanelModel::signOut()
{
    m_tokenSaveTask.cancel();

    // The store forgets its copy whatever the Secret Service answers, so no
    // later request carries the old token; a failed removal is shown below
    // rather than passing for a clean sign-out.
    std::optional<KorvanelError> removalFailure;
    try {
        m_tokenStore.remove();
    } catch (const KorvanelError& error) {
        removalFailure = error;
    }

    setTokenInput(QString());
    resetAccountState(QString());
    LocalAppSettings::reset(m_settings);
    setSelectedModule(KorvanelModule::dashboard);
    setGlobalShortcutKeyCode(LocalAppSettings::defaultShortcutKeyCode);
    setGlobalShortcutModifiers(LocalAppSettings::defaultShortcutModifiers);
    setIsAutoOCR(false);

    // Word audio stops; the next clip makes a new player.
    if (m_audioPlayer)
        m_audioPlayer->stop();
    m_audioPlayer.reset();

    // The automatic OCR stops, forgets what it saw last and hides its boxes.
    stopOCRMonitoring();

    setStatus(removalFailure ? removalFailure->errorDescription() : QString());
}

// Part of the dictionary lookup; the account reset relies on it.
void KorvanelModel::clearLookup()
{
    setClipboardMiningError(std::nullopt);
    ++m_lookupGeneration;
    setLookupResult(std::nullopt);
    setLookupResults({});
    setDictionaryResults({});
    setGrammarResults({});
    m_account.savedDictionaryResults.clear();
    m_account.savedGrammarResults.clear();
    setCanReturnToDictionaryResults(false);
    setCapturedText(std::nullopt);
    setStatus(KorvanelLocalization::text(QStringLiteral("Готово.")));
}

// Part of the review; the account reset relies on it.
void KorvanelModel::pauseReviewClock()
{
    if (!m_account.reviewStartedAt)
        return;
    m_account.reviewElapsed += ReviewGrading::elapsedSeconds(*m_account.reviewStartedAt, m_clock.monotonicNow());
    m_account.reviewStartedAt.reset();
}

} // namespace korvanel
