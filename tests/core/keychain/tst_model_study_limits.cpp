// The study limits autosave against the stand-in service: quiet half-second
// cycles, the account's limits before the decks in ascending id order, the
// bodies as sent, the in-place patches, refusals and the busy model.

#include "SyncRig.h"

#include "model/KorvanelLocalization.h"

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// The answer carries no limits, so the new values that the tests find in user() and decks() can
// only come from the request that was sent.
const QByteArray okBody = "{\"ok\":true}";

// reviewsPerDay is left without a value and so appears as null in the bodies expected below.
DeckStudyLimitsRequest deckLimits(std::optional<qint64> newPerDay, std::optional<qint64> retention)
{
    DeckStudyLimitsRequest limits;
    limits.newPerDay = newPerDay;
    limits.desiredRetentionPercent = retention;
    return limits;
}

} // namespace

// The tests place values in the pending members and call scheduleStudySettingsAutosave(), as an
// edit does. Time passes only through rig.clock.advance(), so half a second can be split exactly
// into 499 ms and 1 ms. Network answers still arrive in real time, hence the QTRY waits.
class ModelStudyLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }

    // The edits are made in the order b, a, account and must be sent in the order account, a, b,
    // so the order of editing cannot explain the result.
    void savesAccountFirstThenDecksByID()
    {
        SyncRig rig;
        rig.service->route("PATCH", "/api/v1/settings", StandInResponse::json(okBody));
        rig.service->route("PUT", "/api/v1/vocab/decks/a", StandInResponse::json(okBody));
        rig.service->route("PUT", "/api/v1/vocab/decks/b", StandInResponse::json(okBody));
        MeResponse user;
        // The request will change vocabPerDay from 20 to 30 and leave out newPerDay, whose 5 must
        // survive.
        user.vocabPerDay = 20;
        user.newPerDay = 5;
        rig.peer->user = user;
        Deck a;
        a.id = QStringLiteral("a");
        // All members start with a value, so the ones that the request sends as null can be seen
        // to disappear.
        a.limits = DeckLimits{1, 2, 0.9, 90};
        Deck b;
        b.id = QStringLiteral("b");
        rig.peer->decks = {a, b};

        rig.model->pendingDeckStudyLimits().insert(QStringLiteral("b"), deckLimits(7, std::nullopt));
        rig.model->scheduleStudySettingsAutosave();
        rig.model->pendingDeckStudyLimits().insert(QStringLiteral("a"), deckLimits(std::nullopt, 85));
        rig.model->scheduleStudySettingsAutosave();
        rig.model->pendingStudyLimits() = AccountStudyLimitsRequest{30, std::nullopt};
        rig.model->scheduleStudySettingsAutosave();

        // The edits fell into the first half second: it sends nothing.
        rig.clock.advance(500ms);
        QCOMPARE(rig.settledRequestCount(), 0);
        // Each save follows its own quiet half second.
        const QList<std::pair<QByteArray, QByteArray>> expected{
            {"/api/v1/settings", "{\"vocabPerDay\":30}"},
            {"/api/v1/vocab/decks/a", "{\"limits\":{\"newPerDay\":null,\"reviewsPerDay\":null,\"desiredRetentionPercent\":85}}"},
            {"/api/v1/vocab/decks/b", "{\"limits\":{\"newPerDay\":7,\"reviewsPerDay\":null,\"desiredRetentionPercent\":null}}"},
        };
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Stops one millisecond short of the half second, where the count must still be the
            // old one. The next millisecond then releases exactly one request.
            rig.clock.advance(499ms);
            QCOMPARE(rig.settledRequestCount(), i);
            rig.clock.advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(rig.requests().size(), i + 1, kNetworkWait);
            QCOMPARE(rig.requests()[i].path(), expected[i].first);
            QCOMPARE(rig.requests()[i].body, expected[i].second);
            // The next quiet half second starts after the current save has ended. Advancing the
            // clock earlier would let time pass that the following save does not count.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isSavingStudySettings(), kNetworkWait);
        }
        QCOMPARE(rig.requests()[0].method, QByteArray("PATCH"));
        QCOMPARE(rig.requests()[1].method, QByteArray("PUT"));
        QCOMPARE(rig.model->user()->vocabPerDay, 30);
        QCOMPARE(rig.model->user()->newPerDay, 5); // absent in the request: kept
        const DeckLimits shownA = *rig.model->decks()[0].limits;
        QCOMPARE(shownA.desiredRetentionPercent, 85);
        // The fraction is derived from the percentage sent: 85 / 100 = 0.85.
        QCOMPARE(shownA.desiredRetention, 0.85);
        QVERIFY(!shownA.newPerDay && !shownA.reviewsPerDay); // replaced whole
        // This deck had no limits at all before, so the patch has to create the record and not
        // just fill it in.
        QCOMPARE(rig.model->decks()[1].limits->newPerDay, 7);
        QVERIFY(!rig.model->decks()[1].limits->desiredRetention);
        QVERIFY(!rig.peer->studySettingsAutosaveTask.isRunning());
        QVERIFY(!rig.model->studySettingsSaveError());
    }

    // The edits fall at 0, 300 and 600 ms, less than half a second apart. Then a running load
    // holds the save back, and in the end one request goes out with the last value, 123.
    void editsAndABusyModelPostponeTheSave()
    {
        SyncRig rig;
        rig.service->route("PATCH", "/api/v1/settings", StandInResponse::json(okBody));
        rig.model->pendingStudyLimits() = AccountStudyLimitsRequest{1, std::nullopt};
        rig.model->scheduleStudySettingsAutosave();
        for (qint64 value : {12, 123}) {
            rig.clock.advance(300ms);
            rig.model->pendingStudyLimits() = AccountStudyLimitsRequest{value % 500, std::nullopt};
            rig.model->scheduleStudySettingsAutosave();
        }
        rig.peer->isLoadingModule = true; // a sync runs
        // Two seconds are four half-second cycles. The autosave neither sends nor gives up in any
        // of them, since it still saves once the flag is cleared.
        rig.clock.advance(2s);
        QCOMPARE(rig.settledRequestCount(), 0);
        rig.peer->isLoadingModule = false;
        rig.clock.advance(500ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests().size(), 1, kNetworkWait);
        QCOMPARE(rig.requests()[0].body, QByteArray("{\"vocabPerDay\":123}"));
    }

    void refusalsShowTheTextAndSendNothing_data()
    {
        QTest::addColumn<bool>("account");
        QTest::newRow("account limit 600") << true;
        QTest::newRow("deck retention 60") << false;
    }
    // The limits are checked before anything is sent: 600 for the account and 60 for a deck's
    // retention are both refused on the client, with the same text.
    void refusalsShowTheTextAndSendNothing()
    {
        QFETCH(bool, account);
        SyncRig rig;
        if (account)
            rig.model->pendingStudyLimits() = AccountStudyLimitsRequest{600, std::nullopt};
        else
            rig.model->pendingDeckStudyLimits().insert(QStringLiteral("a"), deckLimits(std::nullopt, 60));
        rig.model->scheduleStudySettingsAutosave();
        rig.clock.advance(500ms);
        QCOMPARE(rig.model->studySettingsSaveError(), QStringLiteral("Korvanel вернул неожиданный ответ."));
        // A refusal ends the autosave task. It does not retry the same value every half second.
        QVERIFY(!rig.peer->studySettingsAutosaveTask.isRunning());
        QCOMPARE(rig.settledRequestCount(), 0);
        rig.model->scheduleStudySettingsAutosave(); // the next edit clears the text
        QVERIFY(!rig.model->studySettingsSaveError());
    }

    void signedOutDropsThePendingValues()
    {
        SyncRig rig;
        rig.model->pendingStudyLimits() = AccountStudyLimitsRequest{10, 3};
        rig.model->scheduleStudySettingsAutosave();
        // The sign-out comes after the edit was scheduled, so it is noticed when the half second
        // runs out and not when the edit is made.
        rig.peer->isAuthenticated = false;
        rig.clock.advance(500ms);
        // The values are discarded, not kept for later, so they cannot be sent for the account
        // that signs in next.
        QVERIFY(!rig.model->pendingStudyLimits());
        QVERIFY(!rig.peer->studySettingsAutosaveTask.isRunning());
        QCOMPARE(rig.settledRequestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ModelStudyLimitsTest)
#include "tst_model_study_limits.moc"
