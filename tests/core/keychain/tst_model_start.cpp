// The model at start-up: the published properties and their first values,
// the stored settings and the token it restores, a failing Secret Service,
// and start() running once.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "support/RequestBarrier.h"

#include <QMetaProperty>
#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

// The tests that need a model take it from ModelRig::make(), which hands back one that has already
// read its settings and token. Stored values must therefore be in place before make(), and start()
// is a separate call that the tests make themselves. KorvanelModelTestPeer reaches the members
// that the public getters do not show.
class ModelStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the token or the cache that another row left behind.
    void init()
    {
        // The child process of startsSignedOutWhenTheSecretServiceFails passes through here too.
        // It must not clear the store: its bus address leads nowhere, and the token its parent
        // stored is meant to stay there.
        if (!isChild())
            secretTool(QStringLiteral("clear"));
        // Two tests store cards under the same token, kv_cached. Without this the second could
        // read the file of the first.
        removeCacheFiles();
    }

    // Works on the static meta-object alone, so no model, token or settings are involved. It fixes
    // the names, their order, the name of the change signal and which properties can be written.
    void publishesEveryPropertyWithAChangeSignal()
    {
        // The final comparison goes element by element, so the order counts as well as the names:
        // a new property belongs here at the place where the class declares it.
        const QStringList expected{
            "selectedModule",
            "isAuthenticated",
            "tokenInput",
            "overview",
            "stats",
            "statsToday",
            "user",
            "due",
            "isWorking",
            "isLoadingModule",
            "status",
            "isSavingStudySettings",
            "studySettingsSaveError",
            "globalShortcutKeyCode",
            "globalShortcutModifiers",
            "miningCapturedText",
            "miningLookupResult",
            "miningLookupResults",
            "miningExactQueries",
            "miningGrammarResults",
            "clipboardMiningError",
            "miningStatus",
            "isAutoOCR",
            "isScreenCapturePermissionGranted",
            "miningOCRTokens",
            "manualQuery",
            "capturedText",
            "lookupResult",
            "lookupResults",
            "lookupExactQueries",
            "dictionaryResults",
            "grammarResults",
            "canReturnToDictionaryResults",
            "frequencyByWord",
            "dictionaryResultQuery",
            "pendingVocabularyHit",
            "miningSaveError",
            "decks",
            "vocabularyDeckIDsByHitID",
            "selectedDeck",
            "selectedDeckCards",
            "isLoadingDeckCards",
            "isLoadingMoreDeckCards",
            "hasMoreDeckCards",
            "queueItems",
            "isAnswerRevealed",
            "lastReviewUndo",
            "reviewError",
            "pendingReviewRequest",
            "reviewDue",
        };
        const QMetaObject& meta = KorvanelModel::staticMetaObject;
        QStringList names;
        // Starting at propertyOffset() leaves out what is inherited, such as objectName of
        // QObject, which would otherwise head the list.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            names << QString::fromLatin1(property.name());
            QVERIFY2(property.hasNotifySignal(), property.name());
            // The signal name is derived from the property name: "status" must notify through
            // "statusChanged". A property that borrows the signal of another one fails here.
            QCOMPARE(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
            // names.last() is the property of this round, appended just above. These four must be
            // writable, and all the others must be read-only.
            const bool boundByViews = names.last() == "selectedModule" || names.last() == "tokenInput"
                || names.last() == "manualQuery" || names.last() == "pendingVocabularyHit";
            QCOMPARE(property.isWritable(), boundByViews);
        }
        QCOMPARE(names, expected);
    }

    // Checks the state that make() leaves with no token and no settings, before start() has been
    // called.
    void aFirstStartFindsNothingAndIsReady()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);

        QCOMPARE(model.selectedModule(), KorvanelModule::dashboard);
        QCOMPARE(model.isAuthenticated(), false);
        QCOMPARE(model.tokenInput(), QString());
        QCOMPARE(peer.activeToken, QString());
        QCOMPARE(model.status(), ready);
        QCOMPARE(model.miningStatus(), ready);
        // 45 and 2304 are the values used when nothing is stored. The rejected values in
        // restoresTheStoredSettings_data fall back to the same pair.
        QCOMPARE(model.globalShortcutKeyCode(), 45u);
        QCOMPARE(model.globalShortcutModifiers(), 2304u);
        QCOMPARE(model.isAutoOCR(), false);
        QCOMPARE(model.isScreenCapturePermissionGranted(), false);
        QVERIFY(!model.overview() && !model.stats() && !model.statsToday() && !model.user() && !model.due());
        QVERIFY(!model.isWorking() && !model.isLoadingModule() && !model.isSavingStudySettings());
        QVERIFY(!model.studySettingsSaveError() && !model.clipboardMiningError() && !model.miningSaveError());
        QVERIFY(model.decks().isEmpty() && model.queueItems().isEmpty() && model.lookupResults().isEmpty());
        QVERIFY(!model.pendingReviewRequest() && !model.reviewDue() && !model.lastReviewUndo());
        // Building the model does not count as starting it: the flag is raised by start(), as
        // startHasAnEffectOnlyOnce checks.
        QCOMPARE(peer.didStart, false);
        QCOMPARE(peer.accountGeneration, 0u);
        // A date in year 1 lies before any real refresh, so the field can be compared with the
        // current time without a special case for "never".
        QCOMPARE(peer.lastCountersRefresh, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(peer.activeAudioVolumeKey, QStringLiteral("wordAudioVolume"));
        QCOMPARE(peer.selectedDeckCardsPage, 1);
        QVERIFY(peer.cachedDeckCardsByID().isEmpty());
        // Nothing is written to the store at start-up: its defaults stay unregistered.
        QVERIFY(rig.settings->keys().isEmpty());
    }

    void showsItsTextsInTheChosenInterfaceLanguage()
    {
        ModelRig rig;
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        KorvanelModel& model = rig.make();
        QCOMPARE(model.status(), QStringLiteral("Ready."));
        QCOMPARE(model.miningStatus(), QStringLiteral("Ready."));
        // The language changes while the model is alive. The Japanese text below shows that it is
        // looked up when a text is made, not once at construction.
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        model.setTokenInput(QStringLiteral("kv_token"));
        model.saveToken();
        // Compared straight after the call, before the event loop runs, so no later answer can
        // have replaced the text.
        QCOMPARE(model.status(), QStringLiteral("トークンを保存しました。"));
    }

    // The three stored columns are QVariant because the type inside decides the outcome as much as
    // the number does. An empty QVariant() leaves the flag without a usable value, and false is
    // expected.
    void restoresTheStoredSettings_data()
    {
        QTest::addColumn<QVariant>("keyCode");
        QTest::addColumn<QVariant>("modifiers");
        QTest::addColumn<QVariant>("autoOCR");
        QTest::addColumn<uint>("expectedKeyCode");
        QTest::addColumn<uint>("expectedModifiers");
        QTest::addColumn<bool>("expectedAutoOCR");
        QTest::newRow("stored values") << QVariant(qint64(12)) << QVariant(qint64(4096)) << QVariant(true) << 12u << 4096u
                                       << true;
        // Zero is a value of its own and must not be mistaken for a missing one, which would give
        // 45 and 2304.
        QTest::newRow("zero") << QVariant(qint64(0)) << QVariant(qint64(0)) << QVariant(false) << 0u << 0u << false;
        // 4294967295 is 2^32 - 1, the largest value a 32-bit unsigned integer holds, and is still
        // accepted.
        QTest::newRow("largest") << QVariant(qint64(4294967295)) << QVariant(qint64(4294967295)) << QVariant() << 4294967295u
                                 << 4294967295u << false;
        // A plain cast to 32 bits would turn -1 into 4294967295, which the row above accepts. The
        // defaults show that the sign is checked first.
        QTest::newRow("negative") << QVariant(qint64(-1)) << QVariant(qint64(-1)) << QVariant() << 45u << 2304u << false;
        // One past the limit: cut to 32 bits it would become 0, which is also an acceptable value.
        // The range must therefore be checked before the number is narrowed.
        QTest::newRow("above 32 bits") << QVariant(qint64(4294967296)) << QVariant(qint64(4294967296)) << QVariant() << 45u
                                       << 2304u << false;
        // QVariant would willingly convert "12" to 12 and "true" to true. The defaults are
        // expected because a text is not accepted in place of a number or a flag.
        QTest::newRow("texts") << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("256"))
                               << QVariant(QStringLiteral("true")) << 45u << 2304u << false;
        // Even a whole double such as 12.0 is refused as an integer, and the integer 1 does not
        // count as true.
        QTest::newRow("double and integer flag")
            << QVariant(12.0) << QVariant(256.0) << QVariant(qint64(1)) << 45u << 2304u << false;
    }

    void restoresTheStoredSettings()
    {
        QFETCH(QVariant, keyCode);
        QFETCH(QVariant, modifiers);
        QFETCH(QVariant, autoOCR);
        ModelRig rig;
        // All three values go in before make(), since the model reads them while it is being
        // built.
        rig.settings->set(QStringLiteral("globalShortcutKeyCode"), keyCode);
        rig.settings->set(QStringLiteral("globalShortcutModifiers"), modifiers);
        rig.settings->set(QStringLiteral("autoOCR"), autoOCR);
        const KorvanelModel& model = rig.make();
        // QTEST fetches the expected column by its name, which is why the expected values have no
        // QFETCH above.
        QTEST(model.globalShortcutKeyCode(), "expectedKeyCode");
        QTEST(model.globalShortcutModifiers(), "expectedModifiers");
        QTEST(model.isAutoOCR(), "expectedAutoOCR");
    }

    // A token read from the store is taken character by character, without trimming. Trimming
    // belongs to saving: in savingATokenSyncsTheAccount the typed "  other-token " is sent as
    // "other-token".
    void usesTheStoredTokenAsStored()
    {
        // Two leading spaces, one inner space and a trailing tab: any clean-up on reading would
        // change the text and fail the comparisons below.
        const QString token = QStringLiteral("  kv_stored token\t");
        storeToken(token);
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QCOMPARE(model.tokenInput(), token);
        QCOMPARE(KorvanelModelTestPeer(model).activeToken, token);
        QCOMPARE(model.isAuthenticated(), true);
        QCOMPARE(model.status(), ready);
    }

    void readsTheDeckCardsCacheOfTheStoredToken()
    {
        storeToken(QStringLiteral("kv_cached"));
        // Two caches are saved under different tokens. Finding d1 alone afterwards shows that the
        // token selects the file and that the cards of another account stay out.
        DeckCardsCacheStore::save(oneDeckCache(QStringLiteral("d1"), QStringLiteral("水")), QStringLiteral("kv_cached"));
        DeckCardsCacheStore::save(oneDeckCache(QStringLiteral("d2"), QStringLiteral("火")), QStringLiteral("kv_other"));
        ModelRig rig;
        KorvanelModelTestPeer peer(rig.make());
        QCOMPARE(peer.cachedDeckCardsByID().keys(), QStringList{QStringLiteral("d1")});
        QCOMPARE(peer.cachedDeckCardsByID().value(QStringLiteral("d1")).at(0).front,
                 std::optional<QString>(QStringLiteral("水")));
        QVERIFY(peer.deckCacheUpdatedAt.isEmpty()); // every cached deck counts as never refreshed
    }

    // A damaged cache costs the cached cards and nothing else: the token still signs in and the
    // status stays at its ready text.
    void startsWithAnEmptyCacheWhenItsFileIsGarbled()
    {
        storeToken(QStringLiteral("kv_cached"));
        const QString path = DeckCardsCacheStore::fileURL(QStringLiteral("kv_cached"))->toLocalFile();
        // The file is written here without DeckCardsCacheStore::save(), so its directory has to be
        // created first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The entry of d1 is complete and the text breaks off inside d2. The expected result is an
        // empty cache, not d1 alone: a file that does not parse is dropped whole.
        file.write(R"({"d1":[{"cardId":"c1"}],"d2":[{"cardId":)");
        // QFile buffers its writes. Closing puts the bytes on disk before the model reads them.
        file.close();
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QVERIFY(KorvanelModelTestPeer(model).cachedDeckCardsByID().isEmpty());
        QCOMPARE(model.isAuthenticated(), true);
        QCOMPARE(model.status(), ready);
    }

    // Runs in two processes. The parent stores a token and starts this same test in a child whose
    // session bus address names a socket that does not exist; the child then does the checks
    // below. The separate process keeps the broken address away from the other tests.
    void startsSignedOutWhenTheSecretServiceFails()
    {
        if (!isChild()) {
            // With a token in the store, being signed out in the child can come from the failed
            // read alone and not from an empty store.
            storeToken(QStringLiteral("kv_unreachable"));
            // A fresh directory guarantees that no socket called no-bus exists in it. It is
            // removed when the parent returns, after the child has reported.
            QTemporaryDir empty;
            QVERIFY(empty.isValid());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + empty.filePath(QStringLiteral("no-bus")));
            QVERIFY(runInChild(QStringLiteral("startsSignedOutWhenTheSecretServiceFails"), environment));
            // The parent stops here: its own bus works, so a model built in this process would
            // find the token and sign in.
            return;
        }
        ModelRig rig;
        const KorvanelModel& model = rig.make();
        QCOMPARE(model.isAuthenticated(), false);
        QCOMPARE(model.tokenInput(), QString());
        // The failure is silent: the user sees the same text as on a first start.
        QCOMPARE(model.status(), ready);
    }

    void aStartSendsNothingAndModuleLoadsFollowTheModuleTable_data()
    {
        QTest::addColumn<bool>("tokenStored");
        QTest::newRow("first start, empty store, no token") << false;
        QTest::newRow("stored token") << true;
    }

    // Proves that nothing was sent without waiting for a time-out. requestsBeforeSentinel() sends
    // a marker request and counts what arrived ahead of it. The marker stays in the log, so later
    // counts include the earlier ones.
    void aStartSendsNothingAndModuleLoadsFollowTheModuleTable()
    {
        QFETCH(bool, tokenStored);
        StandInScope standIn;
        StandInService& service = standIn.service;
        if (tokenStored)
            storeToken(QStringLiteral("kv_stored"));
        {
            ModelRig rig;
            KorvanelModel& model = rig.make();
            QCOMPARE(model.isAuthenticated(), tokenStored);
            model.start();
            QCOMPARE(requestsBeforeSentinel(service), 0);

            // The modules without a load send nothing, signed in or not.
            for (const KorvanelModule module : {KorvanelModule::mining, KorvanelModule::books, KorvanelModule::manga,
                                                KorvanelModule::video, KorvanelModule::appSettings}) {
                model.setSelectedModule(module);
                QVERIFY(!awaitEnd(model.loadCurrentModule()));
            }
            QCOMPARE(requestsBeforeSentinel(service), 1); // the first sentinel alone

            // The decks module loads the deck list; the dashboard the statistics
            // (the stand-in answers 404, which the loads show themselves).
            model.setSelectedModule(KorvanelModule::decks);
            QVERIFY(!awaitEnd(model.loadCurrentModule()));
            model.setSelectedModule(KorvanelModule::dashboard);
            QVERIFY(!awaitEnd(model.loadCurrentModule()));
            const qsizetype sentinels = 2; // the two above, before anything was sent
            // The third marker finds the two earlier ones and whatever the loads sent. Without a
            // token the count is 2, so sent is 0.
            const qsizetype sent = requestsBeforeSentinel(service) - sentinels;
            // QList::mid() takes a negative length to mean everything up to the end, so a miscount
            // has to stop the test before the slice below.
            QVERIFY(sent >= 0);
            QStringList paths;
            // The slice skips the two markers in front and ends before the third one, leaving the
            // requests of the two module loads.
            for (const StandInRequest& request : service.requests().mid(sentinels, sent))
                paths << QString::fromUtf8(request.path());
            if (!tokenStored) {
                QCOMPARE(paths, QStringList()); // no token: nothing leaves the model
                return;
            }
            // The deck load had ended before the dashboard was selected, so its request comes
            // first. Among the dashboard's reads no order is assumed, hence contains() for the
            // profile.
            QCOMPARE(paths.value(0), QStringLiteral("/api/v1/vocab/decks"));
            QVERIFY(paths.contains(QStringLiteral("/api/v1/me")));
            QCOMPARE(service.request(sentinels).header("Authorization"), std::optional<QByteArray>("Bearer kv_stored"));
        }
    }

    // The second call must leave the flag and the status as they are. The spy is attached after
    // make(), so it counts what start() itself emits.
    void startHasAnEffectOnlyOnce()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QSignalSpy statusChanges(&model, &KorvanelModel::statusChanged);
        model.start();
        QCOMPARE(KorvanelModelTestPeer(model).didStart, true);
        model.start();
        QCOMPARE(KorvanelModelTestPeer(model).didStart, true);
        QCOMPARE(statusChanges.size(), 0);
        QCOMPARE(model.status(), ready);
    }

    // A setter or a publish step that receives an equal value must stay silent, otherwise bound
    // views would update for nothing.
    void signalsOnlyARealChange()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QSignalSpy tokenInputChanges(&model, &KorvanelModel::tokenInputChanged);
        QSignalSpy moduleChanges(&model, &KorvanelModel::selectedModuleChanged);
        model.setTokenInput(QStringLiteral("kv"));
        model.setTokenInput(QStringLiteral("kv"));
        // The dashboard is already selected on a new model, so this call is no change. The signal
        // counted below comes from switching to review.
        model.setSelectedModule(KorvanelModule::dashboard);
        model.setSelectedModule(KorvanelModule::review);
        QCOMPARE(tokenInputChanges.size(), 1);
        QCOMPARE(moduleChanges.size(), 1);

        // Records without their own comparison compare member by member.
        KorvanelModelTestPeer peer(model);
        QSignalSpy overviewChanges(&model, &KorvanelModel::overviewChanged);
        QSignalSpy todayChanges(&model, &KorvanelModel::statsTodayChanged);
        OverviewResponse overview;
        overview.targetLevel = QStringLiteral("N3");
        // The optional needs a value before its members can be reached through the arrow.
        overview.streak = OverviewStreak{};
        overview.streak->current = 4;
        peer.publishOverview(overview);
        peer.publishOverview(overview);
        QCOMPARE(overviewChanges.size(), 1);
        // The change from 4 to 5 sits inside an optional member, so this publish is noticed only
        // if the comparison goes into the nested record.
        overview.streak->current = 5;
        peer.publishOverview(overview);
        QCOMPARE(overviewChanges.size(), 2);

        StatsTodayResponse today;
        today.cards = 3;
        peer.publishStatsToday(today);
        peer.publishStatsToday(today);
        today.retention = RetentionStats{};
        today.retention->today = 0.5;
        peer.publishStatsToday(today); // a member outside the field table
        // Three publishes give two signals: the first differs from the empty start, the second
        // repeats it, and the third adds the retention.
        QCOMPARE(todayChanges.size(), 2);
    }
};

QTEST_GUILESS_MAIN(ModelStartTest)
#include "tst_model_start.moc"
