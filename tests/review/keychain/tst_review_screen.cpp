// The review screen over the sample account: Space reveals and only
// reveals, "Знаю" and "Не знаю" grade, a grade the service answered 503 is
// kept with "Повторить отправку оценки" and resent unchanged, the undo
// brings the card back, the next card shown in the same card widgets, the
// main area's precedence, the card's fallbacks, the settings that reload,
// and a cancelled load that is loaded again when the screen comes back.

#include "ReviewScreenRig.h"

#include "presentation/FuriganaText.h"
#include "presentation/PitchAccentGraph.h"
#include "review/ReviewAnswerView.h"
#include "review/SavedReviewContextView.h"
#include "ui/KorvanelLabel.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// The most overdue card comes first; the failing one second.
const QString firstCard = QStringLiteral("food-11");
// Tests reach this card by grading firstCard, after which it heads the queue. Only its first grade
// fails, so a second one in the same rig goes through.
const QString failingCard = QStringLiteral("travel-10");

// A missing label reads as empty text, so a comparison fails with a message instead of crashing.
QString shown(const KorvanelLabel* label)
{
    return label ? label->text() : QString();
}

// Collects the source texts, braces included, of the furigana widgets with this object name at any
// depth below root. isVisibleTo asks only whether something between the widget and root is hidden,
// so the window itself need not be on screen. Widgets that the card keeps but hides are left out,
// and their old texts are not compared.
QStringList furiganaValues(const QWidget* root, const QString& name)
{
    QStringList values;
    for (const FuriganaText* text : root->findChildren<FuriganaText*>(name)) {
        if (text->isVisibleTo(root))
            values.append(text->value());
    }
    return values;
}

} // namespace

// Each test builds its own rig and so starts with a fresh service, clock, settings store and
// model. Input goes to the view, the model turns it into requests, and the test waits on the
// model's state before it looks at widgets or at the requests the service recorded. Tests that
// need another queue replace its route after the rig is built and before the load that should see
// it.
class ReviewScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting is static, so one call before the first test covers them all.
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }

    // Follows one card from its front through the reveal to a saved grade, and checks both what
    // the screen shows and what the service received.
    void spaceRevealsAndGradesMoveOn()
    {
        ReviewScreenRig rig;
        QVERIFY(rig.showLoaded());
        ReviewModuleView& view = *rig.view;
        QCOMPARE(rig.firstCardID(), firstCard);
        QCOMPARE(view.mainArea(), ReviewFigures::MainArea::card);
        QVERIFY(!view.isAnswerRevealed());
        QVERIFY(view.revealButton() && view.revealButton()->isVisible());
        // The front text and its reading arrive joined in the {base|reading} form.
        QCOMPARE(furiganaValues(view.card(), QStringLiteral("reviewFront")), QStringList{QStringLiteral("{辛い|からい}")});
        QVERIFY(view.audioButton() && view.audioButton()->isVisible());

        // The key goes to the screen itself, whichever widget has the focus.
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(view.isAnswerRevealed());
        QVERIFY(view.knowButton() && view.dontKnowButton());
        QVERIFY(view.knowButton()->focusPolicy() & Qt::TabFocus);
        QVERIFY(view.dontKnowButton()->focusPolicy() & Qt::TabFocus);
        // The answer's lines with their source captions, and the saved context.
        const auto* answer = view.card()->findChild<ReviewAnswerView*>();
        QVERIFY(answer);
        // Lists compare by position, so the order of the lines counts as well as their texts.
        QCOMPARE(furiganaValues(answer, QStringLiteral("answerLine")),
                 (QStringList{QStringLiteral("острый"), QStringLiteral("острый; пряный; жгучий"),
                              QStringLiteral("о вкусе: острый, солёный")}));
        const auto* context = view.card()->findChild<SavedReviewContextView*>();
        QVERIFY(context && context->isVisibleTo(&view));
        QVERIFY(context->audioURL().has_value());
        // Only the path is compared, so the check does not depend on the host the audio is fetched
        // from.
        QCOMPARE(context->audioURL()->path(), QStringLiteral("/api/media/sample-context.wav"));
        QVERIFY(context->findChild<KorvanelLabel*>(QStringLiteral("sourceLink")));

        // A second Space while the answer shows grades nothing.
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(view.isAnswerRevealed());
        QVERIFY(rig.requestsTo("/api/v1/review").isEmpty());

        QTest::mouseClick(view.knowButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.firstCardID(), failingCard, kNetworkWait);
        // The next card coming up and the model finishing its work are separate conditions.
        // Status, request and undo button are read only after both hold.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QVERIFY(!view.isAnswerRevealed());
        const QList<StandInRequest> grades = rig.requestsTo("/api/v1/review");
        QCOMPARE(grades.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(grades.first().body).object();
        QCOMPARE(body.value(QStringLiteral("cardId")).toString(), firstCard);
        // The know button stands for rating 3. toInteger gives 0 for a value that is not a whole
        // number, so a rating sent as text would fail here.
        QCOMPARE(body.value(QStringLiteral("rating")).toInteger(), 3);
        QCOMPARE(rig.model->status(), QStringLiteral("Оценка сохранена."));
        QVERIFY(view.undoButton()->isVisible());
    }

    // A grade shows the next card in the same card widget: nothing of the
    // card is deleted, and its parts show the next card's texts.
    void aGradeShowsTheNextCardInTheSameWidgets()
    {
        ReviewScreenRig rig;
        QVERIFY(rig.showLoaded());
        ReviewModuleView& view = *rig.view;
        // The answer is revealed before the widgets are listed, so its parts are among those
        // watched.
        QTest::keyClick(&view, Qt::Key_Space);
        QWidget* card = view.card();
        auto* answer = card->findChild<ReviewAnswerView*>();
        QVERIFY(answer);
        int destroyed = 0;
        QList<QWidget*> parts = card->findChildren<QWidget*>();
        // findChildren returns only what lies below the card, so the card itself is added by hand.
        parts.append(card);
        for (QWidget* part : parts)
            connect(part, &QObject::destroyed, this, [&destroyed] { ++destroyed; });

        QTest::mouseClick(view.knowButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.firstCardID(), failingCard, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QTest::keyClick(&view, Qt::Key_Space);
        // deleteLater only posts an event. Sending these events now, for all objects, makes a
        // pending deletion happen before the counter is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(destroyed, 0);
        QCOMPARE(view.card(), card);
        const QueueItem& next = rig.model->queueItems().first();
        // The expected texts are worked out from the item that now heads the queue, with the
        // ReviewFigures helpers, so the test follows the sample data without repeating it.
        QCOMPARE(furiganaValues(card, QStringLiteral("reviewFront")),
                 QStringList{ReviewFigures::furiganaValue(ReviewFigures::frontText(next), ReviewFigures::readingText(next))});
        const auto* pitch = card->findChild<PitchAccentGraph*>(QStringLiteral("reviewPitch"));
        QVERIFY(pitch && pitch->isVisibleTo(card));
        QCOMPARE(pitch->reading(), ReviewFigures::readingText(next));
        // An item without a pitch accent is expected as -1, because 0 is itself a valid accent.
        QCOMPARE(pitch->accent(), int(next.pitchAccent().value_or(-1)));
        // The same pointer as before the grade: the answer view was given new lines and not
        // replaced.
        QCOMPARE(card->findChild<ReviewAnswerView*>(), answer);
        QCOMPARE(furiganaValues(answer, QStringLiteral("answerLine")), ReviewAnswerView::lines(ReviewFigures::answerText(next)));
        QVERIFY(!card->findChild<SavedReviewContextView*>()->isVisibleTo(card)); // this card saved none
        QCOMPARE(card->accessibleName(), ReviewFigures::frontText(next));
    }

    // The sample account answers the second card's first grade with 503.
    void aFailedGradeIsKeptAndResent()
    {
        ReviewScreenRig rig;
        QVERIFY(rig.showLoaded());
        ReviewModuleView& view = *rig.view;
        QTest::keyClick(&view, Qt::Key_Space);
        QTest::mouseClick(view.knowButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.firstCardID(), failingCard, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);

        QTest::keyClick(&view, Qt::Key_Space);
        // The next card is drawn ahead while the grade is out; the graded
        // card must still show its own pattern when the grade fails.
        auto* pitch = view.card()->findChild<PitchAccentGraph*>(QStringLiteral("reviewPitch"));
        QVERIFY(pitch && pitch->isVisible());
        // A picture of the graded card's graph, compared pixel by pixel once the grade has failed.
        const QImage pitchBefore = pitch->grab().toImage();
        QTest::mouseClick(view.dontKnowButton(), Qt::LeftButton);
        // The error and the end of the work are awaited together, because the enabled states
        // checked below depend on the model being at rest.
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->reviewError().has_value() && !rig.model->isWorking(), kNetworkWait);
        QVERIFY(rig.model->pendingReviewRequest().has_value());
        QCOMPARE(rig.firstCardID(), failingCard);
        QVERIFY(view.isAnswerRevealed()); // kept, so the learner can resend and go on
        QCOMPARE(pitch->grab().toImage(), pitchBefore);
        QVERIFY(view.errorLabel()->isVisible());
        QCOMPARE(shown(view.errorLabel()), *rig.model->reviewError());
        QCOMPARE(view.errorButton()->text(), QStringLiteral("Повторить отправку оценки"));
        QVERIFY(view.errorButton()->isEnabled());
        QVERIFY(!view.knowButton()->isEnabled());
        QVERIFY(!view.dontKnowButton()->isEnabled());
        // The first card's grade could be undone until now, but the undo is blocked while a grade
        // waits to be resent.
        QVERIFY(!view.undoButton()->isEnabled());

        // A load is refused meanwhile.
        auto load = rig.model->loadQueue(true, false);
        // The refusal takes the place of the earlier error text, and the same error label serves
        // both.
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->reviewError(),
                                  QStringLiteral("Повторите отправку оценки перед обновлением очереди."), kNetworkWait);

        // The clock moves on before the resend. A body built anew with the current time would then
        // differ from the first one, and the comparison of the two bodies would show it.
        rig.clock.advance(std::chrono::seconds(30));
        QTest::mouseClick(view.errorButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->pendingReviewRequest(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        const QList<StandInRequest> grades = rig.requestsTo("/api/v1/review");
        // One grade for the first card, then the failed one and its resend. The last two, at index
        // 1 and 2, are the pair compared next.
        QCOMPARE(grades.size(), 3);
        QCOMPARE(grades.at(2).body, grades.at(1).body); // byte for byte
        QVERIFY(!rig.model->reviewError());
        QVERIFY(!view.errorLabel()->isVisibleTo(&view));
        // The queue moves on only now that the grade has been accepted, and the next card starts
        // with its answer hidden.
        QVERIFY(rig.firstCardID() != failingCard);
        QVERIFY(!view.isAnswerRevealed());
    }

    // Grades the first card, takes the grade back and expects that card at the head of the queue
    // again, unrevealed.
    void undoBringsTheCardBack()
    {
        ReviewScreenRig rig;
        QVERIFY(rig.showLoaded());
        ReviewModuleView& view = *rig.view;
        QTest::keyClick(&view, Qt::Key_Space);
        QTest::mouseClick(view.knowButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.firstCardID(), failingCard, kNetworkWait);
        // The button can be visible while still disabled, and a click on a disabled button does
        // nothing, so both states are awaited.
        QTRY_VERIFY_WITH_TIMEOUT(view.undoButton()->isVisible() && view.undoButton()->isEnabled(), kNetworkWait);
        QCOMPARE(view.undoButton()->text(), QStringLiteral("Отменить последнюю оценку"));
        QTest::mouseClick(view.undoButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Последняя оценка отменена."), kNetworkWait);
        QCOMPARE(rig.firstCardID(), firstCard);
        // Only the last grade can be taken back, so the button goes once it has been used.
        QVERIFY(!view.undoButton()->isVisibleTo(&view));
        QVERIFY(!view.isAnswerRevealed());
    }

    // Changes the review settings in three ways: to the same value, to a new value while the
    // screen is shown, and to a new value while it is hidden. Only the second may start a load.
    void changedSelectionReloadsWhileShown()
    {
        ReviewScreenRig rig;
        QVERIFY(rig.showLoaded());
        // The revealed answer serves as a marker: it stays when nothing reloads and is hidden as
        // soon as a reload begins.
        QTest::keyClick(rig.view.get(), Qt::Key_Space);
        const qsizetype loads = rig.requestsTo("/api/v1/queue").size();
        // Written with the same value: no change, no load.
        rig.settings->set(QStringLiteral("reviewLevelFilter"), rig.model->reviewLevelFilter());
        QVERIFY(rig.view->isAnswerRevealed());
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("travel"));
        // Checked without a wait, so the screen has to react within the call that writes the
        // setting. The request itself follows later.
        QVERIFY(!rig.view->isAnswerRevealed());
        QTRY_VERIFY_WITH_TIMEOUT(rig.requestsTo("/api/v1/queue").size() > loads, kNetworkWait);
        // The ids of this deck's cards begin with its name, as in travel-10, which shows that the
        // new queue was built for the chosen deck.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isLoadingModule() && rig.firstCardID().startsWith(QStringLiteral("travel")),
                                 kNetworkWait);

        // Hidden: a change starts nothing from the screen.
        rig.view->hide();
        // Counted after hiding, so that requests made by the earlier change are not blamed on the
        // next one.
        const qsizetype hiddenLoads = rig.requestsTo("/api/v1/queue").size();
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("food"));
        // Gives events already posted one turn, so that a load queued by the change would have its
        // chance to start.
        QTest::qWait(0);
        QCOMPARE(rig.requestsTo("/api/v1/queue").size(), hiddenLoads);
    }

    // Leaving while the first load runs cancels it; coming back loads again.
    void aCancelledLoadIsLoadedAgainOnReturn()
    {
        ReviewScreenRig rig;
        // The reply is held back to keep the first load running. The view is built by hand,
        // because showLoaded waits for a loaded queue and would run into its timeout.
        rig.service->route("GET", "/api/v1/queue",
                           StandInResponse::json("{\"items\":[{\"cardId\":\"x1\",\"jp\":\"猫\"}]}").heldUntilReleased());
        rig.view = std::make_unique<ReviewModuleView>(*rig.model, *rig.settings);
        rig.view->show();
        rig.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        // The request has to reach the service before the screen is hidden, or there would be no
        // running load to cancel.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.view->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isLoadingModule(), kNetworkWait);
        // A cancelled load must not count as loaded, since otherwise the return to the screen
        // would have no reason to ask again.
        QVERIFY(!rig.model->hasLoadedReviewQueue());
        QCOMPARE(rig.view->mainArea(), ReviewFigures::MainArea::empty);

        // The new route answers at once. The first request stays held, so the card that appears
        // can only come from the second load.
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[{\"cardId\":\"x1\",\"jp\":\"猫\"}]}"));
        rig.view->show();
        rig.view->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->hasLoadedReviewQueue() && !rig.model->isLoadingModule(), kNetworkWait);
        QCOMPARE(rig.firstCardID(), QStringLiteral("x1"));
        QCOMPARE(rig.view->mainArea(), ReviewFigures::MainArea::card);
        // Lets go of the reply still held from the first load, after the checks are done.
        rig.service->releaseAll();
    }

    // Odd queue items show their fallbacks and nothing as markup.
    void oddItemsShowFallbacks()
    {
        ReviewScreenRig rig;
        // The item has no jp and an empty ru, so the front and the answer both need their
        // fallbacks. Its context has an empty snippet, markup in the title, a plain http source,
        // an image on a foreign host and an audio path outside the media folder. The route is
        // replaced before showLoaded makes the first request.
        rig.service->route(
            "GET", "/api/v1/queue",
            StandInResponse::json("{\"items\":[{\"cardId\":\"o1\",\"kind\":\"anki\",\"ru\":\"\",\"back\":\"b\","
                                  "\"textContext\":{\"kind\":\"reading\",\"sourceTitle\":\"<b>T</b>\","
                                  "\"sourceUrl\":\"http://example.com\",\"snippet\":\"\","
                                  "\"image\":\"https://evil.example/api/media/x.png\",\"audio\":\"/api/v1/me\"}}]}"));
        QVERIFY(rig.showLoaded());
        ReviewModuleView& view = *rig.view;
        QCOMPARE(furiganaValues(view.card(), QStringLiteral("reviewFront")), QStringList{QStringLiteral("Карточка")});
        QVERIFY(!view.audioButton()); // kind "anki"
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(view.card()->findChild<KorvanelLabel*>(QStringLiteral("noTranslation")));
        const auto* context = view.card()->findChild<SavedReviewContextView*>();
        QVERIFY(context);
        // The first test gets a URL for a path under /api/media/; this path lies elsewhere and
        // gives none.
        QVERIFY(!context->audioURL());
        // The link is left out for this source, while its title still shows.
        QVERIFY(!context->findChild<KorvanelLabel*>(QStringLiteral("sourceLink")));
        const auto* title = context->findChild<KorvanelLabel*>(QStringLiteral("sourceTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("<b>T</b>"));
        // Plain text format makes the label draw the tags as characters. Left to detect the format
        // itself, it could show a bold T.
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    // Takes the screen through an empty queue, a failed load and a successful retry, and checks
    // which main area goes with the first two.
    void emptyQueueAndError()
    {
        ReviewScreenRig rig;
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[]}"));
        // showLoaded returns false for an empty queue as well as for a timeout. The view exists in
        // both cases, and the main area checked next tells them apart.
        QVERIFY(!rig.showLoaded());
        QCOMPARE(rig.view->mainArea(), ReviewFigures::MainArea::empty);
        QVERIFY(!rig.view->errorLabel()->isVisibleTo(rig.view.get()));

        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"message\":\"boom\"}", 500));
        auto load = rig.model->loadQueue(true, true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->reviewError().has_value() && !rig.model->isLoadingModule(), kNetworkWait);
        // After a failed load the area is blank and not empty, so the screen does not claim that
        // there is nothing to review.
        QCOMPARE(rig.view->mainArea(), ReviewFigures::MainArea::blank);
        QVERIFY(rig.view->errorLabel()->isVisible());
        QCOMPARE(rig.view->errorButton()->text(), QStringLiteral("Повторить загрузку"));
        // The route has to answer properly before the button is pressed, because the press sends
        // the new request.
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json("{\"items\":[{\"cardId\":\"e1\",\"jp\":\"猫\"}]}"));
        QTest::mouseClick(rig.view->errorButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.firstCardID(), QStringLiteral("e1"), kNetworkWait);
        QVERIFY(!rig.model->reviewError());
    }
};

QTEST_MAIN(ReviewScreenTest)
#include "tst_review_screen.moc"
