// The account reset and the sign-out: every account-bound item cleared in
// order, every generation raised, the items that belong to no account left
// alone, and a sign-out whose Secret Service deletion fails.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "client/KorvanelError.h"
#include "core/LocalAppSettings.h"
#include "base/SharedFlight.h"
#include "support/RequestBarrier.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <chrono>
#include <functional>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// Just the start of the text is fixed; what follows the colon can vary with the failure and is not
// compared.
const QString keychainTextStart = QStringLiteral("Не удалось сохранить защищённые данные (Keychain: ");

// Sleeps until cancelled; `onCancel` sees the model at the moment of the cancel.
QCoro::Task<void> waitForCancel(Clock& clock, CancelToken token, std::function<void()> onCancel)
{
    // The wait is 24 hours on the test clock, which these tests move by one second at most, so
    // cancellation is what ends it. The callback runs before the exception goes on, while the
    // cancelling code is still at work, so it can see a half-done reset. Rethrowing lets the task
    // end as cancelled and not as done.
    try {
        co_await clock.sleep(24h, token);
    } catch (const CancelledError&) {
        if (onCancel)
            onCancel();
        throw;
    }
}

// A load of deck cards that ends only by cancellation.
std::function<QCoro::Task<QList<DeckCard>>(CancelToken)> loadCardsForever(Clock& clock)
{
    return [&clock](CancelToken token) -> QCoro::Task<QList<DeckCard>> {
        co_await clock.sleep(24h, token);
        co_return QList<DeckCard>{};
    };
}

// Waits for the flight and notes how that ended.
QCoro::Task<void> awaitCards(SharedFlight<QList<DeckCard>> flight, QString& outcome)
{
    // `outcome` refers to a string in the test, which must live until this ends. The flight is
    // taken by value, so it stays usable after the model has dropped its own entry. Cancellation
    // is swallowed here so that the test can read it as text.
    try {
        co_await flight.wait();
        outcome = QStringLiteral("cards");
    } catch (const CancelledError&) {
        outcome = QStringLiteral("cancelled");
    }
}

void startWaiting(TaskHandle& task, Clock& clock, std::function<void()> onCancel = {})
{
    // The task hands in its own token, so cancelling through the handle is what wakes the sleep.
    // The callback is copied into the coroutine, while the clock stays a reference and must
    // outlive the task.
    task.start([&clock, onCancel](CancelToken token) { return waitForCancel(clock, token, onCancel); });
}

LookupHit hit(const QString& jp)
{
    LookupHit h;
    h.jp = jp;
    h.kana = jp;
    h.ru = QStringLiteral("слово");
    return h;
}

Deck deck(const QString& id)
{
    Deck d;
    d.id = id;
    d.name = id;
    return d;
}

// Gives every field a value other than its first one.
void seedEverything(KorvanelModelTestPeer& p, Clock& clock)
{
    // Both the items a reset must clear and those it must leave are filled, since a value still at
    // its default would pass either check by accident.
    const CapturedText captured{QStringLiteral("言葉"), CapturedText::Source::clipboard, std::nullopt};
    const LookupResult result{QStringLiteral("言葉"), hit(QStringLiteral("言葉"))};
    const QSet<QString> ids{QStringLiteral("d1")};
    p.selectedModule = KorvanelModule::review;
    p.overview = OverviewResponse{};
    p.stats = StatsResponse{};
    p.statsToday = StatsTodayResponse{};
    p.user = MeResponse{};
    p.due = DueResponse{};
    p.isWorking = true;
    p.isLoadingModule = true;
    p.status = QStringLiteral("busy");
    p.isSavingStudySettings = true;
    p.studySettingsSaveError = QStringLiteral("failed");
    p.globalShortcutKeyCode = 12;
    p.globalShortcutModifiers = 4096;
    p.miningCapturedText = captured;
    p.miningLookupResult = result;
    p.miningLookupResults = {hit(QStringLiteral("m"))};
    p.miningExactQueries = {QStringLiteral("m")};
    p.miningGrammarResults = {GrammarPoint{}};
    p.clipboardMiningError = QStringLiteral("clipboard");
    p.miningStatus = QStringLiteral("mining");
    p.isAutoOCR = true;
    p.isScreenCapturePermissionGranted = true;
    p.manualQuery = QStringLiteral("ことば");
    p.capturedText = captured;
    p.lookupResult = result;
    p.lookupResults = {hit(QStringLiteral("l"))};
    p.lookupExactQueries = {QStringLiteral("l")};
    p.dictionaryResults = {DictionaryHit{}};
    p.grammarResults = {GrammarPoint{}};
    p.canReturnToDictionaryResults = true;
    p.frequencyByWord = {{QStringLiteral("言葉"), FrequencyInfo{true, QStringLiteral("1")}}};
    p.dictionaryResultQuery = QStringLiteral("ことば");
    p.pendingVocabularyHit = hit(QStringLiteral("p"));
    p.miningSaveError = QStringLiteral("save");
    p.decks = {deck(QStringLiteral("d1"))};
    p.vocabularyDeckIDsByHitID = {{QStringLiteral("h"), ids}};
    p.selectedDeck = deck(QStringLiteral("d1"));
    p.selectedDeckCards = {DeckCard{}};
    p.isLoadingDeckCards = true;
    p.isLoadingMoreDeckCards = true;
    p.hasMoreDeckCards = true;
    p.queueItems = {QueueItem{}};
    p.isAnswerRevealed = true;
    p.lastReviewUndo = ReviewUndo{};
    p.reviewError = QStringLiteral("review");
    p.pendingReviewRequest = ReviewRequest{};
    p.reviewDue = DueResponse{};

    p.didStart = true;
    // The counters start at distinct tens, from 10 for the account to 70 for the deck cards. A
    // check such as 40 becoming 42 then shows which counter moved and by how many steps.
    p.accountGeneration = 10;
    p.isLoadingStatistics = true;
    p.countersVersion = 20;
    p.lastCountersRefresh = clock.now();
    p.countersNeedDecks = true;
    p.countersNeedOverview = true;
    p.activeAudioVolumeKey = QStringLiteral("wordVideoVolume");
    p.pendingStudyLimits = AccountStudyLimitsRequest{20, 5};
    p.pendingDeckStudyLimits = {{QStringLiteral("d1"), DeckStudyLimitsRequest{}}};
    p.studySettingsEditVersion = 30;
    p.reviewStartedAt = clock.monotonicNow() - std::chrono::seconds(2);
    p.reviewElapsed = 7;
    p.timedReviewCardID = QStringLiteral("c1");
    p.autoplayedReviewCardID = QStringLiteral("c1");
    p.isReviewVisible = true;
    p.hasLoadedReviewQueue = true;
    p.loadedReviewLevelFilter = QStringLiteral("N3");
    p.loadedReviewDeckID = QStringLiteral("d1");
    p.reviewQueueLoadID = QUuid::createUuid();
    p.resolvedQueueMetadataIDs = {QStringLiteral("c1")};
    p.reviewQueueLoadingKey = QStringLiteral("key");
    p.lookupGeneration = 40;
    p.miningLookupGeneration = 50;
    p.savedDictionaryResults = {DictionaryHit{}};
    p.savedGrammarResults = {GrammarPoint{}};
    p.frequencyFormsByWord = {{QStringLiteral("言葉"), ids}};
    p.resolvedFrequencyWords = {QStringLiteral("言葉")};
    p.loadingFrequencyWords = {QStringLiteral("言")};
    p.scheduledManualQuery = QStringLiteral("こと");
    p.manualSearchRevision = 60;
    p.lastMonitoredSelection = QStringLiteral("selection");
    p.lastOCRImageSignature = 99;
    p.lastOCRText = QStringLiteral("ocr");
    p.loadedVocabularyMembershipDeckIDsByHitID = {{QStringLiteral("h"), ids}};
    p.loadingVocabularyMembershipDeckIDsByHitID = {{QStringLiteral("h"), ids}};
    p.selectedDeckCardsPage = 3;
    p.selectedDeckCardsID = QStringLiteral("d1");
    p.deckCardsMutationVersion = 70;
    p.deckCacheUpdatedAt = {{QStringLiteral("d1"), clock.monotonicNow()}};
    p.dirtyDeckIDs = ids;
    p.isLoadingDeckList = true;
    p.cachedDeckCardsByID() = {{QStringLiteral("d1"), {DeckCard{}}}};

    // Eight tasks wait with no callback, so a later isRunning() tells the cancelled ones from the
    // spared. Tests that want to look inside the reset start some of them again with a callback.
    for (TaskHandle* task : {&p.tokenSaveTask, &p.countersRefreshTask, &p.studySettingsAutosaveTask, &p.manualSearchTask,
                             &p.selectionMonitorTask, &p.ocrMonitorTask, &p.reviewQueueLoadTask, &p.deckCardsCacheRefreshTask})
        startWaiting(*task, clock);
}

} // namespace

// Records the published properties in the order their change signals fire.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    explicit ChangeRecorder(KorvanelModel& model)
    {
        // The properties are read from the meta-object, so one added to the model later is
        // recorded with no change here. Starting at propertyOffset() leaves out those inherited
        // from QObject, such as objectName.
        const QMetaObject& meta = KorvanelModel::staticMetaObject;
        // The slot is looked up by its text, so renaming record() without changing this string
        // would leave nothing connected.
        const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            connect(&model, meta.property(i).notifySignal(), this, slot);
    }
    QStringList changes;

public Q_SLOTS:
    void record()
    {
        // sender() and senderSignalIndex() work only inside a slot called by a signal, so this
        // must not be called directly. The name then loses seven letters: decksChanged becomes
        // decks. A notify signal that doesn't end in Changed would be recorded garbled.
        QByteArray name = sender()->metaObject()->method(senderSignalIndex()).name();
        name.chop(int(qstrlen("Changed")));
        changes << QString::fromLatin1(name);
    }
};

class ModelResetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A child process needs the token its parent stored, so clearing there would remove what
        // the test is about.
        if (!isChild())
            secretTool(QStringLiteral("clear"));
    }

    // After the seeding and a reset to a new token, four things are checked: the signals with
    // their order, the counters, the cleared values and the untouched ones. Three tasks also read
    // the state from within the reset, which shows an order of steps that the end state can't.
    void theAccountResetClearsEveryAccountBoundItemInOrder()
    {
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer p(model);
        seedEverything(p, rig.clock);
        // What the tasks of the old account see when they are cancelled.
        quint64 generationSeenBySearch = 0;
        QString tokenSeenBySearch, tokenSeenByCacheRefresh;
        quint64 countersSeenByQueueLoad = 0;
        startWaiting(p.manualSearchTask, rig.clock, [&] {
            generationSeenBySearch = p.accountGeneration;
            tokenSeenBySearch = p.activeToken;
        });
        startWaiting(p.deckCardsCacheRefreshTask, rig.clock, [&] { tokenSeenByCacheRefresh = p.activeToken; });
        startWaiting(p.reviewQueueLoadTask, rig.clock, [&] { countersSeenByQueueLoad = p.countersVersion; });
        // A running load of a deck's cards, and a caller waiting for it.
        const auto deckLoad = SharedFlight<QList<DeckCard>>::start(loadCardsForever(rig.clock));
        // The 70 repeats the seeded deckCardsMutationVersion, so the entry belongs to the version
        // that is current before the reset.
        p.deckLoadFlights.insert(QStringLiteral("d1"), {QUuid::createUuid(), 70, deckLoad, {QUuid::createUuid()}});
        QString deckLoadWaiter;
        auto waiter = awaitCards(deckLoad, deckLoadWaiter);

        // Guards the same comparison after the reset: if the seeding had left the account at its
        // initial state, that check would prove nothing.
        QVERIFY(!KorvanelModelTestPeer::sameAccountState(p.account, {}));

        // Created after the seeding, so that the seeding's own signals stay out of the list.
        ChangeRecorder recorder(model);
        p.resetAccountState(QStringLiteral("kv_new"));

        // Every account-bound member is back at its initial value, those
        // added after this test was written too.
        QVERIFY(KorvanelModelTestPeer::sameAccountState(p.account, {}));

        // Clearing the lookup signals first; the rest of the account's
        // published state follows in the order of its steps.
        const QStringList expectedOrder{
            "clipboardMiningError",
            "lookupResult",
            "lookupResults",
            "dictionaryResults",
            "grammarResults",
            "canReturnToDictionaryResults",
            "capturedText",
            "status",
            "pendingVocabularyHit",
            "miningSaveError",
            "studySettingsSaveError",
            "isLoadingModule",
            "isLoadingDeckCards",
            "isLoadingMoreDeckCards",
            "isWorking",
            "isAuthenticated",
            "user",
            "overview",
            "stats",
            "queueItems",
            "pendingReviewRequest",
            "reviewError",
            "lastReviewUndo",
            "statsToday",
            "due",
            "reviewDue",
            "frequencyByWord",
            "vocabularyDeckIDsByHitID",
            "decks",
            "selectedDeck",
            "selectedDeckCards",
            "hasMoreDeckCards",
        };
        // The whole list is compared, so a missing, extra, repeated or reordered signal fails.
        // isAuthenticated is in it although the seeding didn't set it: the stored token had signed
        // the model in.
        QCOMPARE(recorder.changes, expectedOrder);

        // Every generation is raised; the cancelled tasks ran while the reset
        // was under way, after the account generation and before the token.
        QCOMPARE(p.accountGeneration, 11u);
        QCOMPARE(p.manualSearchRevision, 61u);
        QCOMPARE(p.lookupGeneration, 42u); // once by clearing the lookup, once more of its own
        QCOMPARE(p.miningLookupGeneration, 51u);
        QCOMPARE(p.studySettingsEditVersion, 31u);
        QCOMPARE(p.countersVersion, 21u);
        QCOMPARE(p.deckCardsMutationVersion, 71u);
        // This one is no counter: it is emptied, so an ID held by a running load no longer matches
        // it.
        QCOMPARE(p.reviewQueueLoadID, std::nullopt);
        // The search is cancelled between two steps: the generation has gone from 10 to 11, but
        // the token is still the old one. Code that runs on cancellation can therefore tell that
        // its account is out of date.
        QCOMPARE(generationSeenBySearch, 11u);
        QCOMPARE(tokenSeenBySearch, QStringLiteral("kv_old"));
        // This task is cancelled later in the reset than the search, once the new token is in
        // place.
        QCOMPARE(tokenSeenByCacheRefresh, QStringLiteral("kv_new"));
        // The counter ends at 21 but was still 20 when the queue load was cancelled, so that
        // cancellation comes before the raise.
        QCOMPARE(countersSeenByQueueLoad, 20u);
        QCOMPARE(p.activeToken, QStringLiteral("kv_new"));

        // Cleared, in the reset's order.
        QCOMPARE(p.pendingVocabularyHit, std::nullopt);
        QCOMPARE(p.miningSaveError, std::nullopt);
        QVERIFY(!p.manualSearchTask.isRunning());
        QCOMPARE(p.scheduledManualQuery, std::nullopt);
        QCOMPARE(p.clipboardMiningError, std::nullopt);
        QCOMPARE(p.lookupResult, std::nullopt);
        QVERIFY(p.lookupResults.isEmpty() && p.dictionaryResults.isEmpty() && p.grammarResults.isEmpty());
        QVERIFY(p.savedDictionaryResults.isEmpty() && p.savedGrammarResults.isEmpty());
        QCOMPARE(p.canReturnToDictionaryResults, false);
        QCOMPARE(p.capturedText, std::nullopt);
        QCOMPARE(p.status, ready);
        QVERIFY(!p.pendingStudyLimits && p.pendingDeckStudyLimits.isEmpty());
        QCOMPARE(p.studySettingsSaveError, std::nullopt);
        QVERIFY(!p.deckCardsCacheRefreshTask.isRunning());
        QVERIFY(p.resolvedQueueMetadataIDs.isEmpty());
        // A date in year 1, not a null date, so it still compares and subtracts like a real time
        // long past.
        QCOMPARE(p.lastCountersRefresh, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        QVERIFY(!p.reviewQueueLoadTask.isRunning());
        QVERIFY(!p.countersRefreshTask.isRunning());
        QVERIFY(!p.countersNeedDecks && !p.countersNeedOverview);
        QVERIFY(p.dirtyDeckIDs.isEmpty() && p.deckCacheUpdatedAt.isEmpty());
        QVERIFY(!p.isLoadingModule && !p.isLoadingStatistics && !p.isLoadingDeckList);
        QCOMPARE(p.reviewQueueLoadingKey, std::nullopt);
        QVERIFY(!p.isLoadingDeckCards && !p.isLoadingMoreDeckCards && !p.isWorking && !p.isAuthenticated);
        QVERIFY(!p.user && !p.overview && !p.stats && p.queueItems.isEmpty());
        QCOMPARE(p.isReviewVisible, false);
        QCOMPARE(p.reviewStartedAt, std::nullopt);
        QCOMPARE(p.reviewElapsed, 0.0);
        QVERIFY(!p.timedReviewCardID && !p.autoplayedReviewCardID);
        QVERIFY(!p.pendingReviewRequest && !p.reviewError && !p.lastReviewUndo);
        QVERIFY(!p.statsToday && !p.due && !p.reviewDue);
        QVERIFY(p.frequencyByWord.isEmpty() && p.frequencyFormsByWord.isEmpty());
        QVERIFY(p.resolvedFrequencyWords.isEmpty() && p.loadingFrequencyWords.isEmpty());
        QCOMPARE(p.hasLoadedReviewQueue, false);
        QVERIFY(!p.loadedReviewLevelFilter && !p.loadedReviewDeckID);
        QVERIFY(p.vocabularyDeckIDsByHitID.isEmpty());
        QVERIFY(p.loadedVocabularyMembershipDeckIDsByHitID.isEmpty());
        QVERIFY(p.loadingVocabularyMembershipDeckIDsByHitID.isEmpty());
        QVERIFY(p.decks.isEmpty() && !p.selectedDeck && p.selectedDeckCards.isEmpty());
        QVERIFY(!p.selectedDeckCardsID && !p.hasMoreDeckCards);
        QVERIFY(p.cachedDeckCardsByID().isEmpty());
        QVERIFY(p.deckLoadFlights.isEmpty());
        // Removing the entry from the map isn't enough: the shared load must be cancelled too, or
        // its waiter would hang on it. The waiter's text is set already, without a turn of the
        // event loop.
        QVERIFY(deckLoad.isCancelled());
        QCOMPARE(deckLoadWaiter, QStringLiteral("cancelled"));

        // Left as they are.
        QCOMPARE(p.tokenInput, QStringLiteral("kv_old"));
        QCOMPARE(p.selectedModule, KorvanelModule::review);
        // The typed query stays, while the search scheduled from it was dropped above.
        QCOMPARE(p.manualQuery, QStringLiteral("ことば"));
        QCOMPARE(p.dictionaryResultQuery, QStringLiteral("ことば"));
        QVERIFY(p.miningCapturedText && p.miningLookupResult);
        QVERIFY(!p.miningLookupResults.isEmpty() && !p.miningExactQueries.isEmpty() && !p.miningGrammarResults.isEmpty());
        QCOMPARE(p.miningStatus, QStringLiteral("mining"));
        QCOMPARE(p.isAutoOCR, true);
        QCOMPARE(p.globalShortcutKeyCode, 12u);
        QCOMPARE(p.globalShortcutModifiers, 4096u);
        QCOMPARE(p.isScreenCapturePermissionGranted, true);
        QCOMPARE(p.selectedDeckCardsPage, 3);
        QCOMPARE(p.isSavingStudySettings, true);
        QVERIFY(p.studySettingsAutosaveTask.isRunning());
        QVERIFY(p.tokenSaveTask.isRunning());
        QVERIFY(p.selectionMonitorTask.isRunning() && p.ocrMonitorTask.isRunning());
        QCOMPARE(p.lastMonitoredSelection, std::optional<QString>(QStringLiteral("selection")));
        QCOMPARE(p.lastOCRText, std::optional<QString>(QStringLiteral("ocr")));
        QCOMPARE(p.activeAudioVolumeKey, QStringLiteral("wordVideoVolume"));
        QCOMPARE(p.didStart, true);
    }

    // A reset must not signal values that are already at their initial state. The new model has no
    // token, and the reset passes an empty one, so the status text is the single difference to
    // undo.
    void aResetOfAClearedAccountSignalsOnlyTheStatus()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer p(model);
        // Set before the recorder exists, so the one recorded change is the reset's.
        p.status = QStringLiteral("Токен сохранён.");
        ChangeRecorder recorder(model);
        p.resetAccountState(QString());
        QCOMPARE(recorder.changes, QStringList{"status"});
    }

    // Sign-out goes further than the account reset: it also deletes the stored token, empties the
    // token field, removes local settings and puts the module, the shortcut and auto OCR back to
    // their defaults. What it keeps is checked as well.
    void signingOutForgetsTheTokenTheAccountAndTheLocalSettings()
    {
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        for (const QString& key : LocalAppSettings::preferenceKeys())
            rig.settings->set(key, QStringLiteral("stored"));
        const QVariantMap covers{{QStringLiteral("d1"), QStringLiteral("cover.png")}};
        rig.settings->set(QStringLiteral("deckCoverFileNames"), covers);
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer p(model);
        seedEverything(p, rig.clock); // a grade waits to be resent and an operation runs: sign-out goes ahead
        bool ocrMonitorCancelled = false;
        startWaiting(p.ocrMonitorTask, rig.clock, [&] { ocrMonitorCancelled = true; });
        // Leaves a token save waiting. If sign-out didn't cancel it, it would write kv_pending
        // after the deletion and bring a token back.
        model.setTokenInput(QStringLiteral("kv_pending"));
        model.scheduleTokenSaveAndSync();

        model.signOut();
        rig.clock.advance(1s); // the debounced save was cancelled and stores nothing

        QCOMPARE(storedToken(), std::nullopt);
        QCOMPARE(rig.tokenStore.cachedToken(), std::nullopt);
        QCOMPARE(model.tokenInput(), QString());
        QCOMPARE(p.activeToken, QString());
        QCOMPARE(model.isAuthenticated(), false);
        // One step up from the seeded 10, so sign-out resets the account once.
        QCOMPARE(p.accountGeneration, 11u);
        QVERIFY(p.decks.isEmpty() && !p.pendingReviewRequest && !p.isWorking);

        QStringList remaining = rig.settings->keys();
        remaining.sort();
        // The cover names survive with their map. The other two keys hold the values checked
        // below, false and frequentFirst, and not the text "stored".
        QCOMPARE(remaining, (QStringList{"deckCoverFileNames", "didSuggestImmersionMode", "searchFrequencyFilter"}));
        QCOMPARE(rig.settings->flag(QStringLiteral("didSuggestImmersionMode")), std::optional<bool>(false));
        QCOMPARE(rig.settings->text(QStringLiteral("searchFrequencyFilter")),
                 std::optional<QString>(QStringLiteral("frequentFirst")));
        QCOMPARE(rig.settings->map(QStringLiteral("deckCoverFileNames")), std::optional<QVariantMap>(covers));

        QCOMPARE(model.selectedModule(), KorvanelModule::dashboard);
        QCOMPARE(model.globalShortcutKeyCode(), 45u);
        QCOMPARE(model.globalShortcutModifiers(), 2304u);
        QCOMPARE(model.isAutoOCR(), false);
        // The plain account reset leaves this monitor running, but sign-out turns auto OCR off, so
        // it has to stop the task and drop the last image and text. The selection monitor goes on.
        QVERIFY(ocrMonitorCancelled && !p.ocrMonitorTask.isRunning());
        QVERIFY(!p.lastOCRImageSignature && !p.lastOCRText);
        QVERIFY(p.selectionMonitorTask.isRunning());
        QCOMPARE(model.status(), QString());

        // No request leaves without a token.
        StandInScope standIn;
        StandInService& service = standIn.service;
        QVERIFY(isKorvanelError(awaitEnd(p.api.request(QStringLiteral("/api/v1/me")))));
        QCOMPARE(requestsBeforeSentinel(service), 0);

        // A new model of the next launch starts signed out on the defaults.
        rig.model.reset();
        // The settings and the token store are the ones the signed-out model left, so this shows
        // what was really saved. `p` still refers to the destroyed model and must not be used from
        // here on.
        KorvanelModel& next = rig.make();
        QCOMPARE(next.isAuthenticated(), false);
        QCOMPARE(next.globalShortcutKeyCode(), 45u);
        QCOMPARE(next.isAutoOCR(), false);
    }

    // The test runs itself in a child process because it closes the session bus, and the parent
    // needs a working bus to read the item back. The child can't delete the stored token, yet it
    // must end signed out in memory and say what went wrong.
    void aFailedDeletionStillSignsOutAndSaysSo()
    {
        if (!isChild()) {
            storeToken(QStringLiteral("kv_kept"));
            QVERIFY(runInChild(QStringLiteral("aFailedDeletionStillSignsOutAndSaysSo")));
            // The item the child could not delete is still there.
            QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_kept")));
            return;
        }
        ModelRig rig;
        rig.settings->set(QStringLiteral("autoOCR"), true);
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer p(model);
        p.decks = {deck(QStringLiteral("d1"))};
        // Pins down the start: the token was read while the bus was open, so the later false comes
        // from signing out.
        QCOMPARE(model.isAuthenticated(), true);
        // This comes after make(), which needs the bus to read the token, and before signOut(),
        // which needs it to delete.
        QVERIFY(closeSessionBus());

        model.signOut();

        QVERIFY2(model.status().startsWith(keychainTextStart), qPrintable(model.status()));
        QCOMPARE(model.isAuthenticated(), false);
        QCOMPARE(model.tokenInput(), QString());
        QCOMPARE(p.activeToken, QString());
        QVERIFY(p.decks.isEmpty());
        // From 0 to 1, since nothing was seeded here: the reset ran in spite of the failed
        // deletion.
        QCOMPARE(p.accountGeneration, 1u);
        QCOMPARE(model.isAutoOCR(), false);
        QCOMPARE(rig.settings->contains(QStringLiteral("autoOCR")), false);
        // The process keeps no copy of the old token, and no request carries it.
        QCOMPARE(rig.tokenStore.cachedToken(), std::nullopt);
        StandInScope standIn;
        StandInService& service = standIn.service;
        QVERIFY(isKorvanelError(awaitEnd(p.api.request(QStringLiteral("/api/v1/me")))));
        QCOMPARE(requestsBeforeSentinel(service), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ModelResetTest)
#include "tst_model_reset.moc"
