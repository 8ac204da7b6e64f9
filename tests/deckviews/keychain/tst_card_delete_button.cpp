// The card delete button against the sample account: disabled without an
// id, the confirmation naming the card, a cancel that sends nothing, the
// deletion with its progress, a refused deletion in the failure sheet, a
// deletion that outlives its button, and the card whose grade waits to be
// resent, which cannot be deleted.

#include "DeckSheetsRig.h"

#include "core/keychain/KorvanelModelTestPeer.h"
#include "deckviews/DeckCardDeletion.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    // The search covers all descendants and compares the title as shown, in the interface
    // language. The first match wins, and null comes back when there is none.
    for (auto* button : root->findChildren<KorvanelAccentButton*>()) {
        if (button->title().shown() == title)
            return button;
    }
    return nullptr;
}

QStringList labelTexts(QWidget* root)
{
    // Equal texts are kept, because one test counts how often a message appears.
    QStringList texts;
    for (const KorvanelLabel* label : root->findChildren<KorvanelLabel*>())
        texts.append(label->text());
    return texts;
}

int deletionRequests(const StandInService& service)
{
    int count = 0;
    // The path alone does not tell a deletion from another action on cards, so the body must also
    // contain the word delete in its JSON quotes.
    for (const StandInRequest& request : service.requests())
        count += request.path() == "/api/v1/vocab/cards" && request.body.contains("\"delete\"") ? 1 : 0;
    return count;
}

} // namespace

class CardDeleteButtonTest : public QObject {
    Q_OBJECT

private:
    // Owns the model, the service and the window, and through the window the buttons under test. A
    // new one for each test keeps deletions and replaced routes from reaching the next.
    std::unique_ptr<DeckSheetsRig> rig;
    // How often the deletion callback ran. It lives in the test object, not in the button, so the
    // callback can still count after its button is gone.
    int deleted = 0;

    DeckCardDeleteButton* button(const DeckCard& card)
    {
        auto* made = new DeckCardDeleteButton(*rig->model, card, QStringLiteral("food"), 44, false, [this] { ++deleted; });
        // The layout makes the window the button's parent, so the rig frees any button that a test
        // does not delete itself.
        rig->window.layout()->addWidget(made);
        made->show();
        return made;
    }

    // Returns a copy, which stays usable after the deletion has taken the card out of the model's
    // list.
    DeckCard foodCard(int index) const { return rig->model->selectedDeckCards().at(index); }

private Q_SLOTS:
    void init()
    {
        deleted = 0;
        rig = std::make_unique<DeckSheetsRig>();
        // button() adds to the window's layout, so one has to exist before any test runs. The
        // decks are loaded before one of them is opened.
        new QVBoxLayout(&rig->window);
        QVERIFY(rig->loadDecks());
        QVERIFY(rig->openDeck(QStringLiteral("food")));
    }
    void cleanup() { rig.reset(); }

    void aCardWithoutAnIDCannotBeDeleted()
    {
        DeckCard card;
        card.front = QStringLiteral("猫");
        QVERIFY(!button(card)->isEnabled());
        // An empty id counts as no id, just like the absent one above.
        card.cardId = QString();
        QVERIFY(!button(card)->isEnabled());
        DeckCardDeleteButton* usable = button(foodCard(0));
        QVERIFY(usable->isEnabled());
        QCOMPARE(usable->toolTip(), QStringLiteral("Удалить слово из колоды"));
        QCOMPARE(usable->accessibleName(), QStringLiteral("Удалить слово из колоды"));
    }

    void cancellingTheConfirmationSendsNothing()
    {
        DeckCard card = foodCard(0);
        DeckCardDeleteButton* trash = button(card);
        trash->click();
        // The sheet is already presented when click() returns, so no wait is needed here.
        QVERIFY(trash->confirmation() && trash->confirmation()->isPresented());
        QVERIFY(labelTexts(trash->confirmation())
                    .contains(card.displayFront()
                              + QStringLiteral("\n\nКарточка и её прогресс SRS будут удалены. Это действие нельзя отменить.")));
        // The pointer turns null once the sheet is destroyed, so the wait below covers its
        // deletion and not just its closing.
        QPointer<KorvanelSheet> confirmation = trash->confirmation();
        buttonTitled(confirmation, QStringLiteral("Отмена"))->click();
        QTRY_VERIFY(!confirmation);
        QCOMPARE(deletionRequests(*rig->service), 0);
        QVERIFY(!trash->isDeleting());
    }

    void aConfirmedDeletionShowsItsProgressAndRunsTheCallback()
    {
        const DeckCard card = foodCard(1);
        DeckCardDeleteButton* trash = button(card);
        // The answer is held back at the service, so the states in between can be checked without
        // racing it.
        rig->holdAnswers("POST", "/api/v1/vocab/cards", {jsonAnswer(R"({"ok":true})")});
        trash->click();
        buttonTitled(trash->confirmation(), QStringLiteral("Удалить"))->click();
        QVERIFY(trash->isDeleting());
        QVERIFY(!trash->isEnabled());
        QVERIFY(trash->findChild<QProgressBar*>()->isVisible());
        QVERIFY(rig->releaseNext());
        QTRY_COMPARE_WITH_TIMEOUT(deleted, 1, kNetworkWait);
        // Checked without a wait: by the time the callback has run, the button has left its
        // deleting state.
        QVERIFY(!trash->isDeleting());
        QVERIFY(!trash->failureSheet());
        const QList<DeckCard>& shown = rig->model->selectedDeckCards();
        // The model's own list has to lose the card as well, which the callback alone would not
        // show.
        QVERIFY(std::none_of(shown.cbegin(), shown.cend(), [&](const DeckCard& each) { return each.id() == card.id(); }));
    }

    void aRefusedDeletionIsShownInItsSheet()
    {
        DeckCardDeleteButton* trash = button(foodCard(0));
        // The refusal is in the body: "ok" is false.
        rig->service->route("POST", "/api/v1/vocab/cards", [](const StandInRequest&) { return jsonAnswer(R"({"ok":false})"); });
        trash->click();
        buttonTitled(trash->confirmation(), QStringLiteral("Удалить"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(trash->failureSheet(), kNetworkWait);
        QCOMPARE(trash->deletionError(), std::optional<QString>(QStringLiteral("Не удалось удалить карточку.")));
        // The text appears in two labels of the sheet, so contains() would miss the loss of one of
        // them.
        QCOMPARE(labelTexts(trash->failureSheet()).count(QStringLiteral("Не удалось удалить карточку.")), 2);
        QCOMPARE(deleted, 0);
        QPointer<KorvanelSheet> failure = trash->failureSheet();
        // The key goes to the focusable OK button and has to reach the sheet from there.
        QTest::keyClick(buttonTitled(failure, QStringLiteral("OK")), Qt::Key_Escape);
        QTRY_VERIFY(!failure);
        // Closing the sheet clears the error and leaves the button ready for another try.
        QVERIFY(!trash->deletionError());
        QVERIFY(trash->isEnabled());
    }

    void theDeletionOutlivesItsButton()
    {
        const DeckCard card = foodCard(2);
        DeckCardDeleteButton* trash = button(card);
        rig->holdAnswers("POST", "/api/v1/vocab/cards", {jsonAnswer(R"({"ok":true})")});
        trash->click();
        buttonTitled(trash->confirmation(), QStringLiteral("Удалить"))->click();
        // The request must have reached the service before the button is deleted, or the test
        // would not cover a deletion under way.
        QVERIFY(rig->waitForHeld());
        delete trash;
        // The answer arrives with the button gone. The callback still has to run, so the operation
        // cannot depend on the button's lifetime.
        rig->service->releaseAll();
        QTRY_COMPARE_WITH_TIMEOUT(deleted, 1, kNetworkWait);
    }

    void theCardOfAWaitingGradeIsRefused()
    {
        const DeckCard card = foodCard(0);
        ReviewRequest waiting;
        waiting.cardId = *card.cardId;
        waiting.rating = 3;
        // Puts the model straight into the state of a grade that waits to be resent for this very
        // card, without staging a failed review first.
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest = waiting;
        DeckCardDeleteButton* trash = button(card);
        trash->click();
        buttonTitled(trash->confirmation(), QStringLiteral("Удалить"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(trash->failureSheet(), kNetworkWait);
        QVERIFY(trash->deletionError()->contains(QStringLiteral("Дождитесь завершения текущей операции.")));
        // The refusal comes from the model itself: the confirmation was accepted, yet no deletion
        // went out.
        QCOMPARE(deletionRequests(*rig->service), 0);
        QCOMPARE(deleted, 0);
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest.reset();
    }
};

QTEST_MAIN(CardDeleteButtonTest)
#include "tst_card_delete_button.moc"
