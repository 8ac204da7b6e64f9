// The service's study limits in the review settings, over the sample
// account: drafts read strictly and never clamped, an unusable draft that
// withdraws the value still waiting, the retention slider's rounding and
// "Наследовать", the deck choice that follows the deck list, and the
// autosave after the quiet half second on the fake clock.

#include "ReviewScreenRig.h"

#include "review/ReviewSettingsView.h"
#include "review/ServerStudySettingsView.h"
#include "ui/KorvanelLabel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSlider>

using namespace korvanel;
using namespace korvanel::testing;

class ServerStudySettingsTest : public QObject {
    Q_OBJECT

private:
    static QJsonObject body(const StandInRequest& request) { return QJsonDocument::fromJson(request.body).object(); }
    // Half a second without an edit: the autosave's sleep begun before the
    // last edit ends and starts again, and the next one runs out.
    static void quiet(ReviewScreenRig& rig)
    {
        for (int round = 0; round < 2 && rig.clock.sleeperCount() > 0; ++round) {
            rig.clock.advance(std::chrono::milliseconds(500));
            QTest::qWait(0);
        }
    }

private Q_SLOTS:
    void accountDrafts_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<qint64>("sent"); // -1: nothing
        QTest::newRow("upper end") << "500" << qint64(500);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("plus") << "+20" << qint64(20);
        QTest::newRow("minus zero") << "-0" << qint64(0);
        QTest::newRow("above") << "501" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("space before") << " 20" << qint64(-1);
        QTest::newRow("letters") << "2o" << qint64(-1);
        QTest::newRow("overflow") << "99999999999999999999" << qint64(-1);
    }
    void accountDrafts()
    {
        QFETCH(QString, draft);
        QFETCH(qint64, sent);
        const std::optional<AccountStudyLimitsRequest> request = ServerStudySettingsView::accountLimits(draft);
        QCOMPARE(request ? request->vocabPerDay : -1, sent);
        if (request)
            QVERIFY(!request->newPerDay);
    }

    void deckDrafts_data()
    {
        QTest::addColumn<QStringList>("drafts");
        QTest::addColumn<QString>("sent"); // "new/reviews/retention", "-" for null; empty: nothing
        QTest::newRow("all") << QStringList{"10", "200", "90"} << "10/200/90";
        QTest::newRow("emptied new cards") << QStringList{"", "200", ""} << "-/200/-";
        QTest::newRow("reviews above") << QStringList{"10", "10000", "90"} << QString();
        QTest::newRow("letter elsewhere") << QStringList{"1x", "200", "90"} << QString();
        QTest::newRow("stored retention below") << QStringList{"10", "200", "50"} << QString();
        QTest::newRow("retention upper end") << QStringList{"0", "9999", "99"} << "0/9999/99";
    }
    void deckDrafts()
    {
        QFETCH(QStringList, drafts);
        QFETCH(QString, sent);
        const std::optional<DeckStudyLimitsRequest> request =
            ServerStudySettingsView::deckLimits(drafts[0], drafts[1], drafts[2]);
        const auto text = [](const std::optional<qint64>& value) {
            return value ? QString::number(*value) : QStringLiteral("-");
        };
        QCOMPARE(request ? text(request->newPerDay) + '/' + text(request->reviewsPerDay) + '/'
                         + text(request->desiredRetentionPercent)
                         : QString(),
                 sent);
    }

    void theSliderRoundsHalvesAway()
    {
        QCOMPARE(ServerStudySettingsView::retentionDraft(84.6), QStringLiteral("85"));
        QCOMPARE(ServerStudySettingsView::retentionDraft(84.5), QStringLiteral("85"));
        QCOMPARE(ServerStudySettingsView::retentionDraft(84.4), QStringLiteral("84"));
        QCOMPARE(ServerStudySettingsView::sliderPosition(QString()), 80.0);
        QCOMPARE(ServerStudySettingsView::sliderPosition(QStringLiteral("x")), 80.0);
        QCOMPARE(ServerStudySettingsView::sliderPosition(QStringLiteral("84.5")), 84.5);
    }

    void editsAreSentAfterTheQuietPeriod()
    {
        ReviewScreenRig rig;
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->isAuthenticated(), kNetworkWait);
        ReviewSettingsView settings(*rig.model, *rig.settings);
        ServerStudySettingsView* view = settings.studySettings();
        settings.show();
        // The profile and the deck list arrive after the view appeared.
        QTRY_COMPARE_WITH_TIMEOUT(view->vocabPerDay(), QStringLiteral("20"), kNetworkWait);
        QCoro::Task<void> decks = rig.model->loadDecks();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->decks().isEmpty(), kNetworkWait);
        // The default deck is chosen and its limits are the drafts.
        QVERIFY(rig.model->defaultDeck());
        QCOMPARE(view->deckID(), rig.model->defaultDeck()->id);
        QCOMPARE(view->deckNew(), QStringLiteral("10"));
        QCOMPARE(view->deckReviews(), QStringLiteral("100"));
        QCOMPARE(view->deckRetention(), QStringLiteral("90"));
        QCOMPARE(view->retentionValue()->text(), QStringLiteral("90%"));
        QVERIFY(view->deckRows()->isVisible());
        QCOMPARE(view->accountField()->placeholderText(), QStringLiteral("0–500"));

        // A value typed and then spoilt before the quiet period ends is withdrawn.
        QTest::keyClicks(view->accountField(), QStringLiteral("0"));
        QCOMPARE(view->vocabPerDay(), QStringLiteral("200"));
        QVERIFY(rig.model->pendingStudyLimits());
        QTest::keyClicks(view->accountField(), QStringLiteral("0"));
        QCOMPARE(view->accountField()->text(), QStringLiteral("2000")); // never clamped
        QVERIFY(!rig.model->pendingStudyLimits());
        quiet(rig);
        QTest::qWait(50);
        QVERIFY(rig.requestsTo("/api/v1/settings").isEmpty());

        // A deck edit carries all three drafts; an emptied field is null.
        view->deckNewField()->clear();
        QTest::keyClicks(view->deckNewField(), QStringLiteral("12"));
        view->retentionSlider()->setValue(8460);
        QCOMPARE(view->deckRetention(), QStringLiteral("85"));
        QCOMPARE(view->retentionValue()->text(), QStringLiteral("85%"));
        view->inheritRetention();
        QCOMPARE(view->retentionValue()->text(), QStringLiteral("—"));
        QCOMPARE(view->retentionSlider()->value(), 8000);
        const QByteArray deckPath = "/api/v1/vocab/decks/" + view->deckID().toUtf8();
        QTest::qWait(50);
        QVERIFY(rig.requestsTo(deckPath).isEmpty()); // still quiet
        quiet(rig);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo(deckPath).size(), 1, kNetworkWait);
        const QJsonObject sent = body(rig.requestsTo(deckPath).first());
        const QJsonObject limits =
            sent.contains(QStringLiteral("limits")) ? sent.value(QStringLiteral("limits")).toObject() : sent;
        QCOMPARE(limits.value(QStringLiteral("newPerDay")).toInteger(), 12);
        QCOMPARE(limits.value(QStringLiteral("reviewsPerDay")).toInteger(), 100);
        QVERIFY(limits.value(QStringLiteral("desiredRetentionPercent")).isNull());
        QVERIFY(rig.requestsTo("/api/v1/settings").isEmpty());

        // A letter in a deck field sends nothing for that deck.
        QTest::keyClicks(view->deckReviewsField(), QStringLiteral("x"));
        QVERIFY(!rig.model->pendingDeckStudyLimits().contains(view->deckID()));

        // Reloading the deck list with the same ids keeps the drafts.
        QCoro::Task<void> again = rig.model->loadDecks();
        QTest::qWait(200);
        QCOMPARE(view->deckNew(), QStringLiteral("12"));
    }
};

QTEST_MAIN(ServerStudySettingsTest)
#include "tst_server_study_settings.moc"
