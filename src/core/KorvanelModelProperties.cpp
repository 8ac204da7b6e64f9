/*
 * Gives every published property one way to change: a typed setter passes its field and the
 * matching signal to `publish`, which compares, stores and emits. The fields lie either directly
 * in the model or in `m_account`. The latter are also replaced as a whole by replaceAccountState,
 * which emits their signals itself without coming through here. A setter touches its own field
 * alone, so callers keep related properties in step and choose the order in which listeners see
 * them change.
 */
#include "core/KorvanelModel.h"

#include "core/SameValue.h"

// The setters of the published properties: each stores and signals only when
// the value really changes.

namespace korvanel {

// T is deduced from both the field and the value, so the two types must match exactly; the
// setters' typed parameters turn a caller's `{}` or std::nullopt into that type first. The
// template is defined in this source file, so a new setter that uses it belongs here too.
template<class T>
void KorvanelModel::publish(T& field, T value, void (KorvanelModel::*changed)())
{
    // This also ends feedback loops: a slot that writes the same value back causes no second
    // signal.
    if (sameValue(field, value))
        return;
    // Stored before the signal, because the signal carries no value and a directly connected slot
    // reads the field while the setter is still running.
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

void KorvanelModel::setSelectedModule(KorvanelModule value)
{
    publish(m_selectedModule, std::move(value), &KorvanelModel::selectedModuleChanged);
}

void KorvanelModel::setIsAuthenticated(bool value)
{
    publish(m_account.isAuthenticated, std::move(value), &KorvanelModel::isAuthenticatedChanged);
}

// The input lies outside `m_account`, so replacing the account state does not clear it; signOut
// empties it separately.
void KorvanelModel::setTokenInput(QString value)
{
    publish(m_tokenInput, std::move(value), &KorvanelModel::tokenInputChanged);
}

void KorvanelModel::setOverview(std::optional<OverviewResponse> value)
{
    publish(m_account.overview, std::move(value), &KorvanelModel::overviewChanged);
}

void KorvanelModel::setStats(std::optional<StatsResponse> value)
{
    publish(m_account.stats, std::move(value), &KorvanelModel::statsChanged);
}

void KorvanelModel::setStatsToday(std::optional<StatsTodayResponse> value)
{
    publish(m_account.statsToday, std::move(value), &KorvanelModel::statsTodayChanged);
}

void KorvanelModel::setUser(std::optional<MeResponse> value)
{
    publish(m_account.user, std::move(value), &KorvanelModel::userChanged);
}

void KorvanelModel::setDue(std::optional<DueResponse> value)
{
    publish(m_account.due, std::move(value), &KorvanelModel::dueChanged);
}

// A flag, not a counter: setting true twice signals once, and the first false frees the model for
// everyone. Callers therefore test it before taking it, and release it only if they took it.
void KorvanelModel::setIsWorking(bool value)
{
    publish(m_account.isWorking, std::move(value), &KorvanelModel::isWorkingChanged);
}

void KorvanelModel::setIsLoadingModule(bool value)
{
    publish(m_account.isLoadingModule, std::move(value), &KorvanelModel::isLoadingModuleChanged);
}

// The account reset writes its own text here through clearLookup, which is why signOut sets the
// final status last.
void KorvanelModel::setStatus(QString value)
{
    publish(m_status, std::move(value), &KorvanelModel::statusChanged);
}

void KorvanelModel::setIsSavingStudySettings(bool value)
{
    publish(m_isSavingStudySettings, std::move(value), &KorvanelModel::isSavingStudySettingsChanged);
}

void KorvanelModel::setStudySettingsSaveError(std::optional<QString> value)
{
    publish(m_account.studySettingsSaveError, std::move(value), &KorvanelModel::studySettingsSaveErrorChanged);
}

void KorvanelModel::setGlobalShortcutKeyCode(quint32 value)
{
    publish(m_globalShortcutKeyCode, std::move(value), &KorvanelModel::globalShortcutKeyCodeChanged);
}

void KorvanelModel::setGlobalShortcutModifiers(quint32 value)
{
    publish(m_globalShortcutModifiers, std::move(value), &KorvanelModel::globalShortcutModifiersChanged);
}

// startSelectionMonitoring reads the stored text to learn which selection was already looked up,
// so it has to be set before that monitor starts. Otherwise the first tick would take the same
// selection for a new one.
void KorvanelModel::setMiningCapturedText(std::optional<CapturedText> value)
{
    publish(m_miningCapturedText, std::move(value), &KorvanelModel::miningCapturedTextChanged);
}

// Kept beside the full list and signalled separately. lookupMiningDictionary stores the list
// first, so a listener to this signal already finds the hits that belong to it.
void KorvanelModel::setMiningLookupResult(std::optional<LookupResult> value)
{
    publish(m_miningLookupResult, std::move(value), &KorvanelModel::miningLookupResultChanged);
}

void KorvanelModel::setMiningLookupResults(QList<LookupHit> value)
{
    publish(m_miningLookupResults, std::move(value), &KorvanelModel::miningLookupResultsChanged);
}

void KorvanelModel::setMiningExactQueries(QStringList value)
{
    publish(m_miningExactQueries, std::move(value), &KorvanelModel::miningExactQueriesChanged);
}

void KorvanelModel::setMiningGrammarResults(QList<GrammarPoint> value)
{
    publish(m_miningGrammarResults, std::move(value), &KorvanelModel::miningGrammarResultsChanged);
}

// mineClipboard sets this to std::nullopt before each attempt. Without that, a second failure with
// the same message would equal the stored one and give no signal.
void KorvanelModel::setClipboardMiningError(std::optional<QString> value)
{
    publish(m_account.clipboardMiningError, std::move(value), &KorvanelModel::clipboardMiningErrorChanged);
}

void KorvanelModel::setMiningStatus(QString value)
{
    publish(m_miningStatus, std::move(value), &KorvanelModel::miningStatusChanged);
}

// Stores the choice only; the monitor is not stopped from here, so signOut also calls
// stopOCRMonitoring.
void KorvanelModel::setIsAutoOCR(bool value)
{
    publish(m_isAutoOCR, std::move(value), &KorvanelModel::isAutoOCRChanged);
}

void KorvanelModel::setIsScreenCapturePermissionGranted(bool value)
{
    publish(m_isScreenCapturePermissionGranted, std::move(value), &KorvanelModel::isScreenCapturePermissionGrantedChanged);
}

// Does not redraw the boxes on the screen: updateOCROverlay reads the stored list, so it is called
// after this.
void KorvanelModel::setMiningOCRTokens(QList<OCROverlayToken> value)
{
    publish(m_miningOCRTokens, std::move(value), &KorvanelModel::miningOCRTokensChanged);
}

// Changes the text alone. The query noted as already scheduled is a separate field in `m_account`,
// which mineClipboard brings into line right afterwards.
void KorvanelModel::setManualQuery(QString value)
{
    publish(m_manualQuery, std::move(value), &KorvanelModel::manualQueryChanged);
}

void KorvanelModel::setCapturedText(std::optional<CapturedText> value)
{
    publish(m_account.capturedText, std::move(value), &KorvanelModel::capturedTextChanged);
}

// clearLookup empties this and the result lists one at a time, each with its own signal. When
// replaceAccountState follows, a field already at its initial value is not signalled again.
void KorvanelModel::setLookupResult(std::optional<LookupResult> value)
{
    publish(m_account.lookupResult, std::move(value), &KorvanelModel::lookupResultChanged);
}

void KorvanelModel::setLookupResults(QList<LookupHit> value)
{
    publish(m_account.lookupResults, std::move(value), &KorvanelModel::lookupResultsChanged);
}

void KorvanelModel::setLookupExactQueries(QStringList value)
{
    publish(m_lookupExactQueries, std::move(value), &KorvanelModel::lookupExactQueriesChanged);
}

void KorvanelModel::setDictionaryResults(QList<DictionaryHit> value)
{
    publish(m_account.dictionaryResults, std::move(value), &KorvanelModel::dictionaryResultsChanged);
}

void KorvanelModel::setGrammarResults(QList<GrammarPoint> value)
{
    publish(m_account.grammarResults, std::move(value), &KorvanelModel::grammarResultsChanged);
}

void KorvanelModel::setCanReturnToDictionaryResults(bool value)
{
    publish(m_account.canReturnToDictionaryResults, std::move(value), &KorvanelModel::canReturnToDictionaryResultsChanged);
}

// Takes the complete map, not an addition to it: entries absent from the new value are gone, and
// the signal does not say which words changed.
void KorvanelModel::setFrequencyByWord(FrequencyByWord value)
{
    publish(m_account.frequencyByWord, std::move(value), &KorvanelModel::frequencyByWordChanged);
}

void KorvanelModel::setDictionaryResultQuery(QString value)
{
    publish(m_dictionaryResultQuery, std::move(value), &KorvanelModel::dictionaryResultQueryChanged);
}

void KorvanelModel::setPendingVocabularyHit(std::optional<LookupHit> value)
{
    publish(m_account.pendingVocabularyHit, std::move(value), &KorvanelModel::pendingVocabularyHitChanged);
}

void KorvanelModel::setMiningSaveError(std::optional<QString> value)
{
    publish(m_account.miningSaveError, std::move(value), &KorvanelModel::miningSaveErrorChanged);
}

void KorvanelModel::setDecks(QList<Deck> value)
{
    publish(m_account.decks, std::move(value), &KorvanelModel::decksChanged);
}

void KorvanelModel::setVocabularyDeckIDsByHitID(DeckIDsByHitID value)
{
    publish(m_account.vocabularyDeckIDsByHitID, std::move(value), &KorvanelModel::vocabularyDeckIDsByHitIDChanged);
}

// The deck's cards and their loading flags are separate properties, so choosing another deck here
// leaves the previous cards in place until the caller replaces them.
void KorvanelModel::setSelectedDeck(std::optional<Deck> value)
{
    publish(m_account.selectedDeck, std::move(value), &KorvanelModel::selectedDeckChanged);
}

void KorvanelModel::setSelectedDeckCards(QList<DeckCard> value)
{
    publish(m_account.selectedDeckCards, std::move(value), &KorvanelModel::selectedDeckCardsChanged);
}

void KorvanelModel::setIsLoadingDeckCards(bool value)
{
    publish(m_account.isLoadingDeckCards, std::move(value), &KorvanelModel::isLoadingDeckCardsChanged);
}

void KorvanelModel::setIsLoadingMoreDeckCards(bool value)
{
    publish(m_account.isLoadingMoreDeckCards, std::move(value), &KorvanelModel::isLoadingMoreDeckCardsChanged);
}

// Independent of the card list: storing an empty list does not turn this off.
void KorvanelModel::setHasMoreDeckCards(bool value)
{
    publish(m_account.hasMoreDeckCards, std::move(value), &KorvanelModel::hasMoreDeckCardsChanged);
}

void KorvanelModel::setQueueItems(QList<QueueItem> value)
{
    publish(m_account.queueItems, std::move(value), &KorvanelModel::queueItemsChanged);
}

// Held outside `m_account`, unlike the review properties below, so replacing the account state
// does not turn the answer back over.
void KorvanelModel::setIsAnswerRevealed(bool value)
{
    publish(m_isAnswerRevealed, std::move(value), &KorvanelModel::isAnswerRevealedChanged);
}

void KorvanelModel::setLastReviewUndo(std::optional<ReviewUndo> value)
{
    publish(m_account.lastReviewUndo, std::move(value), &KorvanelModel::lastReviewUndoChanged);
}

void KorvanelModel::setReviewError(std::optional<QString> value)
{
    publish(m_account.reviewError, std::move(value), &KorvanelModel::reviewErrorChanged);
}

// Part of the account state, so a request still pending is dropped when the account is reset and
// is not carried over to the next one.
void KorvanelModel::setPendingReviewRequest(std::optional<ReviewRequest> value)
{
    publish(m_account.pendingReviewRequest, std::move(value), &KorvanelModel::pendingReviewRequestChanged);
}

// Separate from the value behind setDue; storing one does not update the other.
void KorvanelModel::setReviewDue(std::optional<DueResponse> value)
{
    publish(m_account.reviewDue, std::move(value), &KorvanelModel::reviewDueChanged);
}

} // namespace korvanel
