// The full sync and the statistics load against the stand-in service: the
// six reads in flight together, the first read's error winning with nothing
// published, the 401 of the sync signing out and that of the statistics
// only showing its text, the statistics join, and results dropped after the
// account or the counters moved on.

#include "SyncRig.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

#include <algorithm>
#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// The two loads end with different texts, so comparing the status also tells which of them
// finished.
const QString syncedText = QStringLiteral("Данные синхронизированы.");
const QString statisticsText = QStringLiteral("Статистика обновлена.");

enum class Load { sync, statistics };

// Passes on the task of the chosen load without being a coroutine itself. A QCoro task starts
// running when it is called, so the load is under way as soon as this returns.
QCoro::Task<void> run(KorvanelModel& model, Load load)
{
    return load == Load::sync ? model.sync() : model.loadStatistics();
}

} // namespace

// Lets Load be used as a column type in the data tables. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Load)

class ModelSyncTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeCacheFiles(); }

    // Both roads of a saved token end in the full sync: the login screen's
    // save at once, the settings field's 0.6 s after the last edit.
    void savingATokenSyncsTheAccount_data()
    {
        QTest::addColumn<bool>("debounced");
        QTest::newRow("login screen") << false;
        QTest::newRow("settings field") << true;
    }

    void savingATokenSyncsTheAccount()
    {
        QFETCH(bool, debounced);
        SyncRig rig;
        KorvanelModel& model = *rig.model;
        // The spaces around the token check that both ways of saving trim it: the header below
        // must read "Bearer other-token".
        model.setTokenInput(QStringLiteral("  other-token "));
        if (debounced) {
            model.scheduleTokenSaveAndSync();
            // One millisecond before the delay ends nothing may have been sent. The next step
            // completes the 600 ms.
            rig.clock.advance(599ms);
            QCOMPARE(rig.settledRequestCount(), 0);
            rig.clock.advance(1ms);
        } else {
            model.saveToken();
        }
        QTRY_COMPARE_WITH_TIMEOUT(model.status(), QStringLiteral("Данные синхронизированы."), kNetworkWait);
        // The count equals the account reads exactly, so saving starts one sync and not two.
        QCOMPARE(rig.requests().size(), accountReads.size());
        for (const StandInRequest& request : rig.requests())
            QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer other-token"));
        QCOMPARE(model.decks().size(), 2);
    }

    void sixReadsAreInFlightTogether_data()
    {
        QTest::addColumn<Load>("load");
        QTest::addColumn<QString>("text");
        QTest::newRow("sync") << Load::sync << syncedText;
        QTest::newRow("statistics") << Load::statistics << statisticsText;
    }
    // Holds all six answers to see that the reads run side by side, then releases the profile last
    // to see that the other five results wait for it.
    void sixReadsAreInFlightTogether()
    {
        QFETCH(Load, load);
        QFETCH(QString, text);
        SyncRig rig;
        for (const auto& [path, body] : accountReads)
            rig.service->route("GET", path, StandInResponse::json(body).heldUntilReleased());
        QSignalSpy userSpy(rig.model.get(), &KorvanelModel::userChanged);
        // Has to exist before the load starts, because the log lines it collects are used further
        // down to count finished transfers.
        LogCapture log;

        const auto outcome = watch(run(*rig.model, load));
        // All six wait at the stand-in at once: none was held back for another.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 6, kNetworkWait);
        QList<QByteArray> arrived = rig.paths();
        // Requests sent together may arrive in any order, so the paths are sorted before they are
        // compared.
        std::sort(arrived.begin(), arrived.end());
        QCOMPARE(arrived,
                 (QList<QByteArray>{"/api/v1/due", "/api/v1/me", "/api/v1/overview", "/api/v1/stats", "/api/v1/stats/today",
                                    "/api/v1/vocab/decks"}));
        QCOMPARE(rig.service->request(rig.indexOf("/api/v1/stats")).query(), QByteArray("days=90"));
        // An empty query asks for the counts of all decks. The review queue adds a query when it
        // wants those of one deck.
        QCOMPARE(rig.service->request(rig.indexOf("/api/v1/due")).query(), QByteArray());
        // The sync marks the whole module as loading, while the statistics load leaves that flag
        // down.
        QCOMPARE(rig.model->isLoadingModule(), load == Load::sync);

        // The later five answer first: nothing is published before the profile.
        const qsizetype profile = rig.indexOf("/api/v1/me");
        // Held requests are addressed by their order of arrival, which varies. That is why the
        // profile is looked up by its path and skipped here.
        for (qsizetype i = 0; i < 6; ++i) {
            if (i != profile)
                QVERIFY(rig.service->release(i));
        }
        for (qsizetype i = 0; i < 6; ++i) {
            if (i != profile)
                QTRY_COMPARE_WITH_TIMEOUT(rig.service->outcome(i), StandInService::Outcome::answered, kNetworkWait);
        }
        // The client has finished the five transfers (one request line each)
        // and handed their records on.
        const auto finishedTransfers = [&] {
            // The lines are fetched anew on each call, because QTRY_COMPARE evaluates the
            // expression repeatedly until it matches.
            const QStringList lines = log.texts();
            return std::count_if(lines.cbegin(), lines.cend(),
                                 [](const QString& line) { return line.startsWith(QLatin1String("GET /api/v1/")); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(finishedTransfers(), 5, kNetworkWait);
        QCOMPARE(userSpy.count(), 0);
        QVERIFY(!rig.model->decks().size());
        QVERIFY(rig.service->release(profile));

        // With the profile released, all six results appear together. The checks below look at one
        // value from each read.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(rig.model->status(), text);
        QCOMPARE(rig.model->user()->name, QStringLiteral("Аня"));
        QCOMPARE(rig.model->overview()->targetLevel, QStringLiteral("N3"));
        QCOMPARE(rig.model->stats()->streak, 4);
        QCOMPARE(rig.model->statsToday()->cards, 12);
        QCOMPARE(rig.model->due()->total, 3);
        QCOMPARE(rig.model->decks().size(), 2);
        // Both loading flags must be down at the end whichever load ran, or a later load would
        // find the model still busy.
        QVERIFY(!rig.model->isLoadingModule());
        QVERIFY(!rig.peer->isLoadingStatistics);
    }

    // The numbers are positions in accountReads. The one shown is the smallest failing position:
    // of {5, 0} the text of 0, of {4, 3} the text of 3.
    void earliestFailureWinsAndNothingIsPublished_data()
    {
        QTest::addColumn<Load>("load");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<int>("shown");
        QTest::newRow("sync, overview") << Load::sync << QList<int>{1} << 1;
        QTest::newRow("sync, profile and decks") << Load::sync << QList<int>{5, 0} << 0;
        QTest::newRow("statistics, today and due") << Load::statistics << QList<int>{4, 3} << 3;
    }
    // When several reads fail, their position decides which error is shown, not the order in which
    // the answers arrive. That keeps the text the same from run to run.
    void earliestFailureWinsAndNothingIsPublished()
    {
        QFETCH(Load, load);
        QFETCH(QList<int>, failing);
        QFETCH(int, shown);
        SyncRig rig;
        // The reads after the first failing one never answer: the failure must cancel them.
        const int firstFailing = *std::min_element(failing.cbegin(), failing.cend());
        for (int index = firstFailing + 1; index < 6; ++index)
            rig.service->route("GET", accountReads[index].first,
                               StandInResponse::json(accountReads[index].second).heldUntilReleased());
        // Comes after the loop above on purpose: with {5, 0} it first routes read 5 as held, and
        // this route then makes it fail.
        for (int index : failing) {
            const QByteArray message = "down " + QByteArray::number(index);
            rig.service->route("GET", accountReads[index].first, StandInResponse::json(errorBody(message), 500));
        }
        // A user from an earlier load is put in place to show that a failed load keeps the old
        // data and does not clear it.
        MeResponse old;
        old.name = QStringLiteral("old");
        rig.peer->user = old;

        const auto outcome = watch(run(*rig.model, load));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        const QString expected = httpText(500, QStringLiteral("down ") + QString::number(shown));
        QCOMPARE(rig.model->status(), expected);
        // The sync reports its error in the review module as well. The statistics load writes the
        // status and leaves reviewError empty.
        QCOMPARE(rig.model->reviewError(), load == Load::sync ? std::optional<QString>(expected) : std::nullopt);
        QCOMPARE(rig.model->user()->name, QStringLiteral("old"));
        QVERIFY(!rig.model->stats() && !rig.model->due() && rig.model->decks().isEmpty());
        QVERIFY(!rig.model->isLoadingModule());
        QVERIFY(!rig.peer->isLoadingStatistics);
        // The held reads were cancelled: their connections closed.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 0, kNetworkWait);
    }

    void unauthorized_data()
    {
        QTest::addColumn<Load>("load");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("sync signs out") << Load::sync << false;
        QTest::newRow("statistics only shows the text") << Load::statistics << true;
    }
    // The same 401 on one of the six reads has two outcomes: the sync ends the session, while the
    // statistics load leaves the user signed in. Both show the server's text.
    void unauthorized()
    {
        QFETCH(Load, load);
        QFETCH(bool, signedIn);
        SyncRig rig;
        rig.service->route("GET", "/api/v1/due", StandInResponse::json(errorBody("no"), 401));
        const auto outcome = watch(run(*rig.model, load));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(rig.model->isAuthenticated(), signedIn);
        QCOMPARE(rig.model->status(), httpText(401, QStringLiteral("no")));
        // The Secret Service is not touched.
        QCOMPARE(storedToken(), QString::fromLatin1(SyncRig::token));
        // The token also stays in the input field after the sync has signed out, so it can be
        // saved again without being typed anew.
        QCOMPARE(rig.model->tokenInput(), QString::fromLatin1(SyncRig::token));
    }

    // Both guards act before the first suspension, so each task is already finished when watch()
    // returns and no event loop is needed.
    void syncGuards()
    {
        SyncRig rig;
        // A model that is already working turns the sync away without a text; the pending review
        // below does give a reason.
        rig.peer->isWorking = true;
        QVERIFY(watch(rig.model->sync())->finished);
        rig.peer->isWorking = false;
        // An empty request is enough: what the guard looks at is whether one is pending.
        rig.peer->pendingReviewRequest = ReviewRequest{};
        QVERIFY(watch(rig.model->sync())->finished);
        QCOMPARE(rig.model->reviewError(), QStringLiteral("Повторите отправку оценки перед обновлением очереди."));
        QVERIFY(!rig.model->isLoadingModule());
        // Counted once at the end, so it covers both refused calls.
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    // A second statistics load started during the first sends nothing of its own. It checks every
    // 50 ms whether the first has ended and then ends too.
    void statisticsJoinSendsNothing()
    {
        SyncRig rig;
        // Holding the profile keeps the first load running for as long as the test needs.
        rig.service->route("GET", "/api/v1/me", StandInResponse::json(meBody).heldUntilReleased());
        const auto first = watch(rig.model->loadStatistics());
        const auto second = watch(rig.model->loadStatistics());
        QCOMPARE(rig.clock.sleeperCount(), 1); // the joiner polls
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.clock.advance(50ms);
        QVERIFY(!second->finished); // still polling while the first runs
        // Six requests for two calls: they all belong to the first load.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->requestCount(), 6, kNetworkWait);
        QVERIFY(rig.service->release(rig.indexOf("/api/v1/me")));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        // The joiner learns of the end at its next check, so it is still waiting here although the
        // first load is done.
        QVERIFY(!second->finished);
        rig.clock.advance(50ms);
        QVERIFY(second->finished);
        QCOMPARE(rig.service->requestCount(), 6);
        QCOMPARE(rig.model->status(), statisticsText);
    }

    // The change column selects what happens while the load waits: 0 switches the account, 1
    // raises countersVersion, 2 raises deckCardsMutationVersion, 3 schedules a counter refresh.
    void staleResultsAreDropped_data()
    {
        QTest::addColumn<Load>("load");
        QTest::addColumn<int>("change");
        QTest::newRow("sync, account changed") << Load::sync << 0;
        QTest::newRow("statistics, account changed") << Load::statistics << 0;
        QTest::newRow("statistics, counters requested") << Load::statistics << 1;
        QTest::newRow("statistics, deck cards changed") << Load::statistics << 2;
        QTest::newRow("statistics, counter refresh scheduled") << Load::statistics << 3; // as a grade does
    }
    // One answer is held back so that the change falls between sending and publishing. The load
    // then still runs to its end, but must publish nothing.
    void staleResultsAreDropped()
    {
        QFETCH(Load, load);
        QFETCH(int, change);
        SyncRig rig;
        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(decksBody).heldUntilReleased());
        const auto outcome = watch(run(*rig.model, load));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        if (change == 0)
            rig.peer->resetAccountState(QStringLiteral("other-token"));
        else if (change == 1)
            ++rig.peer->countersVersion;
        else if (change == 2)
            ++rig.peer->deckCardsMutationVersion;
        else
            rig.peer->scheduleCountersRefresh(false, false);
        // Taken after the change, because the change may write a text of its own. What is compared
        // is whether the finished load adds one.
        const QString statusBefore = rig.model->status();
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(!rig.model->user() && !rig.model->due() && rig.model->decks().isEmpty());
        QCOMPARE(rig.model->status(), statusBefore);
        // Dropping the results must not leave a loading flag raised.
        QVERIFY(!rig.model->isLoadingModule());
        QVERIFY(!rig.peer->isLoadingStatistics);
    }

    // Without a selected deck the review counts are those the sync has just read, with vocab 2.
    // With deck a they come from a further due read that answers 7.
    void syncInTheReviewModuleLoadsTheQueue_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QByteArray>("queueQuery");
        QTest::addColumn<qint64>("reviewVocab");
        QTest::newRow("all decks: the counts just published")
            << QString() << QByteArray("type=vocab&limit=20&context=1") << qint64(2);
        QTest::newRow("one deck: its own due read")
            << QStringLiteral("a") << QByteArray("type=vocab&limit=20&deckId=a&context=1") << qint64(7);
    }
    void syncInTheReviewModuleLoadsTheQueue()
    {
        QFETCH(QString, selection);
        QFETCH(QByteArray, queueQuery);
        QFETCH(qint64, reviewVocab);
        SyncRig rig;
        rig.settings->set(QStringLiteral("reviewNewDeckID"), selection);
        rig.model->setSelectedModule(KorvanelModule::review);
        // The profile switches the context sentence on, and the expected queue query ends in
        // context=1. The queue is thus requested with the settings this same sync has brought.
        rig.service->route("GET", "/api/v1/me", StandInResponse::json("{\"vocabContextSentenceMode\":true}"));
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[{\"cardId\":\"1\"}]}"));
        // Both due reads use one path, so the answer depends on the query: empty for the sync's
        // own read, filled for that of the selected deck.
        rig.service->route("GET", "/api/v1/due", [](const StandInRequest& request) {
            return StandInResponse::json(request.query().isEmpty() ? dueBody : QByteArray("{\"vocab\":7}"));
        });
        // An old error is planted to show that a successful sync removes it.
        rig.peer->reviewError = QStringLiteral("old");
        const auto outcome = watch(rig.model->sync());
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(rig.model->status(), syncedText);
        QCOMPARE(rig.service->request(rig.indexOf("/api/v1/queue")).query(), queueQuery);
        QCOMPARE(rig.model->queueItems().size(), 1);
        QCOMPARE(rig.model->reviewDue()->vocab, reviewVocab);
        // The counts for all decks stay at 2 even when the review counts of deck a are 7: the two
        // are kept apart.
        QCOMPARE(rig.model->due()->vocab, 2);
        QVERIFY(!rig.model->reviewError());
        QVERIFY(rig.peer->hasLoadedReviewQueue);
        QCOMPARE(rig.peer->loadedReviewDeckID, selection.isEmpty() ? std::nullopt : std::optional<QString>(selection));
        // The queue and its due read come after the six.
        QCOMPARE(rig.service->requestCount(), selection.isEmpty() ? 7 : 8);
        QCOMPARE(rig.service->requests().last().path(),
                 selection.isEmpty() ? QByteArray("/api/v1/queue") : QByteArray("/api/v1/due"));
    }

    // The stored selection names deck a and a deck the account does not have. The sync removes the
    // unknown one and stores the remaining single id as plain text, "a".
    void syncNormalisesTheReviewDeckSelection()
    {
        SyncRig rig;
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("[\"a\",\"gone\"]"));
        // Counts and a loaded queue are put in place for the old selection. Both must be gone
        // afterwards, since they no longer match the new one.
        rig.peer->reviewDue = DueResponse{};
        rig.peer->hasLoadedReviewQueue = true;
        // Holding the queue's answer keeps its load unfinished, so the loading key can still be
        // read below.
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[]}").heldUntilReleased());
        const auto outcome = watch(rig.model->sync());
        // The sync ends although the queue is still held, so it starts that load without waiting
        // for it.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(rig.model->status(), syncedText);
        // The selection changed during the run: the final step starts a queue load.
        QCOMPARE(rig.peer->reviewQueueLoadingKey, QStringLiteral("all|a"));
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("a"));
        QVERIFY(!rig.model->reviewDue());
        QVERIFY(!rig.peer->hasLoadedReviewQueue);
    }
};

QTEST_GUILESS_MAIN(ModelSyncTest)
#include "tst_model_sync.moc"
