#pragma once
// The one central state object of the application, created once per process
// and living on the main thread: the published properties the screens show
// and bind to, the private state of every feature (generations, versions,
// task handles), start-up, the API token's life cycle, the account reset and
// sign-out. Feature operations of other subsystems work on the same object.
//
// Every published property has a change signal that fires only when the
// value really changes.

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "base/SharedFlight.h"
#include "base/TaskHandle.h"
#include "client/KorvanelAPIClient.h"
#include "core/DeckCardsCacheLoad.h"
#include "core/GlobalHotKey.h"
#include "core/LocalAppSettings.h"
#include "core/OCRMiningContext.h"
#include "core/PlatformServices.h"
#include "core/PreparedResultSections.h"
#include "lookup/AudioClip.h"
#include "lookup/DictionarySearchResolver.h"
#include "model/AccountRecords.h"
#include "model/CapturedText.h"
#include "model/CardActionRecords.h"
#include "model/DeckCard.h"
#include "model/DeckCardResponses.h"
#include "model/DeckRecords.h"
#include "model/DictionaryHit.h"
#include "model/FrequencyInfo.h"
#include "model/GrammarRecords.h"
#include "model/LookupRecords.h"
#include "model/MiningContext.h"
#include "model/QueueRecords.h"
#include "model/SearchResultSection.h"
#include "model/SettingsEnumerations.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class QClipboard;

namespace korvanel {

class KeychainTokenStore;
class MiningContextDraft;
class SettingsStore;

class KorvanelModel : public QObject {
    Q_OBJECT
public:
    using FrequencyByWord = QMap<QString, FrequencyInfo>;
    using DeckIDsByHitID = QMap<QString, QSet<QString>>;

    // Core
    Q_PROPERTY(KorvanelModule selectedModule READ selectedModule WRITE setSelectedModule NOTIFY selectedModuleChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString tokenInput READ tokenInput WRITE setTokenInput NOTIFY tokenInputChanged)
    Q_PROPERTY(std::optional<OverviewResponse> overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(std::optional<StatsResponse> stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(std::optional<StatsTodayResponse> statsToday READ statsToday NOTIFY statsTodayChanged)
    Q_PROPERTY(std::optional<MeResponse> user READ user NOTIFY userChanged)
    Q_PROPERTY(std::optional<DueResponse> due READ due NOTIFY dueChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool isLoadingModule READ isLoadingModule NOTIFY isLoadingModuleChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isSavingStudySettings READ isSavingStudySettings NOTIFY isSavingStudySettingsChanged)
    Q_PROPERTY(std::optional<QString> studySettingsSaveError READ studySettingsSaveError NOTIFY studySettingsSaveErrorChanged)
    // Hot key and screen mining
    Q_PROPERTY(quint32 globalShortcutKeyCode READ globalShortcutKeyCode NOTIFY globalShortcutKeyCodeChanged)
    Q_PROPERTY(quint32 globalShortcutModifiers READ globalShortcutModifiers NOTIFY globalShortcutModifiersChanged)
    Q_PROPERTY(std::optional<CapturedText> miningCapturedText READ miningCapturedText NOTIFY miningCapturedTextChanged)
    Q_PROPERTY(std::optional<LookupResult> miningLookupResult READ miningLookupResult NOTIFY miningLookupResultChanged)
    Q_PROPERTY(QList<LookupHit> miningLookupResults READ miningLookupResults NOTIFY miningLookupResultsChanged)
    Q_PROPERTY(QStringList miningExactQueries READ miningExactQueries NOTIFY miningExactQueriesChanged)
    Q_PROPERTY(QList<GrammarPoint> miningGrammarResults READ miningGrammarResults NOTIFY miningGrammarResultsChanged)
    Q_PROPERTY(std::optional<QString> clipboardMiningError READ clipboardMiningError NOTIFY clipboardMiningErrorChanged)
    Q_PROPERTY(QString miningStatus READ miningStatus NOTIFY miningStatusChanged)
    Q_PROPERTY(bool isAutoOCR READ isAutoOCR NOTIFY isAutoOCRChanged)
    Q_PROPERTY(bool isScreenCapturePermissionGranted READ isScreenCapturePermissionGranted NOTIFY
                   isScreenCapturePermissionGrantedChanged)
    Q_PROPERTY(QList<OCROverlayToken> miningOCRTokens READ miningOCRTokens NOTIFY miningOCRTokensChanged)
    // Dictionary lookup
    Q_PROPERTY(QString manualQuery READ manualQuery WRITE setManualQuery NOTIFY manualQueryChanged)
    Q_PROPERTY(std::optional<CapturedText> capturedText READ capturedText NOTIFY capturedTextChanged)
    Q_PROPERTY(std::optional<LookupResult> lookupResult READ lookupResult NOTIFY lookupResultChanged)
    Q_PROPERTY(QList<LookupHit> lookupResults READ lookupResults NOTIFY lookupResultsChanged)
    Q_PROPERTY(QStringList lookupExactQueries READ lookupExactQueries NOTIFY lookupExactQueriesChanged)
    Q_PROPERTY(QList<DictionaryHit> dictionaryResults READ dictionaryResults NOTIFY dictionaryResultsChanged)
    Q_PROPERTY(QList<GrammarPoint> grammarResults READ grammarResults NOTIFY grammarResultsChanged)
    Q_PROPERTY(bool canReturnToDictionaryResults READ canReturnToDictionaryResults NOTIFY canReturnToDictionaryResultsChanged)
    Q_PROPERTY(FrequencyByWord frequencyByWord READ frequencyByWord NOTIFY frequencyByWordChanged)
    Q_PROPERTY(QString dictionaryResultQuery READ dictionaryResultQuery NOTIFY dictionaryResultQueryChanged)
    // Decks and cards
    Q_PROPERTY(std::optional<LookupHit> pendingVocabularyHit READ pendingVocabularyHit WRITE setPendingVocabularyHit NOTIFY
                   pendingVocabularyHitChanged)
    Q_PROPERTY(std::optional<QString> miningSaveError READ miningSaveError NOTIFY miningSaveErrorChanged)
    Q_PROPERTY(QList<Deck> decks READ decks NOTIFY decksChanged)
    Q_PROPERTY(DeckIDsByHitID vocabularyDeckIDsByHitID READ vocabularyDeckIDsByHitID NOTIFY vocabularyDeckIDsByHitIDChanged)
    Q_PROPERTY(std::optional<Deck> selectedDeck READ selectedDeck NOTIFY selectedDeckChanged)
    Q_PROPERTY(QList<DeckCard> selectedDeckCards READ selectedDeckCards NOTIFY selectedDeckCardsChanged)
    Q_PROPERTY(bool isLoadingDeckCards READ isLoadingDeckCards NOTIFY isLoadingDeckCardsChanged)
    Q_PROPERTY(bool isLoadingMoreDeckCards READ isLoadingMoreDeckCards NOTIFY isLoadingMoreDeckCardsChanged)
    Q_PROPERTY(bool hasMoreDeckCards READ hasMoreDeckCards NOTIFY hasMoreDeckCardsChanged)
    // Review
    Q_PROPERTY(QList<QueueItem> queueItems READ queueItems NOTIFY queueItemsChanged)
    Q_PROPERTY(bool isAnswerRevealed READ isAnswerRevealed NOTIFY isAnswerRevealedChanged)
    Q_PROPERTY(std::optional<ReviewUndo> lastReviewUndo READ lastReviewUndo NOTIFY lastReviewUndoChanged)
    Q_PROPERTY(std::optional<QString> reviewError READ reviewError NOTIFY reviewErrorChanged)
    Q_PROPERTY(std::optional<ReviewRequest> pendingReviewRequest READ pendingReviewRequest NOTIFY pendingReviewRequestChanged)
    Q_PROPERTY(std::optional<DueResponse> reviewDue READ reviewDue NOTIFY reviewDueChanged)

public:
    // The application's model: the shared settings store, the system clock
    // and a token store of its own. Reads the stored settings and the token
    // synchronously; sends nothing to the service.
    explicit KorvanelModel(QObject* parent = nullptr);
    // The same over the given store, clock and token store, which must
    // outlive the model.
    KorvanelModel(SettingsStore& settings, Clock& clock, KeychainTokenStore& tokenStore, QObject* parent = nullptr);
    // The same with the platform layers of screen mining (the constructors
    // above give an empty bundle: no text source, no capture, no windows).
    KorvanelModel(SettingsStore& settings, Clock& clock, KeychainTokenStore& tokenStore, PlatformServices platform,
                  QObject* parent = nullptr);
    ~KorvanelModel() override;

    // Called when the main content comes on screen; has an effect only the
    // first time.
    void start();
    // Loads what the module in `selectedModule` needs. The main content runs
    // it once it is shown and again on every change of the module,
    // cancelling the previous run.
    QCoro::Task<void> loadCurrentModule(CancelToken token = {});

    // The login screen: validates and stores `tokenInput` at once.
    void saveToken();
    // The settings field, on every edit: applies the token 0.6 s after the
    // last call.
    void scheduleTokenSaveAndSync();
    // Forgets the token and all account data and resets the local settings.
    void signOut();

    // Empties the dictionary lookup's results and shows "Готово.".
    void clearLookup();

    // ---- Dictionary lookup (KorvanelModelLookup.cpp, …ManualSearch.cpp,
    // …Definitions.cpp, …Frequency.cpp, …Search.cpp, …WordServices.cpp) ----
    // The dictionary screen's search field: after each change of
    // `manualQuery`; searches 0.35 s after the last change of the trimmed text.
    void scheduleManualSearch();
    // The manual search for the current `manualQuery`: a dictionary search and
    // the grammar points in parallel, published as they arrive. Never throws.
    QCoro::Task<void> lookupManual(CancelToken token = {});
    // Opens a row of the result list as a full entry; the list is put aside.
    QCoro::Task<void> lookupDictionaryHit(DictionaryHit hit, CancelToken token = {});
    // Back from an opened entry to the list.
    void returnToDictionaryResults();
    // The look-up of a word of a video subtitle. Never throws.
    QCoro::Task<void> lookupWord(QString word, CancelToken token = {});

    // The frequency cache: the label of one surface text (only when it names
    // one form), and of a word by its written form and reading.
    std::optional<FrequencyInfo> frequency(const QString& text) const;
    std::optional<FrequencyInfo> frequency(const QStringList& forms) const;
    // The hit's own rank in 1…100000, else a label in the cache.
    bool hasFrequency(const LookupHit& hit) const;
    // Asks the service for the frequency of the words not yet known; returns at once.
    void loadFrequencyInfoInBackground(QStringList words);
    // The lists ordered with the frequent words first (stable).
    QList<LookupHit> prioritizedForMining(const QList<LookupHit>& hits) const;
    QList<LookupGroup> prioritizedForMining(const QList<LookupGroup>& groups) const;
    QList<DictionaryHit> prioritizedForMining(const QList<DictionaryHit>& hits) const;
    // The sections of a result list (exact, frequent, other).
    QList<SearchResultSection<DictionaryHit>> searchResultSections(const QList<DictionaryHit>& hits, const QString& query,
                                                                   SearchFrequencyFilter filter) const;
    QList<SearchResultSection<LookupHit>> searchResultSections(const QList<LookupHit>& hits, const QString& query,
                                                               SearchFrequencyFilter filter,
                                                               const std::optional<QStringList>& exactQueries) const;
    // The same sections of a hit list in two steps: what the hits and the
    // query decide, made once (merge, word keys, exact tests), then per
    // redraw only what the frequency cache decides.
    PreparedResultSections prepareResultSections(const QList<DictionaryHit>& hits, const QString& query) const;
    QList<SearchResultSection<DictionaryHit>> searchResultSections(const PreparedResultSections& prepared,
                                                                   SearchFrequencyFilter filter) const;

    // Sheets and readers. translatePhrase, loadGrammarDetail and checkGrammar
    // throw (KorvanelError, CancelledError); lookupCardDetails answers nothing
    // on any failure; playAudio reports in `status`.
    QCoro::Task<QString> translatePhrase(QString text, CancelToken token = {});
    QCoro::Task<GrammarDetailResponse> loadGrammarDetail(QString slug, CancelToken token = {});
    QCoro::Task<GrammarCheckResponse> checkGrammar(QString input, QString answer, QString slug, CancelToken token = {});
    QCoro::Task<std::optional<LookupHit>> lookupCardDetails(QString word, std::optional<QString> preferredReading,
                                                            CancelToken token = {});
    // Plays the pronunciation of a word at the stored "wordAudioVolume";
    // the clip of the call that finishes last is the one that plays.
    QCoro::Task<void> playAudio(QString word, std::optional<QString> reading, CancelToken token = {});
    // The one player of word and scene audio; none until the first clip and after sign-out.
    AudioClipPlayer* audioPlayer() const { return m_audioPlayer.get(); }
    // The stored volume key of the audio the player plays or played last:
    // "wordAudioVolume" (a word's pronunciation) or "wordVideoVolume" (saved
    // context audio).
    const QString& activeAudioVolumeKey() const { return m_activeAudioVolumeKey; }
    // ---- end of dictionary lookup ----

    // ---- Context of a reader's word (KorvanelModelMiningContext.cpp) ----
    // Makes and uploads what `draft` still lacks for the account signed in
    // at the call, and gives the context to send with the word. Throws the
    // draft's errors; a CancelledError when the account changes meanwhile.
    QCoro::Task<MiningContext> persistMiningContext(std::shared_ptr<MiningContextDraft> draft, CancelToken token = {});
    // ---- end of context of a reader's word ----

    // The full refresh of the signed-in account: the six account reads at
    // once, published together, and the review queue when the review module
    // is shown. Ends in published state; never throws.
    QCoro::Task<void> sync(CancelToken token = {});
    // The same six reads for the dashboard, without the sync's guards; a
    // call while one runs waits for it and sends nothing. Never throws.
    QCoro::Task<void> loadStatistics(CancelToken token = {});

    // Study settings: the screen writes the pending values, then calls this.
    void scheduleStudySettingsAutosave();
    std::optional<AccountStudyLimitsRequest>& pendingStudyLimits() { return m_account.pendingStudyLimits; }
    QMap<QString, DeckStudyLimitsRequest>& pendingDeckStudyLimits() { return m_account.pendingDeckStudyLimits; }

    // The deck list: loaded on demand (a call while one runs returns at
    // once), the default deck and choosing another one. Never throw.
    QCoro::Task<void> loadDecks(CancelToken token = {});
    std::optional<Deck> defaultDeck() const;
    QCoro::Task<void> setDefaultDeck(Deck deck, CancelToken token = {});

    // ---- Decks and cards (KorvanelModelDeck*.cpp) ----
    // The deck screens open a deck (its card list shows while it is set) and
    // close it with none.
    void openDeck(std::optional<Deck> deck);
    // Edits, one at a time under the editor gate: each refuses bad input
    // before anything is sent (invalidResponse), refuses with http 409
    // "Дождитесь завершения текущей операции." while another operation runs,
    // a grade waits to be resent or no token is stored, throws the client's
    // errors, invalidResponse for an answer with "ok" false and
    // CancelledError when the account changed meanwhile. They never write
    // `status`.
    QCoro::Task<void> editDeck(QString id, QString name, QString description, CancelToken token = {});
    QCoro::Task<void> performCardAction(CardActionRequest request, QString deckID, CancelToken token = {});
    QCoro::Task<void> createCustomCard(QString deckID, CreateCustomCardRequest request, CancelToken token = {});
    QCoro::Task<BulkAddResponse> addWords(QList<QString> words, QString deckID, CancelToken token = {});
    // Creates a deck of the trimmed name and reloads the list; reports in
    // `status`, never throws.
    QCoro::Task<void> createDeck(QString name, CancelToken token = {});
    // Deletion: what the deletion sheet offers, the deletion itself (its
    // refusals are http 400/409 with their texts), and one card (a refused
    // deletion is ModelError domain "Korvanel" code 1). After an account
    // change the deck deletions throw CancelledError, the card deletion
    // returns normally. The card deletion refuses (http 409) the card whose
    // grade waits to be resent.
    QCoro::Task<DeckDeletionInfo> prepareDeckDeletion(QString id, CancelToken token = {});
    QCoro::Task<void> deleteDeck(DeckDeletionInfo info, DeckDeletionAction action, CancelToken token = {});
    QCoro::Task<void> deleteDeckCard(DeckCard card, QString deckID, CancelToken token = {});
    // The open deck's cards: from the cache at once (refreshed in the
    // background when 30 s old or older), else loaded whole; then 50 more at
    // a time. Errors go to `status`. A load publishes only while
    // `selectedDeck` is still its deck.
    QCoro::Task<void> loadDeckCards(Deck deck, CancelToken token = {});
    QCoro::Task<void> loadMoreDeckCards(Deck deck, CancelToken token = {});
    // All cards of the deck for the screen's filter, without a copy: the
    // cached list, else the shown one, else an empty list. Valid until the
    // model next changes its cards.
    const QList<DeckCard>& deckCardsForDisplay(const Deck& deck);
    // The newest local copy of a card (by DeckCard::id), and a fresh one
    // from the service, put in place of the old in the cache, the file and
    // the shown list. refreshDeckCard throws the client's errors,
    // invalidResponse when the card is on no page, CancelledError when the
    // account or the card data changed meanwhile.
    std::optional<DeckCard> latestDeckCard(const QString& id, const QString& deckID);
    QCoro::Task<DeckCard> refreshDeckCard(DeckCard card, QString deckID, CancelToken token = {});
    // Which decks hold a looked-up word: the answer in memory, and filling
    // it (none: all decks) by searching each deck in turn. Never throws.
    bool hasVocabulary(const LookupHit& hit, const QString& deckID) const;
    QCoro::Task<void> loadVocabularyMembership(LookupHit hit, std::optional<QStringList> deckIDs, CancelToken token = {});

    // ---- Adding a looked-up word (KorvanelModelAddWord.cpp) ----
    // Saves the word (none: the main lookup card's) with its context: the
    // reader's draft persisted first, else the screen or clipboard context.
    // True when the service took it; failures go to `status` and
    // `miningSaveError`, nothing is sent without its context. Never throws.
    QCoro::Task<bool> addCurrentHit(std::optional<LookupHit> hit, std::optional<QString> deckID,
                                    std::shared_ptr<MiningContextDraft> draft, CancelToken token = {});
    // The same into the default deck; without one only `status` says so.
    QCoro::Task<bool> addToDefaultDeck(std::optional<LookupHit> hit, std::shared_ptr<MiningContextDraft> draft,
                                       CancelToken token = {});
    // Keeps the word and its draft for the add-to-deck sheet (which shows
    // while `pendingVocabularyHit` is set) and loads which decks hold it.
    void selectDeckForVocabulary(LookupHit hit, std::shared_ptr<MiningContextDraft> draft);
    // The draft that belongs to `pendingVocabularyHit`.
    const std::shared_ptr<MiningContextDraft>& pendingMiningDraft() const { return m_account.pendingMiningDraft; }
    // ---- end of adding a looked-up word ----

    // The review queue of the stored level and deck selection: joins a load
    // of the same selection, replaces one of another. Never throws.
    QCoro::Task<void> loadQueue(bool force, bool refreshServer, CancelToken token = {});
    // The stored review selections: "reviewLevelFilter" ("all" when absent)
    // and "reviewNewDeckID" (none when absent or empty).
    QString reviewLevelFilter() const;
    std::optional<QString> reviewDeckID() const;

    // ---- Review: grading, undo and the review clock (KorvanelModelReview.cpp) ----
    // Grades the first queued card (1…4; the screen sends 1 and 3). The grade
    // is built once and kept in `pendingReviewRequest` until the service
    // takes it or refuses it with a 4xx other than 429. Never throws; silent
    // while busy, loading, with a grade pending, for an out-of-range rating or
    // a card without an id.
    QCoro::Task<void> rateCurrentCard(int rating);
    // Sends the kept grade again, byte for byte as it was built.
    QCoro::Task<void> retryPendingReview();
    // Undoes the last accepted grade and reloads the queue.
    QCoro::Task<void> undoLastReview();
    // The review screen is shown and its application active: starts or
    // resumes the clock for the first card, and plays its word when the
    // profile asks for automatic audio.
    void beginReviewTiming();
    // The screen went away or the application is no longer active: cancels
    // a running queue load and pauses the clock.
    void endReviewTiming();
    // Downloads one of the service's media clips and plays it on the word
    // audio player at "wordVideoVolume"; a failure goes to `status`.
    QCoro::Task<void> playSceneAudio(QUrl url);
    // Whether the queue of the stored selection has been loaded (false after
    // a cancelled or failed load).
    bool hasLoadedReviewQueue() const { return m_account.hasLoadedReviewQueue; }
    // The header's counters: the due vocabulary count of an unfiltered
    // queue (else the queue's size), and the new cards of the selected decks.
    qint64 reviewQueueCount() const;
    qint64 newReviewCardCount() const;
    // ---- end of review ----

    // The hot key and the screen-capture permission, for the settings
    // screen and the settings import; synchronous, main thread.
    // Suspends the hot key while the shortcut recorder listens.
    void beginGlobalShortcutRecording();
    // Takes a key code below 128 with a non-zero modifier mask: registers
    // it (on failure the old pair is registered again and kept), publishes
    // and stores it. Other pairs are ignored.
    void updateGlobalShortcut(quint32 keyCode, quint32 modifiers);
    // Publishes a fresh capture check; the desktop has no page to open, so
    // the status says so.
    void requestScreenCapturePermission();
    // Publishes a fresh capture check in isScreenCapturePermissionGranted.
    void refreshScreenCapturePermission();
    // Publishes and stores "autoOCR".
    void setAutoOCR(bool value);
    // The registered hot key; none until one is installed. The shortcut
    // recorder registers it again itself when a recording is cancelled.
    GlobalHotKey* hotKey() const { return m_hotKey.get(); }
    // Installs the hot key the model registers and re-registers (tests
    // install a fake).
    void setHotKey(std::unique_ptr<GlobalHotKey> hotKey);
    // What a press of the hot key does: announces the mining command on the
    // next turn of the event loop (the hot key's callback).
    void handleHotKeyPress();
    // Fires when the model ends: the token for work a screen starts and does
    // not keep (the settings screen's deck load), so none outlives the model.
    CancelToken lifetimeToken() const { return m_lifetime.token(); }
    // The clock the model was made with (wall time for views that show "today").
    Clock& clock() const { return m_clock; }
    // The platform's text recognition and context capture tools, for the
    // readers that recognise their own pictures (the manga pages); empty
    // when the platform has none.
    std::shared_ptr<TextRecognition> textRecognition() const { return m_platform.textRecognition; }
    std::shared_ptr<MiningCaptureTools> captureTools() const { return m_platform.captureTools; }

    // ---- Screen mining (KorvanelModelMining.cpp, …MiningMonitors.cpp,
    // …MiningLookup.cpp) ----
    // The hot key's command: the selection of the front application, else a
    // region the user drags, captured and recognised; looked up for the
    // mining panel, then followed by a monitor. A call while an operation
    // runs does nothing. Ends in published state; never throws.
    QCoro::Task<void> mine();
    // Looks up the clipboard's text for the dictionary screen and the panel,
    // ending the monitors, the region and the word boxes. Never throws.
    QCoro::Task<void> mineClipboard(QClipboard* clipboard);
    // Makes the panel on first use and shows it.
    void showMiningPanel();
    // Ends the OCR monitor and hides the word boxes (also when the panel closes).
    void stopOCRMonitoring();
    // The mining panel closed: ends both monitors and empties the word boxes.
    void miningPanelClosed();
    // The overlay's click on a framed word: looks the word up for the panel.
    void selectOCRToken(OCROverlayToken token);
    const QList<OCROverlayToken>& miningOCRTokens() const { return m_miningOCRTokens; }
    // The last region the user dragged; the last recognised region's snapshot.
    const std::optional<ScreenCaptureRegion>& miningScreenRegion() const { return m_miningScreenRegion; }
    const std::optional<OCRMiningContext>& ocrMiningContext() const { return m_ocrMiningContext; }
    // ---- end of screen mining ----

    // Core
    KorvanelModule selectedModule() const { return m_selectedModule; }
    bool isAuthenticated() const { return m_account.isAuthenticated; }
    const QString& tokenInput() const { return m_tokenInput; }
    const std::optional<OverviewResponse>& overview() const { return m_account.overview; }
    const std::optional<StatsResponse>& stats() const { return m_account.stats; }
    const std::optional<StatsTodayResponse>& statsToday() const { return m_account.statsToday; }
    const std::optional<MeResponse>& user() const { return m_account.user; }
    const std::optional<DueResponse>& due() const { return m_account.due; }
    bool isWorking() const { return m_account.isWorking; }
    bool isLoadingModule() const { return m_account.isLoadingModule; }
    const QString& status() const { return m_status; }
    bool isSavingStudySettings() const { return m_isSavingStudySettings; }
    const std::optional<QString>& studySettingsSaveError() const { return m_account.studySettingsSaveError; }
    // Hot key and screen mining
    quint32 globalShortcutKeyCode() const { return m_globalShortcutKeyCode; }
    quint32 globalShortcutModifiers() const { return m_globalShortcutModifiers; }
    const std::optional<CapturedText>& miningCapturedText() const { return m_miningCapturedText; }
    const std::optional<LookupResult>& miningLookupResult() const { return m_miningLookupResult; }
    const QList<LookupHit>& miningLookupResults() const { return m_miningLookupResults; }
    const QStringList& miningExactQueries() const { return m_miningExactQueries; }
    const QList<GrammarPoint>& miningGrammarResults() const { return m_miningGrammarResults; }
    const std::optional<QString>& clipboardMiningError() const { return m_account.clipboardMiningError; }
    const QString& miningStatus() const { return m_miningStatus; }
    bool isAutoOCR() const { return m_isAutoOCR; }
    bool isScreenCapturePermissionGranted() const { return m_isScreenCapturePermissionGranted; }
    // Dictionary lookup
    const QString& manualQuery() const { return m_manualQuery; }
    const std::optional<CapturedText>& capturedText() const { return m_account.capturedText; }
    const std::optional<LookupResult>& lookupResult() const { return m_account.lookupResult; }
    const QList<LookupHit>& lookupResults() const { return m_account.lookupResults; }
    const QStringList& lookupExactQueries() const { return m_lookupExactQueries; }
    const QList<DictionaryHit>& dictionaryResults() const { return m_account.dictionaryResults; }
    const QList<GrammarPoint>& grammarResults() const { return m_account.grammarResults; }
    bool canReturnToDictionaryResults() const { return m_account.canReturnToDictionaryResults; }
    const FrequencyByWord& frequencyByWord() const { return m_account.frequencyByWord; }
    const QString& dictionaryResultQuery() const { return m_dictionaryResultQuery; }
    // Decks and cards
    const std::optional<LookupHit>& pendingVocabularyHit() const { return m_account.pendingVocabularyHit; }
    const std::optional<QString>& miningSaveError() const { return m_account.miningSaveError; }
    const QList<Deck>& decks() const { return m_account.decks; }
    const DeckIDsByHitID& vocabularyDeckIDsByHitID() const { return m_account.vocabularyDeckIDsByHitID; }
    const std::optional<Deck>& selectedDeck() const { return m_account.selectedDeck; }
    const QList<DeckCard>& selectedDeckCards() const { return m_account.selectedDeckCards; }
    bool isLoadingDeckCards() const { return m_account.isLoadingDeckCards; }
    bool isLoadingMoreDeckCards() const { return m_account.isLoadingMoreDeckCards; }
    // The deck whose cards `selectedDeckCards` holds; none after a first load
    // that failed.
    const std::optional<QString>& selectedDeckCardsID() const { return m_account.selectedDeckCardsID; }
    bool hasMoreDeckCards() const { return m_account.hasMoreDeckCards; }
    // Review
    const QList<QueueItem>& queueItems() const { return m_account.queueItems; }
    bool isAnswerRevealed() const { return m_isAnswerRevealed; }
    const std::optional<ReviewUndo>& lastReviewUndo() const { return m_account.lastReviewUndo; }
    const std::optional<QString>& reviewError() const { return m_account.reviewError; }
    const std::optional<ReviewRequest>& pendingReviewRequest() const { return m_account.pendingReviewRequest; }
    const std::optional<DueResponse>& reviewDue() const { return m_account.reviewDue; }

    // Written by the views' bindings.
    void setSelectedModule(KorvanelModule value);
    void setTokenInput(QString value);
    void setManualQuery(QString value);
    void setPendingVocabularyHit(std::optional<LookupHit> value);

Q_SIGNALS:
    // Core
    void selectedModuleChanged();
    void isAuthenticatedChanged();
    void tokenInputChanged();
    void overviewChanged();
    void statsChanged();
    void statsTodayChanged();
    void userChanged();
    void dueChanged();
    void isWorkingChanged();
    void isLoadingModuleChanged();
    void statusChanged();
    void isSavingStudySettingsChanged();
    void studySettingsSaveErrorChanged();
    // Hot key and screen mining
    void globalShortcutKeyCodeChanged();
    void globalShortcutModifiersChanged();
    void miningCapturedTextChanged();
    void miningLookupResultChanged();
    void miningLookupResultsChanged();
    void miningExactQueriesChanged();
    void miningGrammarResultsChanged();
    void clipboardMiningErrorChanged();
    void miningStatusChanged();
    void miningOCRTokensChanged();
    void isAutoOCRChanged();
    void isScreenCapturePermissionGrantedChanged();
    // A press of the global hot key asks for the mining command.
    void miningHotKeyPressed();
    // Dictionary lookup
    void manualQueryChanged();
    void capturedTextChanged();
    void lookupResultChanged();
    void lookupResultsChanged();
    void lookupExactQueriesChanged();
    void dictionaryResultsChanged();
    void grammarResultsChanged();
    void canReturnToDictionaryResultsChanged();
    void frequencyByWordChanged();
    void dictionaryResultQueryChanged();
    // Decks and cards
    void pendingVocabularyHitChanged();
    void miningSaveErrorChanged();
    void decksChanged();
    void vocabularyDeckIDsByHitIDChanged();
    void selectedDeckChanged();
    void selectedDeckCardsChanged();
    void isLoadingDeckCardsChanged();
    void isLoadingMoreDeckCardsChanged();
    void hasMoreDeckCardsChanged();
    // The cached cards of some deck changed (the cache is not a property:
    // the deck screens read it again through deckCardsForDisplay).
    void deckCardsCacheChanged();
    // Review
    void queueItemsChanged();
    void isAnswerRevealedChanged();
    void lastReviewUndoChanged();
    void reviewErrorChanged();
    void pendingReviewRequestChanged();
    void reviewDueChanged();

private:
    // Registers the installed hot key once the model starts; a refusal
    // shows the failure text and keeps the hot key.
    void registerHotKeyAtStart();
    friend class KorvanelModelTestPeer; // tests read and seed the private state

    // One running full load of a deck's cards, shared by its callers.
    struct DeckLoadFlight {
        QUuid id;
        quint64 version = 0; // deckCardsMutationVersion at its start
        SharedFlight<QList<DeckCard>> task;
        QSet<QUuid> leases;

        friend bool operator==(const DeckLoadFlight&, const DeckLoadFlight&) = default;
    };

    // Everything of one account that the account reset returns to its
    // initial value; the member initialisers are those values. The reset
    // assigns a fresh one, so a member added here is reset with the rest.
    // To add account-bound state: declare it here with its initial value and
    // name it in `publishedAccountFields` (with its change signal) or
    // `privateAccountFields` below; the build stops while a member is named
    // in neither. State the reset raises, cancels or keeps stays outside.
    struct AccountState {
        // Published, in the order the reset signals their changes.
        std::optional<LookupHit> pendingVocabularyHit;
        std::optional<QString> miningSaveError;
        std::optional<QString> clipboardMiningError;
        std::optional<LookupResult> lookupResult;
        QList<LookupHit> lookupResults;
        QList<DictionaryHit> dictionaryResults;
        QList<GrammarPoint> grammarResults;
        bool canReturnToDictionaryResults = false;
        std::optional<CapturedText> capturedText;
        std::optional<QString> studySettingsSaveError;
        bool isLoadingModule = false;
        bool isLoadingDeckCards = false;
        bool isLoadingMoreDeckCards = false;
        bool isWorking = false;
        bool isAuthenticated = false;
        std::optional<MeResponse> user;
        std::optional<OverviewResponse> overview;
        std::optional<StatsResponse> stats;
        QList<QueueItem> queueItems;
        std::optional<ReviewRequest> pendingReviewRequest;
        std::optional<QString> reviewError;
        std::optional<ReviewUndo> lastReviewUndo;
        std::optional<StatsTodayResponse> statsToday;
        std::optional<DueResponse> due;
        std::optional<DueResponse> reviewDue;
        FrequencyByWord frequencyByWord;
        DeckIDsByHitID vocabularyDeckIDsByHitID;
        QList<Deck> decks;
        std::optional<Deck> selectedDeck;
        QList<DeckCard> selectedDeckCards;
        bool hasMoreDeckCards = false;

        // Private state of the core.
        bool isLoadingStatistics = false;
        QDateTime lastCountersRefresh = distantPast(); // the distant past until the first refresh
        bool countersNeedDecks = false;
        bool countersNeedOverview = false;
        std::optional<AccountStudyLimitsRequest> pendingStudyLimits;
        QMap<QString, DeckStudyLimitsRequest> pendingDeckStudyLimits;

        // Private state of the review.
        std::optional<Clock::MonotonicTime> reviewStartedAt; // monotonic time
        double reviewElapsed = 0;                            // seconds
        std::optional<QString> timedReviewCardID;
        std::optional<QString> autoplayedReviewCardID;
        bool isReviewVisible = false;
        bool hasLoadedReviewQueue = false;
        std::optional<QString> loadedReviewLevelFilter;
        std::optional<QString> loadedReviewDeckID;
        std::optional<QUuid> reviewQueueLoadID;
        QSet<QString> resolvedQueueMetadataIDs;
        std::optional<QString> reviewQueueLoadingKey;

        // Private state of the dictionary lookup.
        QList<DictionaryHit> savedDictionaryResults;
        QList<GrammarPoint> savedGrammarResults;
        QMap<QString, QSet<QString>> frequencyFormsByWord;
        QSet<QString> resolvedFrequencyWords;
        QSet<QString> loadingFrequencyWords;
        std::optional<QString> scheduledManualQuery;

        // Private state of decks and cards.
        DeckIDsByHitID loadedVocabularyMembershipDeckIDsByHitID;
        DeckIDsByHitID loadingVocabularyMembershipDeckIDsByHitID;
        std::optional<QString> selectedDeckCardsID;
        QMap<QString, std::chrono::nanoseconds> deckCacheUpdatedAt; // monotonic time of the last full load
        QSet<QString> dirtyDeckIDs;
        bool isLoadingDeckList = false;
        QMap<QString, DeckLoadFlight> deckLoadFlights;

        // Private state of adding a word.
        std::shared_ptr<MiningContextDraft> pendingMiningDraft;
    };

    // The members of AccountState: the published ones with their change
    // signals, in the order of the struct, then the private ones.
    static constexpr auto publishedAccountFields()
    {
        using S = AccountState;
        using M = KorvanelModel;
        return std::tuple{
            std::pair{&S::pendingVocabularyHit, &M::pendingVocabularyHitChanged},
            std::pair{&S::miningSaveError, &M::miningSaveErrorChanged},
            std::pair{&S::clipboardMiningError, &M::clipboardMiningErrorChanged},
            std::pair{&S::lookupResult, &M::lookupResultChanged},
            std::pair{&S::lookupResults, &M::lookupResultsChanged},
            std::pair{&S::dictionaryResults, &M::dictionaryResultsChanged},
            std::pair{&S::grammarResults, &M::grammarResultsChanged},
            std::pair{&S::canReturnToDictionaryResults, &M::canReturnToDictionaryResultsChanged},
            std::pair{&S::capturedText, &M::capturedTextChanged},
            std::pair{&S::studySettingsSaveError, &M::studySettingsSaveErrorChanged},
            std::pair{&S::isLoadingModule, &M::isLoadingModuleChanged},
            std::pair{&S::isLoadingDeckCards, &M::isLoadingDeckCardsChanged},
            std::pair{&S::isLoadingMoreDeckCards, &M::isLoadingMoreDeckCardsChanged},
            std::pair{&S::isWorking, &M::isWorkingChanged},
            std::pair{&S::isAuthenticated, &M::isAuthenticatedChanged},
            std::pair{&S::user, &M::userChanged},
            std::pair{&S::overview, &M::overviewChanged},
            std::pair{&S::stats, &M::statsChanged},
            std::pair{&S::queueItems, &M::queueItemsChanged},
            std::pair{&S::pendingReviewRequest, &M::pendingReviewRequestChanged},
            std::pair{&S::reviewError, &M::reviewErrorChanged},
            std::pair{&S::lastReviewUndo, &M::lastReviewUndoChanged},
            std::pair{&S::statsToday, &M::statsTodayChanged},
            std::pair{&S::due, &M::dueChanged},
            std::pair{&S::reviewDue, &M::reviewDueChanged},
            std::pair{&S::frequencyByWord, &M::frequencyByWordChanged},
            std::pair{&S::vocabularyDeckIDsByHitID, &M::vocabularyDeckIDsByHitIDChanged},
            std::pair{&S::decks, &M::decksChanged},
            std::pair{&S::selectedDeck, &M::selectedDeckChanged},
            std::pair{&S::selectedDeckCards, &M::selectedDeckCardsChanged},
            std::pair{&S::hasMoreDeckCards, &M::hasMoreDeckCardsChanged},
        };
    }
    static constexpr auto privateAccountFields()
    {
        using S = AccountState;
        return std::tuple{
            &S::isLoadingStatistics,
            &S::lastCountersRefresh,
            &S::countersNeedDecks,
            &S::countersNeedOverview,
            &S::pendingStudyLimits,
            &S::pendingDeckStudyLimits,
            &S::reviewStartedAt,
            &S::reviewElapsed,
            &S::timedReviewCardID,
            &S::autoplayedReviewCardID,
            &S::isReviewVisible,
            &S::hasLoadedReviewQueue,
            &S::loadedReviewLevelFilter,
            &S::loadedReviewDeckID,
            &S::reviewQueueLoadID,
            &S::resolvedQueueMetadataIDs,
            &S::reviewQueueLoadingKey,
            &S::savedDictionaryResults,
            &S::savedGrammarResults,
            &S::frequencyFormsByWord,
            &S::resolvedFrequencyWords,
            &S::loadingFrequencyWords,
            &S::scheduledManualQuery,
            &S::loadedVocabularyMembershipDeckIDsByHitID,
            &S::loadingVocabularyMembershipDeckIDsByHitID,
            &S::selectedDeckCardsID,
            &S::deckCacheUpdatedAt,
            &S::dirtyDeckIDs,
            &S::isLoadingDeckList,
            &S::deckLoadFlights,
            &S::pendingMiningDraft,
        };
    }
    // Whether two account states hold the same values, member by member.
    static bool sameAccountState(const AccountState& a, const AccountState& b);
    // Makes `m_account` a fresh AccountState and signals every published
    // member whose value that changes.
    void replaceAccountState();

    KorvanelModel(std::unique_ptr<KeychainTokenStore> ownTokenStore, SettingsStore& settings, Clock& clock,
                  KeychainTokenStore* tokenStore, PlatformServices platform, QObject* parent);

    template<class T>
    void publish(T& field, T value, void (KorvanelModel::*changed)());

    // The time of a counter refresh that never ran: 0001-01-01 UTC.
    static QDateTime distantPast();
    // The probe of a downloaded clip, run on the thread pool (it waits for
    // its worker process) and awaited here.
    static QCoro::Task<std::optional<AudioClip>> probeAudioClip(QByteArray bytes);

    void setIsAuthenticated(bool value);
    void setOverview(std::optional<OverviewResponse> value);
    void setStats(std::optional<StatsResponse> value);
    void setStatsToday(std::optional<StatsTodayResponse> value);
    void setUser(std::optional<MeResponse> value);
    void setDue(std::optional<DueResponse> value);
    void setIsWorking(bool value);
    void setIsLoadingModule(bool value);
    void setStatus(QString value);
    void setIsSavingStudySettings(bool value);
    void setStudySettingsSaveError(std::optional<QString> value);
    void setGlobalShortcutKeyCode(quint32 value);
    void setGlobalShortcutModifiers(quint32 value);
    void setMiningCapturedText(std::optional<CapturedText> value);
    void setMiningLookupResult(std::optional<LookupResult> value);
    void setMiningLookupResults(QList<LookupHit> value);
    void setMiningExactQueries(QStringList value);
    void setMiningGrammarResults(QList<GrammarPoint> value);
    void setClipboardMiningError(std::optional<QString> value);
    void setMiningStatus(QString value);
    void setIsAutoOCR(bool value);
    void setIsScreenCapturePermissionGranted(bool value);
    void setMiningOCRTokens(QList<OCROverlayToken> value);
    void setCapturedText(std::optional<CapturedText> value);
    void setLookupResult(std::optional<LookupResult> value);
    void setLookupResults(QList<LookupHit> value);
    void setLookupExactQueries(QStringList value);
    void setDictionaryResults(QList<DictionaryHit> value);
    void setGrammarResults(QList<GrammarPoint> value);
    void setCanReturnToDictionaryResults(bool value);
    void setFrequencyByWord(FrequencyByWord value);
    void setDictionaryResultQuery(QString value);
    void setMiningSaveError(std::optional<QString> value);
    void setDecks(QList<Deck> value);
    void setVocabularyDeckIDsByHitID(DeckIDsByHitID value);
    void setSelectedDeck(std::optional<Deck> value);
    void setSelectedDeckCards(QList<DeckCard> value);
    void setIsLoadingDeckCards(bool value);
    void setIsLoadingMoreDeckCards(bool value);
    void setHasMoreDeckCards(bool value);
    void setQueueItems(QList<QueueItem> value);
    void setIsAnswerRevealed(bool value);
    void setLastReviewUndo(std::optional<ReviewUndo> value);
    void setReviewError(std::optional<QString> value);
    void setPendingReviewRequest(std::optional<ReviewRequest> value);
    void setReviewDue(std::optional<DueResponse> value);

    // Token life cycle and account reset.
    bool canChangeToken(const QString& candidate);
    bool adoptToken(const QString& candidate);
    QCoro::Task<void> scheduledTokenSave(QString scheduledToken, CancelToken token);
    QCoro::Task<void> applyTokenChange(QString scheduledToken, CancelToken token);
    bool storeToken(const QString& token);
    void resetAccountState(const QString& newToken);
    void pauseReviewClock();

    // ---- Decks and cards ----
    // The editor gate: the current account generation, or the busy error.
    quint64 beginEditorMutation();
    // The end of a gated operation that kept its account.
    void finishEditorMutation(quint64 generation);
    // What a change of the cards of `deckIDs` makes stale; the queue items
    // and undo token of `cardIDs` go.
    void editorCardsChanged(const QStringList& deckIDs, const QSet<QString>& cardIDs);
    // Writes the whole cache map for `token` (the active one by default).
    void saveDeckCardsCache();
    void saveDeckCardsCache(const QString& token);
    // One page of a deck's cards, the ID checked before anything is sent.
    QCoro::Task<DeckCardsResponse> fetchDeckCardsPage(QString deckID, std::optional<QString> query, qint64 page, qint64 perPage,
                                                      CancelToken token);
    // A deck's cards in the service's order, one shared load per deck.
    QCoro::Task<QList<DeckCard>> fetchOrderedDeckCards(QString deckID, CancelToken token);
    QCoro::Task<QList<DeckCard>> fetchOrderedDeckCardsFromServer(QString deckID, CancelToken token);
    void releaseDeckLoad(const QString& deckID, const QUuid& id, const QUuid& lease);
    // A flight whose last waiter left: removed and cancelled unless someone
    // joined meanwhile.
    void abandonIdleDeckLoad(const QString& deckID, const QUuid& id);
    // Marks decks dirty (none: the open deck) and drains them in the background.
    void scheduleDeckCardsCacheRefresh(std::optional<QSet<QString>> deckIDs = std::nullopt);
    QCoro::Task<void> runDeckCardsCacheRefresh(quint64 generation, CancelToken token);
    // Shows the first cards of `cards` for the deck (at least `count`, all when fewer).
    void showDeckCards(const QString& deckID, const QList<DeckCard>& cards, qsizetype count);

    // Adding a word: whether it is a result of the current mining lookup,
    // the screen or clipboard context of such a word (the OCR picture
    // uploaded once per capture), and the new card put first in its deck's
    // cached list (its creation time and rank fetched afterwards).
    bool isMiningLookupHit(const LookupHit& hit) const;
    QCoro::Task<std::optional<MiningContext>> capturedTextContext(LookupHit hit, CancelToken token);
    void cacheAddedVocabulary(const LookupHit& hit, const QString& cardID, const QString& deckID,
                              const std::optional<MiningContext>& textContext);
    QCoro::Task<void> completeAddedCardMetadata(QString cardID, QString deckID, quint64 generation, quint64 version,
                                                CancelToken token);
    void applyAddedCardMetadata(const CardsResponse& metadata, const QString& cardID, const QString& deckID);

    // The six reads of the sync and the statistics load, in their order.
    struct AccountReads {
        MeResponse user;
        OverviewResponse overview;
        StatsResponse stats;
        StatsTodayResponse statsToday;
        DueResponse due;
        QList<Deck> decks;
    };
    QCoro::Task<AccountReads> fetchAccountReads(CancelToken token);
    void publishAccountReads(AccountReads reads);
    QCoro::Task<MeResponse> fetchProfile(CancelToken token);
    QCoro::Task<QList<Deck>> fetchDeckList(CancelToken token);
    QCoro::Task<void> syncReviewQueue(quint64 generation, CancelToken token);
    void finishSync(quint64 generation, const QString& startLevelFilter, const std::optional<QString>& startDeckID);
    void startDetachedQueueLoad(bool force = false);

    // Counter refresh.
    void scheduleCountersRefresh(bool includeDecks, bool includeOverview);
    QCoro::Task<void> refreshCounters(std::optional<QString> selection, quint64 generation, quint64 version, CancelToken token);

    // Study limits autosave.
    QCoro::Task<void> runStudySettingsAutosave(CancelToken token);
    // The loop's token fires only at the model's end, which ends a save in flight.
    QCoro::Task<void> saveStudyLimits(AccountStudyLimitsRequest request, CancelToken token);
    QCoro::Task<void> saveDeckStudyLimits(QString deckID, DeckStudyLimitsRequest limits, CancelToken token);
    bool isBusyForStudyLimits() const;

    // Review queue loading.
    void normalizeReviewDeckSelection();
    QCoro::Task<DueResponse> fetchReviewDue(std::optional<QString> deckID, CancelToken token);
    QCoro::Task<QList<QueueItem>> fetchReviewQueue(QString levelFilter, std::optional<QString> deckID, bool includeContext,
                                                   CancelToken token);
    QCoro::Task<QList<QueueItem>> fetchSingleDeckReviewQueue(QString levelFilter, std::optional<QString> deckID,
                                                             bool includeContext, CancelToken token);
    QCoro::Task<void> performLoadQueue(bool force, CancelToken token);
    QCoro::Task<void> holdQueueLoad(SharedFlight<void> flight, CancelToken token);
    void loadQueueMetadataInBackground(QList<QueueItem> items);
    QCoro::Task<void> loadQueueMetadata(QList<QueueItem> items, quint64 generation, CancelToken token);
    // Grading: sends one grade and handles the answer.
    QCoro::Task<void> submitReview(ReviewRequest request);

    // ---- Dictionary lookup ----
    // Which published lookup state a lookup fills.
    enum class LookupDestination { main, mining, mainAndMining };
    // The lookup engine: a capture becomes published results, sections,
    // grammar points and a status line. Never throws.
    QCoro::Task<void> performLookup(CapturedText captured, LookupDestination destination, std::optional<QString> preferredReading,
                                    std::optional<QStringList> ocrQueries, bool allDictionaryMatches, CancelToken token);
    // The words of recognised text (the whole text when it has none).
    static QStringList ocrQueryTokens(const QString& text);
    QCoro::Task<void> runManualSearch(quint64 revision, CancelToken token);
    QCoro::Task<LookupResult> lookupDefinition(QString query, std::optional<QString> preferredReading, CancelToken token);
    QCoro::Task<QList<LookupHit>> lookupDefinitions(QStringList queries, CancelToken token);
    // Every dictionary search of the model: the resolver over the service,
    // dropping whatever arrives after the account changed.
    QCoro::Task<DictResponse> searchDictionary(QString query, DictionarySearchResolver::PartialResultsCallback onPartialResults,
                                               DictionarySearchResolver::CardsCallback onCards, CancelToken token);
    QCoro::Task<DictResponse> guardedDictionary(quint64 generation, QString candidate, CancelToken token);
    QCoro::Task<LookupBatchResponse> guardedLookupBatch(quint64 generation, QList<QString> words, CancelToken token);
    // Grammar points of a query (the layout-repaired form first). Never throws.
    QCoro::Task<std::optional<GrammarLookupResponse>> grammarLookup(QString query, int limit, CancelToken token);
    // The frequency cache.
    static QString frequencyFormKey(const QString& jp, const QString& kana);
    bool storeFrequency(const std::optional<FrequencyInfo>& info, const QString& jp, const QString& kana);
    void registerFrequency(const std::optional<FrequencyInfo>& info, const QString& jp, const QString& kana);
    void cacheFrequency(const QList<DictionaryHit>& hits);
    void cacheFrequency(const QList<LookupHit>& hits);
    std::optional<std::pair<int, qint64>> frequencyPriority(const LookupHit& hit) const;
    std::optional<std::pair<int, qint64>> frequencyPriority(const LookupGroup& group) const;
    std::optional<std::pair<int, qint64>> frequencyPriority(const DictionaryHit& hit) const;
    bool isFrequent(const DictionaryHit& hit) const;
    QCoro::Task<void> loadFrequencyInfo(QStringList words, CancelToken token);
    // ---- end of dictionary lookup ----

    // ---- Screen mining ----
    // The selection sources the command and the selection monitor ask: with
    // the accessibility bus all of them, without it only those that do not
    // need it.
    QList<TextSource*> selectionSources(bool trusted) const;
    bool isOwnApplication(const std::optional<QString>& sourceTitle) const;
    void startSelectionMonitoring();
    void startOCRMonitoring();
    void updateOCROverlay();
    void hideOCROverlay();
    // The recognised words' boxes on the screen, grown by 2 pixels, one per id.
    static QList<OCROverlayToken> overlayTokens(const QList<ScreenOCRToken>& observations, const ScreenCaptureRegion& region);
    // The monitors hold the model weakly and look at it again after every wait.
    static QCoro::Task<void> runSelectionMonitor(QPointer<KorvanelModel> model, CancelToken token);
    static QCoro::Task<void> runOCRMonitor(QPointer<KorvanelModel> model, CancelToken token);
    static QCoro::Task<void> runOCRTokenSelection(QPointer<KorvanelModel> model, OCROverlayToken token);
    QCoro::Task<void> lookupMiningDictionary(QString query, CapturedText captured, CancelToken token);
    // ---- end of screen mining ----

    // Injected services.
    std::unique_ptr<KeychainTokenStore> m_ownTokenStore;
    SettingsStore& m_settings;
    Clock& m_clock;
    KeychainTokenStore& m_tokenStore;
    // The only door to the service; it reads the token from `m_tokenStore`.
    const KorvanelAPIClient m_api;

    // Published state that outlives an account, in declaration order.
    // Core
    KorvanelModule m_selectedModule = KorvanelModule::dashboard;
    QString m_tokenInput;
    QString m_status;
    bool m_isSavingStudySettings = false;
    // Hot key and screen mining
    quint32 m_globalShortcutKeyCode = LocalAppSettings::defaultShortcutKeyCode;
    quint32 m_globalShortcutModifiers = LocalAppSettings::defaultShortcutModifiers;
    std::optional<CapturedText> m_miningCapturedText;
    std::optional<LookupResult> m_miningLookupResult;
    QList<LookupHit> m_miningLookupResults;
    QStringList m_miningExactQueries;
    QList<GrammarPoint> m_miningGrammarResults;
    QString m_miningStatus;
    bool m_isAutoOCR = false;
    bool m_isScreenCapturePermissionGranted = false;
    // Dictionary lookup
    QString m_manualQuery;
    QStringList m_lookupExactQueries;
    QString m_dictionaryResultQuery;
    // Review
    bool m_isAnswerRevealed = false;

    // The state of the signed-in account that the account reset returns to
    // its initial values, published members among it.
    AccountState m_account;

    // Private state of the core.
    bool m_didStart = false;
    QString m_activeToken;           // the token whose account the published state belongs to
    quint64 m_accountGeneration = 0; // raised by every account reset
    quint64 m_countersVersion = 0;
    QString m_activeAudioVolumeKey = QStringLiteral("wordAudioVolume");
    std::unique_ptr<AudioClipPlayer> m_audioPlayer; // dictionary lookup: word audio
    quint64 m_studySettingsEditVersion = 0;

    // Private state of the review.
    SharedFlight<void> m_reviewQueueLoadFlight; // the running load, awaited by the callers that started or joined it

    // Private state of the dictionary lookup.
    quint64 m_lookupGeneration = 0;
    quint64 m_miningLookupGeneration = 0;
    quint64 m_manualSearchRevision = 0;

    // Private state of screen mining.
    PlatformServices m_platform;
    std::unique_ptr<ScreenRegionSelector> m_screenRegionSelector;
    std::unique_ptr<MiningPanelController> m_miningPanel;
    std::unique_ptr<OCRTextOverlayController> m_ocrOverlay;
    QList<OCROverlayToken> m_miningOCRTokens;
    std::optional<ScreenCaptureRegion> m_miningScreenRegion;
    std::optional<OCRMiningContext> m_ocrMiningContext;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    std::optional<QString> m_lastMonitoredSelection;
    std::optional<quint64> m_lastOCRImageSignature;
    std::optional<QString> m_lastOCRText;

    // Private state of decks and cards.
    int m_selectedDeckCardsPage = 1;
    quint64 m_deckCardsMutationVersion = 0;
    DeckCardsCacheLoad m_cachedDeckCardsByID;           // the cache file of the active token
    std::optional<quint64> m_deckCardsRefreshQueuedFor; // the account whose refresh start is queued

    // The long-lived tasks, last: they end before the state they use.
    // Fires when the model goes away: work started without a handle of its
    // own (the sync after a login-screen save) ends with it.
    CancelSource m_lifetime;
    TaskHandle m_tokenSaveTask;
    TaskHandle m_countersRefreshTask;
    TaskHandle m_studySettingsAutosaveTask;
    TaskHandle m_manualSearchTask;
    TaskHandle m_selectionMonitorTask;
    TaskHandle m_ocrMonitorTask;
    TaskHandle m_reviewQueueLoadTask;
    TaskHandle m_deckCardsCacheRefreshTask;
};

} // namespace korvanel
