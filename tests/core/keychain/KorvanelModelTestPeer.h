/*
 * Binds references to a model's private fields and forwards to its private operations, so tests
 * can set up a state, run one step and read the result. The references are bound once, at
 * construction, and stay live views: a write on either side shows on the other. They reach into
 * two places, the model's own fields and the account-bound group `m_account`. The deck card cache
 * is reached by a call instead, since binding it at construction could already wait for its read.
 * The peer must not be used after its model is gone, so MiningRig drops its peer before it
 * replaces the model.
 */
#pragma once
// Test access to the model's state: every field, by reference, to seed it
// before an operation and read it afterwards. Writing through the peer
// bypasses the change signals. The account-bound members are reached
// through `account` as well; a name below for each is a convenience, not a
// duty: the reset test compares `account` as a whole.

#include "core/KorvanelModel.h"

namespace korvanel {

// Reference members cannot be bound again, so a peer stays with one model for life. A test that
// makes a new model needs a new peer as well.
class KorvanelModelTestPeer {
public:
    explicit KorvanelModelTestPeer(KorvanelModel& model) : model(model) {}

    // Through the model's own setters, with their change signals.
    void publishOverview(std::optional<OverviewResponse> value) { model.setOverview(std::move(value)); }
    void publishStatsToday(std::optional<StatsTodayResponse> value) { model.setStatsToday(std::move(value)); }
    void resetAccountState(const QString& newToken) { model.resetAccountState(newToken); }
    void scheduleCountersRefresh(bool decks, bool overview) { model.scheduleCountersRefresh(decks, overview); }

    // Decks and cards: the private operations of the gate, the shared fetch and the refresh.
    quint64 beginEditorMutation() { return model.beginEditorMutation(); }
    void editorCardsChanged(const QStringList& deckIDs, const QSet<QString>& cardIDs)
    {
        model.editorCardsChanged(deckIDs, cardIDs);
    }
    // Not a coroutine itself: it moves the arguments on and hands back the model's task as it is,
    // so the peer adds no suspension of its own. The other task wrappers here work the same way.
    QCoro::Task<QList<DeckCard>> fetchOrderedDeckCards(QString deckID, CancelToken token = {})
    {
        return model.fetchOrderedDeckCards(std::move(deckID), std::move(token));
    }
    // Leaving the argument out passes std::nullopt, which is distinct from an empty set. A test
    // that means "no decks" has to pass an empty set explicitly.
    void scheduleDeckCardsCacheRefresh(std::optional<QSet<QString>> deckIDs = std::nullopt)
    {
        model.scheduleDeckCardsCacheRefresh(std::move(deckIDs));
    }

    using AccountState = KorvanelModel::AccountState;
    // `account` is a live view, so one side should be a separate AccountState. Passing `account`
    // twice compares a state with itself and cannot show a change.
    static bool sameAccountState(const AccountState& a, const AccountState& b) { return KorvanelModel::sameAccountState(a, b); }

    // Dictionary lookup: the private operations, as the model's callers use them.
    using LookupDestination = KorvanelModel::LookupDestination;
    // The default token is one the test has no hold on, so a test that wants to cancel must pass
    // its own. A reading or OCR queries left out arrive as absent, not as empty values.
    QCoro::Task<void> performLookup(CapturedText captured, LookupDestination destination,
                                    std::optional<QString> preferredReading = std::nullopt,
                                    std::optional<QStringList> ocrQueries = std::nullopt, bool allDictionaryMatches = false,
                                    CancelToken token = {})
    {
        return model.performLookup(std::move(captured), destination, std::move(preferredReading), std::move(ocrQueries),
                                   allDictionaryMatches, std::move(token));
    }
    // Passes a default CancelToken, so a test cannot cancel this lookup. The same goes for
    // lookupDefinitions, grammarLookup and loadFrequencyInfo; use searchDictionary or
    // performLookup where cancelling matters.
    QCoro::Task<LookupResult> lookupDefinition(QString query, std::optional<QString> reading = std::nullopt)
    {
        return model.lookupDefinition(std::move(query), std::move(reading), {});
    }
    QCoro::Task<QList<LookupHit>> lookupDefinitions(QStringList queries)
    {
        return model.lookupDefinitions(std::move(queries), {});
    }
    // The callbacks are moved into the model's call and may run after this returns, so what they
    // capture by reference must live until the task has finished.
    QCoro::Task<DictResponse> searchDictionary(QString query, DictionarySearchResolver::PartialResultsCallback partial = {},
                                               DictionarySearchResolver::CardsCallback cards = {}, CancelToken token = {})
    {
        return model.searchDictionary(std::move(query), std::move(partial), std::move(cards), std::move(token));
    }
    // The limit of 3 is this wrapper's own default. A test that depends on the number of points
    // should pass it.
    QCoro::Task<std::optional<GrammarLookupResponse>> grammarLookup(QString query, int limit = 3)
    {
        return model.grammarLookup(std::move(query), limit, {});
    }
    QCoro::Task<void> loadFrequencyInfo(QStringList words) { return model.loadFrequencyInfo(std::move(words), {}); }
    void registerFrequency(std::optional<FrequencyInfo> info, const QString& jp, const QString& kana)
    {
        model.registerFrequency(info, jp, kana);
    }
    void cacheFrequency(const QList<LookupHit>& hits) { model.cacheFrequency(hits); }
    // Static, like overlayTokens below, so a test can call it without making a model.
    static QStringList ocrQueryTokens(const QString& text) { return KorvanelModel::ocrQueryTokens(text); }

    // Must stay the first data member. Members are initialized in the order of their declaration,
    // and the initializers below read this reference, so a field moved above it would use it
    // before it is bound.
    KorvanelModel& model;
    // The names below that go through `model.m_account` refer into this same object, so a write to
    // one of them shows here too. Assigning a whole new value to the group keeps them valid,
    // because the fields stay in place.
    AccountState& account = model.m_account;
    // Const, unlike the other references: a test can look at the client through it but not assign
    // to it.
    const KorvanelAPIClient& api = model.m_api;
    KorvanelModule& selectedModule = model.m_selectedModule;
    bool& isAuthenticated = model.m_account.isAuthenticated;
    QString& tokenInput = model.m_tokenInput;
    std::optional<OverviewResponse>& overview = model.m_account.overview;
    std::optional<StatsResponse>& stats = model.m_account.stats;
    std::optional<StatsTodayResponse>& statsToday = model.m_account.statsToday;
    std::optional<MeResponse>& user = model.m_account.user;
    std::optional<DueResponse>& due = model.m_account.due;
    bool& isWorking = model.m_account.isWorking;
    bool& isLoadingModule = model.m_account.isLoadingModule;
    QString& status = model.m_status;
    // A field of the model itself, while the matching error on the next line is account state. A
    // comparison of `account` shows the error but not this flag.
    bool& isSavingStudySettings = model.m_isSavingStudySettings;
    std::optional<QString>& studySettingsSaveError = model.m_account.studySettingsSaveError;
    quint32& globalShortcutKeyCode = model.m_globalShortcutKeyCode;
    quint32& globalShortcutModifiers = model.m_globalShortcutModifiers;
    // This and the other optionals are bound as a whole, not to their content. Calling reset()
    // here empties the model's field, and reading an empty one with * is undefined, so test it
    // first.
    std::optional<CapturedText>& miningCapturedText = model.m_miningCapturedText;
    std::optional<LookupResult>& miningLookupResult = model.m_miningLookupResult;
    QList<LookupHit>& miningLookupResults = model.m_miningLookupResults;
    QStringList& miningExactQueries = model.m_miningExactQueries;
    QList<GrammarPoint>& miningGrammarResults = model.m_miningGrammarResults;
    // Account state, although the mining results above it are fields of the model. Seeding a full
    // mining state therefore touches both places.
    std::optional<QString>& clipboardMiningError = model.m_account.clipboardMiningError;
    QString& miningStatus = model.m_miningStatus;
    bool& isAutoOCR = model.m_isAutoOCR;
    bool& isScreenCapturePermissionGranted = model.m_isScreenCapturePermissionGranted;
    // The model keeps ownership. Assigning through this reference destroys the object held so far,
    // and moving out of it leaves the model with null. The same holds for audioPlayer.
    std::unique_ptr<GlobalHotKey>& hotKey = model.m_hotKey;
    QString& manualQuery = model.m_manualQuery;
    std::optional<CapturedText>& capturedText = model.m_account.capturedText;
    std::optional<LookupResult>& lookupResult = model.m_account.lookupResult;
    QList<LookupHit>& lookupResults = model.m_account.lookupResults;
    QStringList& lookupExactQueries = model.m_lookupExactQueries;
    QList<DictionaryHit>& dictionaryResults = model.m_account.dictionaryResults;
    QList<GrammarPoint>& grammarResults = model.m_account.grammarResults;
    bool& canReturnToDictionaryResults = model.m_account.canReturnToDictionaryResults;
    KorvanelModel::FrequencyByWord& frequencyByWord = model.m_account.frequencyByWord;
    // Kept outside `m_account`, while dictionaryResults is inside it. Seeding the results does not
    // set this query, and comparing `account` does not cover it.
    QString& dictionaryResultQuery = model.m_dictionaryResultQuery;
    std::optional<LookupHit>& pendingVocabularyHit = model.m_account.pendingVocabularyHit;
    std::optional<QString>& miningSaveError = model.m_account.miningSaveError;
    QList<Deck>& decks = model.m_account.decks;
    KorvanelModel::DeckIDsByHitID& vocabularyDeckIDsByHitID = model.m_account.vocabularyDeckIDsByHitID;
    std::optional<Deck>& selectedDeck = model.m_account.selectedDeck;
    QList<DeckCard>& selectedDeckCards = model.m_account.selectedDeckCards;
    bool& isLoadingDeckCards = model.m_account.isLoadingDeckCards;
    bool& isLoadingMoreDeckCards = model.m_account.isLoadingMoreDeckCards;
    bool& hasMoreDeckCards = model.m_account.hasMoreDeckCards;
    QList<QueueItem>& queueItems = model.m_account.queueItems;
    bool& isAnswerRevealed = model.m_isAnswerRevealed;
    std::optional<ReviewUndo>& lastReviewUndo = model.m_account.lastReviewUndo;
    std::optional<QString>& reviewError = model.m_account.reviewError;
    std::optional<ReviewRequest>& pendingReviewRequest = model.m_account.pendingReviewRequest;
    std::optional<DueResponse>& reviewDue = model.m_account.reviewDue;
    bool& didStart = model.m_didStart;
    // Separate from tokenInput: writing one through the peer leaves the other as it was.
    QString& activeToken = model.m_activeToken;
    // isRefreshingDeckCards matches a queued refresh against this number. Changing it in a test
    // makes a refresh queued under the old number stop counting.
    quint64& accountGeneration = model.m_accountGeneration;
    bool& isLoadingStatistics = model.m_account.isLoadingStatistics;
    // Lies outside `m_account`, unlike the refresh time and the two flags that follow, so it needs
    // a check of its own.
    quint64& countersVersion = model.m_countersVersion;
    QDateTime& lastCountersRefresh = model.m_account.lastCountersRefresh;
    bool& countersNeedDecks = model.m_account.countersNeedDecks;
    bool& countersNeedOverview = model.m_account.countersNeedOverview;
    QString& activeAudioVolumeKey = model.m_activeAudioVolumeKey;
    std::unique_ptr<AudioClipPlayer>& audioPlayer = model.m_audioPlayer;
    std::optional<AccountStudyLimitsRequest>& pendingStudyLimits = model.m_account.pendingStudyLimits;
    QMap<QString, DeckStudyLimitsRequest>& pendingDeckStudyLimits = model.m_account.pendingDeckStudyLimits;
    quint64& studySettingsEditVersion = model.m_studySettingsEditVersion;
    // A monotonic time, so seed it from the clock given to the model and not from a calendar date.
    // lastCountersRefresh, by contrast, is a QDateTime.
    std::optional<Clock::MonotonicTime>& reviewStartedAt = model.m_account.reviewStartedAt;
    double& reviewElapsed = model.m_account.reviewElapsed;
    std::optional<QString>& timedReviewCardID = model.m_account.timedReviewCardID;
    std::optional<QString>& autoplayedReviewCardID = model.m_account.autoplayedReviewCardID;
    bool& isReviewVisible = model.m_account.isReviewVisible;
    bool& hasLoadedReviewQueue = model.m_account.hasLoadedReviewQueue;
    std::optional<QString>& loadedReviewLevelFilter = model.m_account.loadedReviewLevelFilter;
    std::optional<QString>& loadedReviewDeckID = model.m_account.loadedReviewDeckID;
    std::optional<QUuid>& reviewQueueLoadID = model.m_account.reviewQueueLoadID;
    QSet<QString>& resolvedQueueMetadataIDs = model.m_account.resolvedQueueMetadataIDs;
    std::optional<QString>& reviewQueueLoadingKey = model.m_account.reviewQueueLoadingKey;
    // The lookup and the mining lookup have a counter each. Writing one leaves the other alone,
    // and a comparison of `account` covers neither.
    quint64& lookupGeneration = model.m_lookupGeneration;
    quint64& miningLookupGeneration = model.m_miningLookupGeneration;
    QList<DictionaryHit>& savedDictionaryResults = model.m_account.savedDictionaryResults;
    QList<GrammarPoint>& savedGrammarResults = model.m_account.savedGrammarResults;
    QMap<QString, QSet<QString>>& frequencyFormsByWord = model.m_account.frequencyFormsByWord;
    QSet<QString>& resolvedFrequencyWords = model.m_account.resolvedFrequencyWords;
    QSet<QString>& loadingFrequencyWords = model.m_account.loadingFrequencyWords;
    std::optional<QString>& scheduledManualQuery = model.m_account.scheduledManualQuery;
    quint64& manualSearchRevision = model.m_manualSearchRevision;
    std::optional<QString>& lastMonitoredSelection = model.m_lastMonitoredSelection;
    std::optional<quint64>& lastOCRImageSignature = model.m_lastOCRImageSignature;
    std::optional<QString>& lastOCRText = model.m_lastOCRText;
    // This map, the loading one below and vocabularyDeckIDsByHitID share a type but are separate
    // fields. Seeding one does not fill the others, so a test has to set each one it relies on.
    KorvanelModel::DeckIDsByHitID& loadedVocabularyMembershipDeckIDsByHitID =
        model.m_account.loadedVocabularyMembershipDeckIDsByHitID;
    KorvanelModel::DeckIDsByHitID& loadingVocabularyMembershipDeckIDsByHitID =
        model.m_account.loadingVocabularyMembershipDeckIDsByHitID;
    // A field of the model, while the cards, their deck's id and the "has more" flag are account
    // state. DeckRig::show leaves this page number alone, so a paging test must set it itself if
    // it matters.
    int& selectedDeckCardsPage = model.m_selectedDeckCardsPage;
    std::optional<QString>& selectedDeckCardsID = model.m_account.selectedDeckCardsID;
    quint64& deckCardsMutationVersion = model.m_deckCardsMutationVersion;
    // Waits for a cache read still running.
    DeckCardsCacheStore::Cache& cachedDeckCardsByID() { return model.m_cachedDeckCardsByID.cards(); }
    // Holds nanosecond counts, not calendar times. Look entries up with contains() or value(),
    // since operator[] through this reference would insert a zero entry into the model's own map.
    QMap<QString, std::chrono::nanoseconds>& deckCacheUpdatedAt = model.m_account.deckCacheUpdatedAt;
    QSet<QString>& dirtyDeckIDs = model.m_account.dirtyDeckIDs;
    bool& isLoadingDeckList = model.m_account.isLoadingDeckList;
    QMap<QString, KorvanelModel::DeckLoadFlight>& deckLoadFlights = model.m_account.deckLoadFlights;
    // A copy of this pointer keeps the draft alive after the model lets go of it. Comparing the
    // copy with this field tells whether the model still holds the same draft.
    std::shared_ptr<MiningContextDraft>& pendingMiningDraft = model.m_account.pendingMiningDraft;
    // These handles are the model's own, so a task assigned here takes the place of the one the
    // model held. MiningRig's runUntilCancelled gives a task fit for a monitor's place: it sleeps
    // for 24 hours on its clock unless it is cancelled.
    TaskHandle& tokenSaveTask = model.m_tokenSaveTask;
    TaskHandle& countersRefreshTask = model.m_countersRefreshTask;
    TaskHandle& studySettingsAutosaveTask = model.m_studySettingsAutosaveTask;
    TaskHandle& manualSearchTask = model.m_manualSearchTask;
    TaskHandle& selectionMonitorTask = model.m_selectionMonitorTask;
    TaskHandle& ocrMonitorTask = model.m_ocrMonitorTask;
    TaskHandle& reviewQueueLoadTask = model.m_reviewQueueLoadTask;
    TaskHandle& deckCardsCacheRefreshTask = model.m_deckCardsCacheRefreshTask;
    std::optional<quint64>& deckCardsRefreshQueuedFor = model.m_deckCardsRefreshQueuedFor;
    // A background refresh is queued or under way.
    bool isRefreshingDeckCards() const
    {
        // A queued refresh counts only for the current account. With generation 4, a queued value
        // of 4 counts, a 3 left from an earlier account does not, and an empty optional equals no
        // number. Checking the task alone would miss a refresh that is queued but not yet running.
        return deckCardsCacheRefreshTask.isRunning() || deckCardsRefreshQueuedFor == model.m_accountGeneration;
    }

    // Screen mining: the private state and operations.
    std::optional<ScreenCaptureRegion>& miningScreenRegion = model.m_miningScreenRegion;
    // The region, this context and the tokens below are fields of the model, so a comparison of
    // `account` says nothing about them.
    std::optional<OCRMiningContext>& ocrMiningContext = model.m_ocrMiningContext;
    QList<OCROverlayToken>& miningOCRTokens = model.m_miningOCRTokens;
    // Takes no token, so a test can only let this lookup run to its end.
    QCoro::Task<void> lookupMiningDictionary(QString query, CapturedText captured)
    {
        return model.lookupMiningDictionary(std::move(query), std::move(captured), {});
    }
    // Depends on no seeded region: the one to use is passed in, and miningScreenRegion is not
    // handed over by this wrapper.
    static QList<OCROverlayToken> overlayTokens(const QList<ScreenOCRToken>& observations, const ScreenCaptureRegion& region)
    {
        return KorvanelModel::overlayTokens(observations, region);
    }
};

} // namespace korvanel
