// One account from start to end against the stand-in service: a sync, a
// study-limit change saved by the autosave, a deck-list load with a change
// of the default deck, and a review queue for two selected decks.

#include "SyncRig.h"

#include "model/ReviewSelections.h"

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// Drives one model through the steps of a session in order, each starting from the state the
// previous one left: sync fills the user and decks, the autosave changes the limits, and the deck
// steps move the default before the queue is loaded. Waits inside the model run on the rig's fake
// clock, while service answers are awaited in real time. The steps cannot be reordered freely,
// because later checks rely on earlier results.
class ModelAccountFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }

    void syncSaveLimitsDecksAndQueue()
    {
        SyncRig rig;
        KorvanelModel& model = *rig.model;
        rig.service->route("PATCH", "/api/v1/settings", StandInResponse::json("{\"ok\":true}"));
        rig.service->route("PATCH", "/api/v1/vocab/decks/a", StandInResponse::json("{\"ok\":true}"));
        // Card 2 is in both answers, so the merged queue has three cards and not four.
        rig.service->route("GET", "/api/v1/queue", [](const StandInRequest& request) {
            return StandInResponse::json(request.query().contains("deckId=a")
                                             ? "{\"items\":[{\"cardId\":\"1\"},{\"cardId\":\"2\"}]}"
                                             : "{\"items\":[{\"cardId\":\"2\"},{\"cardId\":\"3\"}]}");
        });

        const auto sync = watch(model.sync());
        QTRY_VERIFY_WITH_TIMEOUT(sync->finished, kNetworkWait);
        QCOMPARE(model.status(), QStringLiteral("Данные синхронизированы."));
        QCOMPARE(model.user()->vocabPerDay, 20);
        QCOMPARE(model.decks().size(), 2);

        model.pendingStudyLimits() = AccountStudyLimitsRequest{40, 10};
        model.scheduleStudySettingsAutosave();
        // The autosave waits on the fake clock; moving it by 500 ms makes the save due without a
        // real delay.
        rig.clock.advance(500ms);
        QTRY_VERIFY_WITH_TIMEOUT(model.user()->vocabPerDay == 40, kNetworkWait);
        QCOMPARE(model.user()->newPerDay, 10);
        // Relies on the save being the latest request so far, so nothing else may be sent between
        // the autosave and this line.
        QCOMPARE(rig.service->requests().last().body, QByteArray("{\"vocabPerDay\":40,\"newPerDay\":10}"));

        const auto decks = watch(model.loadDecks());
        QTRY_VERIFY_WITH_TIMEOUT(decks->finished, kNetworkWait);
        QCOMPARE(model.status(), QStringLiteral("Колоды обновлены."));
        QCOMPARE(model.defaultDeck()->id, QStringLiteral("b"));
        // Replaced before the change, because the model reads the list again after the PATCH and
        // takes the new default from that answer.
        rig.service->route("GET", "/api/v1/vocab/decks",
                           StandInResponse::json(
                               "{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"isDefault\":true},{\"id\":\"b\",\"name\":\"B\"}]}"));
        const auto change = watch(model.setDefaultDeck(model.decks()[0]));
        QTRY_VERIFY_WITH_TIMEOUT(change->finished, kNetworkWait);
        QCOMPARE(model.status(), QStringLiteral("Колода по умолчанию обновлена."));
        QCOMPARE(model.defaultDeck()->id, QStringLiteral("a"));

        rig.settings->set(QStringLiteral("reviewNewDeckID"),
                          ReviewDeckSelection::encoded({QStringLiteral("a"), QStringLiteral("b")}));
        const auto queue = watch(model.loadQueue(false, false));
        QTRY_VERIFY_WITH_TIMEOUT(queue->finished, kNetworkWait);
        QCOMPARE(model.status(), QStringLiteral("Карточки готовы к повторению."));
        QCOMPARE(model.queueItems().size(), 3);
        // Due counts are added per deck without looking at cards, so shared card 2 counts twice
        // here but once in the queue above.
        QCOMPARE(model.reviewDue()->vocab, 4); // 2 + 2
        QVERIFY(!model.isLoadingModule());
        QVERIFY(model.isAuthenticated());
    }
};

QTEST_GUILESS_MAIN(ModelAccountFlowTest)
#include "tst_model_account_flow.moc"
