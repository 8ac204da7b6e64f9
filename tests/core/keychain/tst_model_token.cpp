// Taking a new API token: the immediate save of the login screen, the
// debounced save of the settings field, the token rule, the refusal while
// work is in progress and a Secret Service that cannot store.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "base/Clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

const QString invalidTokenText = QStringLiteral("API-токен имеет недопустимый формат или слишком большую длину.");
const QString waitText = QStringLiteral("Дождитесь завершения текущей операции.");
const QString savedText = QStringLiteral("Токен сохранён.");
// Only the opening of this text is fixed. The test matches it with startsWith, since the rest
// carries the detail of the failure.
const QString keychainTextStart = QStringLiteral("Не удалось сохранить защищённые данные (Keychain: ");

Deck deck(const QString& id)
{
    Deck d;
    d.id = id;
    d.name = QStringLiteral("Deck ") + id;
    return d;
}

// Some state of the signed-in account, to see whether a save keeps it.
void seedAccount(KorvanelModelTestPeer& peer)
{
    // One deck, one queue item and an overview are the three things accountStateKept looks for, so
    // the two functions must change together.
    peer.decks = {deck(QStringLiteral("d1"))};
    peer.queueItems = {QueueItem{}};
    peer.overview = OverviewResponse{};
}

// Compares counts and presence, not contents. A reset that clears just one of the three fields
// already makes it false.
bool accountStateKept(KorvanelModelTestPeer& peer)
{
    return peer.decks.size() == 1 && peer.queueItems.size() == 1 && peer.overview.has_value();
}

// Types `text` into the settings field, as the field's handler does.
void typeIntoSettingsField(KorvanelModel& model, const QString& text)
{
    // The text has to be in the field before the save is scheduled, because the waiting save is
    // tied to the text it was scheduled with.
    model.setTokenInput(text);
    model.scheduleTokenSaveAndSync();
}

// Saves on the chosen road: at once, or through the debounced field and 0.6 s.
void saveOnRoad(ModelRig& rig, bool debounced)
{
    // Callers set the token input first; this only triggers the save. The rig's clock moves by
    // hand, so the debounced road finishes inside advance() and callers can check the result on
    // the next line without waiting.
    if (debounced) {
        rig.model->scheduleTokenSaveAndSync();
        rig.clock.advance(600ms);
    } else {
        rig.model->saveToken();
    }
}

} // namespace

// Each test builds its own ModelRig. The model takes its token from the store when it is made, so
// a test that needs a signed-in model calls storeToken before rig.make(). Model fields without a
// public accessor are read and set through KorvanelModelTestPeer, and storedToken() shows what
// really reached the Secret Service.
class ModelTokenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A child process started by runInChild must find the token its parent stored. Clearing
        // here without the check would erase "kv_before" before the child's model could read it.
        if (!isChild())
            secretTool(QStringLiteral("clear"));
        removeCacheFiles();
    }

    void theLoginScreenSavesTheTrimmedTokenAtOnce()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        // The spy is attached after the model exists, so it counts only the change caused by the
        // save: signed out to signed in, exactly one signal.
        QSignalSpy authenticated(&model, &KorvanelModel::isAuthenticatedChanged);
        model.setTokenInput(QStringLiteral(" \t kv_new \n"));
        model.saveToken();

        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_new")));
        QCOMPARE(model.tokenInput(), QStringLiteral(" \t kv_new \n")); // left as typed
        QCOMPARE(KorvanelModelTestPeer(model).activeToken, QStringLiteral("kv_new"));
        QCOMPARE(model.isAuthenticated(), true);
        QCOMPARE(authenticated.size(), 1);
        QCOMPARE(model.status(), savedText);
    }

    // Five texts on two roads give ten rows. The road is part of the row name, which keeps the
    // names distinct.
    void refusesATokenThatBreaksTheRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("debounced");
        for (const bool debounced : {false, true}) {
            const char* road = debounced ? "settings field: " : "login screen: ";
            // One more than the longest accepted token, 4096 characters.
            QTest::addRow("%s4097 characters", road) << QString(4097, u'k') << debounced;
            // The outer blanks are trimmed and would be harmless alone; the tab between "kv" and
            // "token" survives trimming and is what breaks the rule.
            QTest::addRow("%stab inside", road) << QStringLiteral(" kv\ttoken ") << debounced;
            QTest::addRow("%sformat character inside", road) << QStringLiteral("kv\u200Btoken") << debounced;
            // U+E0001 lies above U+FFFF and takes two UTF-16 units in a QString, so it is
            // recognised as a format character only if the rule looks at whole code points.
            QTest::addRow("%ssupplementary format character", road) << QStringLiteral("kv\U000E0001") << debounced;
            // Each "e" plus combining accent is one character to the user but two UTF-16 units:
            // 4097 characters, 8194 units. Read together with
            // acceptsATokenOfExactly4096Characters, which has 8191 units and passes, this shows
            // that the limit counts characters and not units.
            QTest::addRow("%s4097 combined characters", road) << QStringLiteral("e\u0301").repeated(4097) << debounced;
        }
    }

    void refusesATokenThatBreaksTheRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, debounced);
        // Stored before the model is made, so the model starts signed in with "kv_old" and there
        // is something a refused save could damage.
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        seedAccount(peer);

        model.setTokenInput(typed);
        saveOnRoad(rig, debounced);

        QCOMPARE(model.status(), invalidTokenText);
        // A token of bad format stays in the field as typed. This differs from the refusal during
        // running work, where the field goes back to the token in use.
        QCOMPARE(model.tokenInput(), typed);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_old")));
        QCOMPARE(peer.activeToken, QStringLiteral("kv_old"));
        QCOMPARE(model.isAuthenticated(), true);
        QVERIFY(accountStateKept(peer));
    }

    void acceptsATokenOfExactly4096Characters()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        const QString token = QStringLiteral("e\u0301").repeated(4095) + QStringLiteral("k"); // 4096 user-perceived characters
        // The two leading blanks and the line break would bring the length to 4099, so the token
        // passes only because it is trimmed before it is counted.
        model.setTokenInput(QStringLiteral("  ") + token + QStringLiteral("\n"));
        model.saveToken();
        QCOMPARE(model.status(), savedText);
        QCOMPARE(storedToken(), std::optional<QString>(token));
    }

    void refusesADifferentTokenWhileWorkIsInProgress_data()
    {
        QTest::addColumn<bool>("pendingGrade");
        QTest::addColumn<bool>("debounced");
        QTest::addColumn<QString>("typed");
        for (const bool debounced : {false, true}) {
            const char* road = debounced ? "settings field" : "login screen";
            QTest::addRow("%s: user operation running", road) << false << debounced << QStringLiteral("kv_new");
            QTest::addRow("%s: grade waits to be resent", road) << true << debounced << QStringLiteral("kv_new");
            // Blanks trim to an empty token, which would normally sign out. While work is running
            // that counts as a different token too and is refused like any other.
            QTest::addRow("%s: field emptied", road) << false << debounced << QStringLiteral("  ");
        }
    }

    void refusesADifferentTokenWhileWorkIsInProgress()
    {
        QFETCH(bool, pendingGrade);
        QFETCH(bool, debounced);
        QFETCH(QString, typed);
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        seedAccount(peer);
        // Each row sets only one of the two conditions, so each must block the change by itself.
        if (pendingGrade)
            peer.pendingReviewRequest = ReviewRequest{};
        else
            peer.isWorking = true;

        model.setTokenInput(typed);
        saveOnRoad(rig, debounced);

        QCOMPARE(model.tokenInput(), QStringLiteral("kv_old")); // the field shows the token in use again
        QCOMPARE(model.status(), waitText);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_old")));
        QCOMPARE(model.isAuthenticated(), true);
        QVERIFY(accountStateKept(peer));

        // The token in use is no change and passes.
        model.setTokenInput(QStringLiteral(" kv_old "));
        // The blocking condition set above still holds. The save passes because " kv_old " is
        // trimmed before it is compared with the token in use. This step calls saveToken directly,
        // also in the debounced rows.
        model.saveToken();
        QCOMPARE(model.status(), savedText);
        QVERIFY(accountStateKept(peer));
    }

    void savingTheTokenInUseKeepsTheAccountState()
    {
        storeToken(QStringLiteral("kv_same"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        seedAccount(peer);
        // The trailing blank makes the typed text differ from the stored token, so the comparison
        // has to use the trimmed text.
        model.setTokenInput(QStringLiteral("kv_same "));
        model.saveToken();
        QVERIFY(accountStateKept(peer));
        // The generation starts at 0 and rises with an account reset, so 0 proves that no reset
        // ran, not merely that the seeded fields look the same.
        QCOMPARE(peer.accountGeneration, 0u);
        QCOMPARE(model.status(), savedText);
    }

    void savingANewTokenDropsTheOldAccountAtOnce()
    {
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        seedAccount(peer);
        model.setTokenInput(QStringLiteral("kv_new"));
        model.saveToken();
        // Checked directly after saveToken returns, with no event loop run in between: the old
        // account's data must be gone by then.
        QVERIFY(peer.decks.isEmpty() && peer.queueItems.isEmpty() && !peer.overview);
        // Exactly one step from 0, so a change of token resets the account once and not twice.
        QCOMPARE(peer.accountGeneration, 1u);
        QCOMPARE(peer.activeToken, QStringLiteral("kv_new"));
        QCOMPARE(model.isAuthenticated(), true);
        QCOMPARE(model.status(), savedText);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_new")));
    }

    void aSavedTokenReadsItsDeckCardsCacheAgain_data()
    {
        QTest::addColumn<bool>("debounced");
        QTest::addColumn<QString>("token");
        QTest::newRow("login screen, new token") << false << QStringLiteral("kv_new");
        QTest::newRow("login screen, same token") << false << QStringLiteral("kv_old");
        QTest::newRow("settings field, new token") << true << QStringLiteral("kv_new");
        QTest::newRow("settings field, same token") << true << QStringLiteral("kv_old");
    }

    void aSavedTokenReadsItsDeckCardsCacheAgain()
    {
        QFETCH(bool, debounced);
        QFETCH(QString, token);
        storeToken(QStringLiteral("kv_old"));
        // The cache is kept per token. This one belongs to "kv_old" and is there before the model
        // starts.
        DeckCardsCacheStore::save(oneDeckCache(QStringLiteral("d-old"), QStringLiteral("古")), QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        // Makes sure the model already holds the old cache in memory before the file changes.
        // Without this read, a first read after the save could show the new deck even if saving
        // did not read the file again.
        QCOMPARE(peer.cachedDeckCardsByID().keys(), QStringList{QStringLiteral("d-old")});

        // Meanwhile the file of the token about to be saved holds another deck.
        DeckCardsCacheStore::save(oneDeckCache(QStringLiteral("d-") + token, QStringLiteral("新")), token);
        model.setTokenInput(token);
        saveOnRoad(rig, debounced);
        // In the rows with the same token the file of "kv_old" was overwritten, so the model must
        // now show "d-kv_old" instead of "d-old", although the token itself did not change.
        QCOMPARE(peer.cachedDeckCardsByID().keys(), QStringList{QStringLiteral("d-") + token});
        QCOMPARE(peer.activeToken, token);
    }

    void anEmptyTokenSignsOut_data()
    {
        QTest::addColumn<bool>("debounced");
        QTest::newRow("login screen") << false;
        QTest::newRow("settings field") << true;
    }

    void anEmptyTokenSignsOut()
    {
        QFETCH(bool, debounced);
        storeToken(QStringLiteral("kv_old"));
        ModelRig rig;
        KorvanelModel& model = rig.make();
        model.setTokenInput(QStringLiteral(" \n "));
        saveOnRoad(rig, debounced);
        // Signing out removes the entry; it does not store an empty string.
        QCOMPARE(storedToken(), std::nullopt);
        QCOMPARE(model.isAuthenticated(), false);
        // The typed blanks are cleared from the field as well, unlike a successful save, which
        // leaves the text as typed.
        QCOMPARE(model.tokenInput(), QString());
        QCOMPARE(model.status(), QString());
    }

    void theSettingsFieldAppliesOnlyTheLastEditAfterAPause()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        for (const QString& text : {QStringLiteral("k"), QStringLiteral("kv"), QStringLiteral("kv_"), QStringLiteral("kv_t")}) {
            typeIntoSettingsField(model, text);
            // A new edit replaces the waiting save instead of adding another, so there is one
            // sleeper after each of the four edits.
            QCOMPARE(rig.clock.sleeperCount(), 1);
            // One millisecond short of the delay. After four rounds 2396 ms have passed in total
            // and still nothing is stored, which shows that each edit starts the 600 ms anew.
            rig.clock.advance(599ms);
            QCOMPARE(storedToken(), std::nullopt); // no intermediate text is ever stored
        }
        // Completes 600 ms since the last edit, "kv_t".
        rig.clock.advance(1ms);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_t")));
        QCOMPARE(rig.clock.sleeperCount(), 0);
        QCOMPARE(model.isAuthenticated(), true);
        QCOMPARE(KorvanelModelTestPeer(model).activeToken, QStringLiteral("kv_t"));
        QCOMPARE(model.status(), ready); // this road sets no "saved" status; the reset's "Готово." stays
    }

    void theSettingsFieldStoresNothingWhenTheTextChangedMeanwhile()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        typeIntoSettingsField(model, QStringLiteral("kv_waiting"));
        // The login screen saves another text at once; the waiting save does not cancel.
        model.setTokenInput(QStringLiteral("kv_login"));
        model.saveToken();
        // The save scheduled for "kv_waiting" is still asleep after the immediate save. When it
        // wakes it finds "kv_login" in the field, not the text it was scheduled with, and leaves
        // store and status alone.
        QCOMPARE(rig.clock.sleeperCount(), 1);
        rig.clock.advance(600ms);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_login")));
        QCOMPARE(model.status(), savedText);
    }

    void aWaitingSaveEndsWithTheModel()
    {
        ModelRig rig;
        typeIntoSettingsField(rig.make(), QStringLiteral("kv_never"));
        QCOMPARE(rig.clock.sleeperCount(), 1);
        // Destroying the model has to end the waiting save by itself: the sleeper is gone before
        // the clock moves, so nothing can wake up later and use the destroyed model.
        rig.model.reset();
        QCOMPARE(rig.clock.sleeperCount(), 0);
        rig.clock.advance(1s);
        QCOMPARE(storedToken(), std::nullopt);
    }

    void theSettingsFieldWaitsOnTheRealClockToo()
    {
        ModelRig rig;
        // Built directly because the rig's own model runs on the manual clock. Settings and token
        // store are still the rig's.
        KorvanelModel model(*rig.settings, Clock::system(), rig.tokenStore);
        QElapsedTimer elapsed;
        elapsed.start();
        typeIntoSettingsField(model, QStringLiteral("kv_real_time"));
        QCOMPARE(storedToken(), std::nullopt);
        // Polls while the event loop runs, which the real timer needs. The 10 seconds are only a
        // limit for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(KorvanelModelTestPeer(model).activeToken, QStringLiteral("kv_real_time"), 10000);
        // The timer was started before the text was typed, so it covers the whole delay. Only the
        // lower bound is checked, as the upper one depends on the load of the machine.
        QVERIFY(elapsed.elapsed() >= 600);
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_real_time")));
    }

    void aTokenTheSecretServiceCannotStoreChangesNothing_data()
    {
        QTest::addColumn<bool>("debounced");
        QTest::newRow("login screen") << false;
        QTest::newRow("settings field") << true;
    }

    void aTokenTheSecretServiceCannotStoreChangesNothing()
    {
        QFETCH(bool, debounced);
        // The parent stores the token, runs this same function and data row in a child process,
        // and then checks the store over its own bus connection, which is still open. The child
        // cannot make that last check after closing its connection.
        if (!isChild()) {
            storeToken(QStringLiteral("kv_before"));
            QVERIFY(runInChild(QStringLiteral("aTokenTheSecretServiceCannotStoreChangesNothing:")
                               + QString::fromUtf8(QTest::currentDataTag())));
            QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("kv_before")));
            return;
        }
        ModelRig rig;
        KorvanelModel& model = rig.make();
        KorvanelModelTestPeer peer(model);
        seedAccount(peer);
        // Closed only after the model has read "kv_before", so the save is the step that fails.
        // Doing this in a child keeps the connection of the other tests intact.
        QVERIFY(closeSessionBus());

        model.setTokenInput(QStringLiteral("kv_after"));
        saveOnRoad(rig, debounced);

        QVERIFY2(model.status().startsWith(keychainTextStart), qPrintable(model.status()));
        QCOMPARE(peer.activeToken, QStringLiteral("kv_before"));
        QCOMPARE(model.isAuthenticated(), true);
        // The rejected text stays in the field, while the model goes on with the old token.
        QCOMPARE(model.tokenInput(), QStringLiteral("kv_after"));
        QVERIFY(accountStateKept(peer));
        QCOMPARE(peer.accountGeneration, 0u);
    }
};

QTEST_GUILESS_MAIN(ModelTokenTest)
#include "tst_model_token.moc"
