#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelError.h"
#include "core/LocalAppSettings.h"
#include "model/KorvanelLocalization.h"

#include <algorithm>
#include <utility>

// The one place where everything of an account is dropped, and the sign-out
// built on it. Any new account-bound state is cleared in resetAccountState
// too. The generations are raised before anything else can run, so a result
// of the old account that arrives later is recognised and dropped.

namespace korvanel {

void KorvanelModel::resetAccountState(const QString& newToken)
{
    setPendingVocabularyHit(std::nullopt);
    setMiningSaveError(std::nullopt);

    ++m_accountGeneration;

    m_manualSearchTask.cancel();
    m_scheduledManualQuery.reset();
    ++m_manualSearchRevision;

    clearLookup();

    m_pendingStudyLimits.reset();
    m_pendingDeckStudyLimits.clear();
    ++m_studySettingsEditVersion;
    setStudySettingsSaveError(std::nullopt);

    ++m_lookupGeneration;
    ++m_miningLookupGeneration;

    m_activeToken = newToken;

    m_deckCardsCacheRefreshTask.cancel();
    m_resolvedQueueMetadataIDs.clear();
    m_lastCountersRefresh = distantPast();

    m_reviewQueueLoadTask.cancel();
    m_countersRefreshTask.cancel();

    ++m_countersVersion;
    m_countersNeedDecks = false;
    m_countersNeedOverview = false;

    m_dirtyDeckIDs.clear();
    m_deckCacheUpdatedAt.clear();

    // Copied first: a cancelled flight's waiters resume inside cancel().
    const auto flights = std::exchange(m_deckLoadFlights, {});
    for (const DeckLoadFlight& flight : flights) {
        if (flight.task.isValid())
            flight.task.cancel();
    }

    ++m_deckCardsMutationVersion;

    setIsLoadingModule(false);
    m_isLoadingStatistics = false;
    m_isLoadingDeckList = false;

    m_reviewQueueLoadID.reset(); // the queue load's handle went with its cancel above
    m_reviewQueueLoadingKey.reset();

    setIsLoadingDeckCards(false);
    setIsLoadingMoreDeckCards(false);
    setIsWorking(false);
    setIsAuthenticated(false);

    setUser(std::nullopt);
    setOverview(std::nullopt);
    setStats(std::nullopt);
    setQueueItems({});

    m_isReviewVisible = false;
    pauseReviewClock();
    m_reviewElapsed = 0;
    m_timedReviewCardID.reset();
    m_autoplayedReviewCardID.reset();

    setPendingReviewRequest(std::nullopt);
    setReviewError(std::nullopt);
    setLastReviewUndo(std::nullopt);

    setStatsToday(std::nullopt);
    setDue(std::nullopt);
    setReviewDue(std::nullopt);

    setFrequencyByWord({});
    m_frequencyFormsByWord.clear();
    m_resolvedFrequencyWords.clear();
    m_loadingFrequencyWords.clear();

    m_hasLoadedReviewQueue = false;
    m_loadedReviewLevelFilter.reset();
    m_loadedReviewDeckID.reset();

    setVocabularyDeckIDsByHitID({});
    m_loadedVocabularyMembershipDeckIDsByHitID.clear();
    m_loadingVocabularyMembershipDeckIDsByHitID.clear();

    setDecks({});
    setSelectedDeck(std::nullopt);
    setSelectedDeckCards({});
    m_selectedDeckCardsID.reset();
    setHasMoreDeckCards(false);

    m_cachedDeckCardsByID.clear();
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
    setGlobalShortcutKeyCode(45);
    setGlobalShortcutModifiers(2304);
    setIsAutoOCR(false);

    // Word audio stops; the next clip makes a new player.
    if (m_audioPlayer)
        m_audioPlayer->stop();
    m_audioPlayer.reset();

    // The automatic OCR stops and forgets what it saw last.
    m_ocrMonitorTask.cancel();
    m_lastOCRImageSignature.reset();
    m_lastOCRText.reset();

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
    m_savedDictionaryResults.clear();
    m_savedGrammarResults.clear();
    setCanReturnToDictionaryResults(false);
    setCapturedText(std::nullopt);
    setStatus(KorvanelLocalization::text(QStringLiteral("Готово.")));
}

// Part of the review; the account reset relies on it.
void KorvanelModel::pauseReviewClock()
{
    if (!m_reviewStartedAt)
        return;
    m_reviewElapsed += std::max(0.0, double(m_reviewStartedAt->msecsTo(m_clock.now())) / 1000.0);
    m_reviewStartedAt.reset();
}

} // namespace korvanel
