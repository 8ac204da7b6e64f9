// The deck deletion sheet against the sample account: the summary and the
// refusals, the destination menu, deleting with the cards, moving them first
// and an empty deck, a 409 that reloads before its text, a 400 shown as it
// is, a failed load with its retry, and a deletion that outlives its sheet.

#include "DeckSheetsRig.h"

#include "deckviews/DeckDeletionSheet.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsSelectLabel.h"

#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Titles come back in menu order, so comparing the result with a QStringList checks the order as
// well as the entries. The menu is read without being opened, so its actions have to be in place
// already.
QStringList menuTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->text());
    return titles;
}

// Matches the whole text and gives nullptr when nothing fits. Callers here trigger the result at
// once, so the title they pass has to be in the menu at that moment.
QAction* menuAction(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// The DELETE requests that reached the service, as "path?query".
QStringList deletions(const StandInService& service)
{
    QStringList sent;
    for (const StandInRequest& request : service.requests()) {
        // The "?" is added even when the query is empty, so a plain deletion of made-1 reads
        // "/api/v1/vocab/decks/made-1?".
        if (request.method == "DELETE")
            sent.append(QString::fromUtf8(request.path() + "?" + request.query()));
    }
    return sent;
}

// Counts reads of the deck list itself. The method check leaves out the POST that creates a deck
// at the same address, and the exact path leaves out reads of a single deck's cards.
int deckListReads(const StandInService& service)
{
    int count = 0;
    for (const StandInRequest& request : service.requests())
        count += request.path() == "/api/v1/vocab/decks" && request.method == "GET" ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, so no
// test sees decks deleted or routes replaced by another. The helpers sit outside the slots
// section, which keeps them from being run as tests.
class DeckDeletionSheetTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DeckSheetsRig> rig;

    // Returns while the sheet may still be loading; call ready() before checking what it shows.
    // Callers keep the result in a QPointer, which turns null if the sheet is destroyed.
    DeckDeletionSheet* openSheet(const QString& deckID)
    {
        auto* sheet = new DeckDeletionSheet(*rig->model, deckID);
        sheet->present(&rig->window);
        return sheet;
    }

    // Waits for the load to end, not for it to succeed: a failed load also gives true, and info()
    // then tells the two apart. False means that the time ran out.
    bool ready(DeckDeletionSheet* sheet)
    {
        return QTest::qWaitFor([sheet] { return !sheet->isLoading(); }, kNetworkWait);
    }

private Q_SLOTS:
    // When the QVERIFY here fails, Qt Test skips the test function, so the tests can rely on the
    // deck list being loaded.
    void init()
    {
        rig = std::make_unique<DeckSheetsRig>();
        QVERIFY(rig->loadDecks());
    }
    // A failed QVERIFY leaves its test function early, so the teardown is here, where it runs in
    // that case too.
    void cleanup() { rig.reset(); }

    void aDeckWithCardsMovesThemFirst()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("food"));
        QVERIFY(ready(sheet));
        // Taken from the sample account, so the expected sentence follows the size of its deck.
        const qint64 count = SampleAccount::cardCount(QStringLiteral("food"));
        QCOMPARE(
            sheet->summaryLabel()->text(),
            QStringLiteral("Колода «Еда и кухня» содержит %1 карточек. Удаление колоды вместе с карточками и их прогрессом SRS "
                           "нельзя отменить.")
                .arg(count));
        QVERIFY(sheet->refusalLabel()->isHidden());
        QVERIFY(sheet->moveSection()->isVisible());
        // Deleting with the cards is offered at once, while moving first has to wait for a
        // destination.
        QVERIFY(sheet->deleteButton()->isEnabled());
        QVERIFY(sheet->moveAndDeleteButton()->isVisible());
        QVERIFY(!sheet->moveAndDeleteButton()->isEnabled());
        // Every other deck, as the service lists them, after "Не выбрана".
        QCOMPARE(
            menuTitles(sheet->destinationMenu()),
            (QStringList{QStringLiteral("Не выбрана"), QStringLiteral("Базовая лексика N5"), QStringLiteral("Путешествия")}));
        QCOMPARE(sheet->destinationLabel()->text(), QStringLiteral("Не выбрана"));

        // trigger() acts as a click on the entry without opening the menu. The choice is made,
        // cleared through "Не выбрана" and made again, so the button is seen to follow the choice
        // both ways.
        menuAction(sheet->destinationMenu(), QStringLiteral("Путешествия"))->trigger();
        QCOMPARE(sheet->destinationLabel()->text(), QStringLiteral("Путешествия"));
        QVERIFY(sheet->moveAndDeleteButton()->isEnabled());
        menuAction(sheet->destinationMenu(), QStringLiteral("Не выбрана"))->trigger();
        QVERIFY(!sheet->moveAndDeleteButton()->isEnabled());
        menuAction(sheet->destinationMenu(), QStringLiteral("Путешествия"))->trigger();

        // The spy has to exist before the click, since it records only what is emitted after it
        // connects.
        QSignalSpy dismissed(sheet.data(), &KorvanelSheet::dismissed);
        sheet->moveAndDeleteButton()->click();
        // Checked with no wait: the deletion state is set within the click itself, and both ways
        // of closing the sheet are shut from then on.
        QVERIFY(sheet->isDeleting());
        QVERIFY(!sheet->closeButton()->isEnabled());
        QVERIFY(!sheet->dismissesOnOutsideClick());
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, kNetworkWait);
        // The move travels in the query of the one DELETE: food in the path is the deck that goes,
        // travel is where its cards end up.
        QCOMPARE(deletions(*rig->service), QStringList{QStringLiteral("/api/v1/vocab/decks/food?moveToDeckId=travel")});
        // No wait is needed, because by the time the dismissal has been seen the model has dropped
        // the deck and set its status.
        QVERIFY(!rig->deck(QStringLiteral("food")));
        QCOMPARE(rig->model->status(), QStringLiteral("Колода удалена."));
    }

    void deleteSendsTheCardsWithTheDeck()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("travel"));
        QVERIFY(ready(sheet));
        QSignalSpy dismissed(sheet.data(), &KorvanelSheet::dismissed);
        sheet->deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, kNetworkWait);
        // The size comes first because constFirst() needs a list that isn't empty.
        QCOMPARE(deletions(*rig->service).size(), 1);
        QVERIFY(deletions(*rig->service).constFirst().contains(QStringLiteral("deleteCards=1")));
        QVERIFY(!rig->deck(QStringLiteral("travel")));
    }

    void anEmptyDeckIsDeletedAlone()
    {
        // The sample account has no empty deck ready, so one is made through the model. The wait
        // runs the event loop until the deck appears under made-1, the id the service gives it.
        QCoro::Task<void> create = rig->model->createDeck(QStringLiteral("Пустая"));
        QTRY_VERIFY_WITH_TIMEOUT(rig->deck(QStringLiteral("made-1")), kNetworkWait);
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("made-1"));
        QVERIFY(ready(sheet));
        QCOMPARE(sheet->summaryLabel()->text(), QStringLiteral("Колода «Пустая» пуста. Будет удалена только колода."));
        QVERIFY(sheet->moveSection()->isHidden());
        QVERIFY(sheet->moveAndDeleteButton()->isHidden());
        QSignalSpy dismissed(sheet.data(), &KorvanelSheet::dismissed);
        sheet->deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, kNetworkWait);
        const QString sent = deletions(*rig->service).value(0);
        // With no cards there is nothing to delete along or to move, so the request names neither
        // choice.
        QVERIFY2(!sent.contains(QStringLiteral("deleteCards")) && !sent.contains(QStringLiteral("moveToDeckId")),
                 qPrintable(sent));
    }

    void theDefaultDeckAndParentsAreRefused()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("n5-basics"));
        QVERIFY(ready(sheet));
        QCOMPARE(sheet->refusalLabel()->text(), QStringLiteral("Колоду по умолчанию нельзя удалить."));
        QVERIFY(sheet->deletionDisabled());
        QVERIFY(!sheet->deleteButton()->isEnabled());
        QVERIFY(!sheet->destinationButton()->isEnabled());
        // Called directly, past the disabled button: the method has to refuse by itself, and
        // isDeleting() staying false shows that nothing was started.
        sheet->performDeletion(DeckDeletionAction::deleteCards());
        QVERIFY(!sheet->isDeleting());
        sheet->dismiss();

        // A deck another deck names as its parent.
        const QJsonArray decks{
            QJsonObject{{"id", "parent"}, {"name", "Родитель"}, {"cardCount", 2}},
            QJsonObject{{"id", "child"}, {"name", "Ребёнок"}, {"parentId", "parent"}, {"path", "Родитель::Ребёнок"}},
        };
        // The handler runs later, when the sheet asks for the list, so it captures its own copy of
        // the decks.
        rig->service->route("GET", "/api/v1/vocab/decks", [decks](const StandInRequest&) {
            return StandInResponse::json(QJsonDocument(QJsonObject{{"decks", decks}}).toJson());
        });
        // Earlier reads are dropped so that the sheet gets the new route's answer and not the list
        // loaded in init().
        KorvanelAPIClient::invalidateReads();
        sheet = openSheet(QStringLiteral("parent"));
        QVERIFY(ready(sheet));
        QCOMPARE(sheet->refusalLabel()->text(), QStringLiteral("Сначала перенесите или удалите вложенные колоды."));
        QVERIFY(!sheet->deleteButton()->isEnabled());
        // A nested deck is listed by its path, "Родитель::Ребёнок", and not by its name "Ребёнок".
        // The menu is filled even though the deletion is refused.
        QCOMPARE(menuTitles(sheet->destinationMenu()),
                 (QStringList{QStringLiteral("Не выбрана"), QStringLiteral("Родитель::Ребёнок")}));
    }

    void aConflictReloadsBeforeItsText()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("food"));
        QVERIFY(ready(sheet));
        menuAction(sheet->destinationMenu(), QStringLiteral("Путешествия"))->trigger();
        // The list has been read before this point, in init() for one, so the test compares the
        // difference and not a total.
        const int listsBefore = deckListReads(*rig->service);
        rig->service->route("DELETE", "/api/v1/vocab/decks/food", [](const StandInRequest&) {
            return StandInResponse::json(R"({"message":"Колода изменилась."})", 409);
        });
        sheet->moveAndDeleteButton()->click();
        // isDeleting() has to stay true until the reload is done: the reads are counted right
        // after this wait, with no further one.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isDeleting(), kNetworkWait);
        QVERIFY(sheet->errorText());
        // Looks for the service's message inside the text, which leaves the sheet free to put
        // words around it.
        QVERIFY2(sheet->errorText()->contains(QStringLiteral("Колода изменилась.")), qPrintable(*sheet->errorText()));
        QCOMPARE(sheet->errorLabel()->text(), *sheet->errorText());
        const int listsAfter = deckListReads(*rig->service);
        QCOMPARE(listsAfter, listsBefore + 1);
        // The chosen destination is still offered, so it stays chosen.
        QCOMPARE(sheet->destinationID(), QStringLiteral("travel"));
        // The conflict leaves the sheet usable: the deck's details are still there and another
        // reload is offered.
        QVERIFY(sheet->info());
        QVERIFY(sheet->reloadButton()->isVisible());
        QVERIFY(rig->deck(QStringLiteral("food")));
    }

    void aBadRequestIsShownWithoutAReload()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("travel"));
        QVERIFY(ready(sheet));
        // The message holds markup on purpose, to see that it reaches the label as typed.
        rig->service->route("DELETE", "/api/v1/vocab/decks/travel",
                            [](const StandInRequest&) { return StandInResponse::json(R"({"message":"<b>Нельзя</b>"})", 400); });
        const qsizetype before = rig->service->requests().size();
        sheet->deleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isDeleting(), kNetworkWait);
        QVERIFY(sheet->errorText() && sheet->errorText()->contains(QStringLiteral("<b>Нельзя</b>")));
        // With the plain format the tags are shown as characters; QLabel's default, AutoText,
        // could take the same message for rich text.
        QCOMPARE(sheet->errorLabel()->textFormat(), Qt::PlainText);
        // Requests of every method count here, so one more means the DELETE alone: a 400 doesn't
        // read the deck list again, unlike the 409.
        QCOMPARE(rig->service->requests().size(), before + 1);
        QVERIFY(rig->deck(QStringLiteral("travel")));
    }

    void aFailedLoadOffersARetry()
    {
        rig->service->route("GET", "/api/v1/vocab/decks",
                            [](const StandInRequest&) { return StandInResponse::json(R"({"message":"Сбой"})", 500); });
        KorvanelAPIClient::invalidateReads();
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("food"));
        QVERIFY(ready(sheet));
        // Without the deck's details the sheet can't tell which deletion applies, so both delete
        // buttons are hidden and what remains is to retry or close.
        QVERIFY(!sheet->info());
        QVERIFY(sheet->errorText());
        QVERIFY(sheet->reloadButton()->isVisible());
        QVERIFY(sheet->deleteButton()->isHidden());
        QVERIFY(sheet->moveAndDeleteButton()->isHidden());
        QVERIFY(sheet->closeButton()->isVisible());

        // Puts a good answer in place of the failing one. The card count is 0, so the deck that
        // comes back is an empty one.
        rig->service->route("GET", "/api/v1/vocab/decks", [](const StandInRequest&) {
            return StandInResponse::json(R"({"decks":[{"id":"food","name":"Еда","cardCount":0}]})");
        });
        KorvanelAPIClient::invalidateReads();
        sheet->reloadButton()->click();
        // The loading state must be set within the click. Otherwise ready() would return at once
        // and the checks below would still see the failed load.
        QVERIFY(sheet->isLoading());
        QVERIFY(ready(sheet));
        QVERIFY(!sheet->errorText());
        QVERIFY(sheet->info());
        QVERIFY(sheet->deleteButton()->isVisible());
    }

    void theDeletionOutlivesItsSheet()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("travel"));
        QVERIFY(ready(sheet));
        // The answer is held back, so the deletion is still under way when the sheet goes.
        rig->holdAnswers("DELETE", "/api/v1/vocab/decks/travel", {jsonAnswer(R"({"ok":true,"id":"travel"})")});
        sheet->deleteButton()->click();
        // Makes sure the request has reached the service before the sheet is destroyed; from here
        // the outcome depends on the model alone.
        QVERIFY(rig->waitForHeld());
        // Destroyed directly, since closing is blocked while a deletion runs.
        delete sheet.data();
        rig->service->releaseAll();
        // Two waits, because the deck may leave the list before the model stops working.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->deck(QStringLiteral("travel")), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->model->isWorking(), kNetworkWait);
    }

    void aBusyModelDisablesTheDeletion()
    {
        QPointer<DeckDeletionSheet> sheet = openSheet(QStringLiteral("travel"));
        QVERIFY(ready(sheet));
        QVERIFY(sheet->deleteButton()->isEnabled());
        // A card action held by the service keeps the model working.
        for (const QByteArray& path : {QByteArray("/api/v1/cards"), QByteArray("/api/v1/vocab/cards")})
            rig->holdAnswers("POST", path, {jsonAnswer(R"({"ok":true})")});
        CardActionRequest request;
        request.action = QStringLiteral("suspend");
        request.cardIds = QList<QString>{QStringLiteral("travel-01")};
        // Started through the model and not the sheet, so the sheet has to notice work that it
        // didn't begin.
        QCoro::Task<void> action = rig->model->performCardAction(request, QStringLiteral("travel"));
        QTRY_VERIFY(rig->model->isWorking());
        // No wait here: the buttons must already be off once the model reports that it is working.
        QVERIFY(!sheet->deleteButton()->isEnabled());
        QVERIFY(!sheet->destinationButton()->isEnabled());
        rig->service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->model->isWorking(), kNetworkWait);
        QVERIFY(sheet->deleteButton()->isEnabled());
    }
};

// QTEST_MAIN sets up the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DeckDeletionSheetTest)
#include "tst_deck_deletion_sheet.moc"
