// The four deck editor sheets against the sample account: typing at the
// limits (emoji with modifiers, letters with combining marks), a submission
// held by the stand-in (busy disables the fields and both buttons; neither an
// outside click nor Escape closes the sheet), a failure shown exactly and
// selectably with every typed value kept, and a success that closes the
// sheet (or shows the report) with the change in the model.

#include "DeckSheetsRig.h"

#include "decks/BulkWordsSheet.h"
#include "decks/DeckCardEditor.h"
#include "decks/DeckMetadataEditor.h"
#include "decks/MoveCardsSheet.h"
#include "client/KorvanelError.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsSelectLabel.h"

#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// `deckPath` ends in this same id, so the two have to change together.
const QString sampleDeck = QStringLiteral("n5-basics");
// Creating cards and bulk adding go to paths below this one; updating and moving cards go to
// /api/v1/vocab/cards instead.
const QByteArray deckPath = "/api/v1/vocab/decks/n5-basics";
// One character to the user, but two code points and four UTF-16 units, which tells a count of
// characters from a count of units.
const QString thumbsUpMedium = QStringLiteral("\U0001F44D\U0001F3FD");
// Kept decomposed: two code points that count as one character.
const QString eAcute = QStringLiteral("e\u0301");
const QByteArray failure409 = R"({"message":"Дождитесь завершения текущей операции."})";

QString repeated(const QString& unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Replaces the field's text by pasting (or, for none, deleting), as a user would.
void paste(EditorField* field, const QString& text)
{
    QApplication::clipboard()->setText(text);
    field->editor()->setFocus();
    // The two editor classes share no base with selectAll(), hence the casts. An editor is
    // expected to be one of these two, since the second cast is used without a check.
    if (auto* line = qobject_cast<QLineEdit*>(field->editor()))
        line->selectAll();
    else
        qobject_cast<QPlainTextEdit*>(field->editor())->selectAll();
    // The old text is selected at this point, so Delete clears it and a paste replaces it.
    if (text.isEmpty())
        QTest::keyClick(field->editor(), Qt::Key_Delete);
    else
        QTest::keySequence(field->editor(), QKeySequence::Paste);
}

// Types `text` key by key. QTest::keyClicks takes Latin-1 only, so each code
// point (an emoji, its skin-tone modifier, a combining mark) goes as the text
// of one key press, as the X input layer delivers it.
void typeInto(EditorField* field, const QString& text)
{
    field->editor()->setFocus();
    // The loop adds one itself, so the body adds only `units - 1`. A thumbs-up with its skin tone
    // has size 4 and goes out as two key presses, from index 0 and from index 2.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end of the text has no partner and is sent as one unit.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, units);
        i += units - 1;
        // "e" with a combining acute takes two routes: "e" is printable ASCII and goes by
        // keyClick, the mark goes as event text below. A line feed is not printable, so it reaches
        // the Return branch.
        if (key.size() == 1 && key.at(0).unicode() < 0x80 && key.at(0).isPrint())
            QTest::keyClick(field->editor(), key.at(0).toLatin1());
        else if (key == QStringLiteral("\n"))
            QTest::keyClick(field->editor(), Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, field->editor(), Qt::Key_unknown, key, Qt::NoModifier);
    }
}

// While a submission runs: fields and both buttons off, and neither Escape
// nor a click outside the sheet closes it.
void verifyBusy(DeckSheetsRig& rig, EditorSheet& sheet)
{
    // A failed QVERIFY returns from this helper, not from the calling test; the test is marked as
    // failed but its next lines still run.
    QVERIFY(sheet.isBusy());
    // Disabling the content widget disables the fields inside it, so they are not checked one by
    // one.
    QVERIFY(!sheet.contentWidget()->isEnabled());
    QVERIFY(!sheet.submitButton()->isEnabled());
    QVERIFY(!sheet.closeButton()->isEnabled());
    QTest::keyClick(sheet.contentWidget(), Qt::Key_Escape);
    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(4, 4));
    // Checked after both the key and the click, so either of them closing the sheet fails here.
    QVERIFY(sheet.isPresented());
}

// After a failure: the text exact, plain, selectable; the sheet open and editable.
void verifyFailure(EditorSheet& sheet, const QString& text)
{
    // Runs the event loop until the answer has been handled. It has to come first, since the
    // checks below read what that handling leaves behind.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBusy(), kNetworkWait);
    QVERIFY(sheet.isPresented());
    // With no error set, the comparison prints "(none)" rather than reading an empty optional.
    QCOMPARE(sheet.error().value_or(QStringLiteral("(none)")), text);
    QVERIFY(sheet.errorLabel()->isVisible());
    QCOMPARE(sheet.errorLabel()->text(), text);
    // Plain text keeps a message from the service from being rendered as markup.
    QCOMPARE(sheet.errorLabel()->textFormat(), Qt::PlainText);
    QVERIFY(sheet.errorLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(sheet.contentWidget()->isEnabled());
    // The submit button is left out here because it also depends on the input; the rename test
    // checks it itself.
    QVERIFY(sheet.closeButton()->isEnabled());
}

} // namespace

// Each test builds its own rig and declares it before the sheets, so the sheets, which refer to
// the rig's model, are destroyed first. The usual path is to load the decks, present a sheet, fill
// it in, script the answers, submit, and compare the sheet, the request body and the model.
class DeckSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The deck-cards cache file of the last test goes (the home is the keyring fixture's own).
    void init() { QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively(); }

    void metadataEditorRenamesAfterAFailure()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        const Deck deck = *rig.deck(sampleDeck);
        DeckMetadataEditor sheet(*rig.model, deck);
        sheet.present(&rig.window);
        QCOMPARE(sheet.width(), EditorSheet::sheetWidth);
        QCOMPARE(sheet.nameField()->text(), deck.name);
        // A deck without a description shows as an empty field.
        QCOMPARE(sheet.descriptionField()->text(), deck.description.value_or(QString()));
        QCOMPARE(sheet.descriptionField()->editor()->accessibleName(), QStringLiteral("Описание"));
        QVERIFY(!sheet.submitButton()->isEnabled()); // nothing changed yet

        // 80 characters fit, the 81st (an emoji with a skin tone) does not.
        paste(sheet.nameField(), repeated(QStringLiteral("я"), 79));
        // 79 letters and one emoji make 80 characters but 83 UTF-16 units, so a limit on units
        // would already turn the button off.
        typeInto(sheet.nameField(), thumbsUpMedium);
        QCOMPARE(sheet.nameField()->text(), repeated(QStringLiteral("я"), 79) + thumbsUpMedium);
        QVERIFY(sheet.submitButton()->isEnabled());
        // The 81st character turns the button off.
        typeInto(sheet.nameField(), eAcute);
        QVERIFY(!sheet.submitButton()->isEnabled());
        // Editing alone sends nothing; requestsFor leaves out GET, so loading the decks does not
        // count.
        QVERIFY(rig.requestsFor(deckPath) == 0);

        // The outer blanks tell trimming from keeping: the name loses them in the request, the
        // description does not.
        paste(sheet.nameField(), QStringLiteral("  Мои слова  "));
        paste(sheet.descriptionField(), QStringLiteral(" строка\nвторая "));
        // Set before the click so that the first submission already meets the script: the 409
        // first, then the success. Each is held until releaseNext.
        rig.holdAnswers("PUT", deckPath, {jsonAnswer(failure409, 409), jsonAnswer(R"({"ok":true})")});
        sheet.submitButton()->click();
        // Once the answer is held, the submission is certainly under way and cannot finish, so the
        // busy state can be checked without a race.
        QVERIFY(rig.waitForHeld());
        verifyBusy(rig, sheet);
        QVERIFY(rig.releaseNext());
        verifyFailure(sheet,
                      KorvanelError::http(409, QStringLiteral("Дождитесь завершения текущей операции.")).errorDescription());
        // Trimming applies to what is sent, not to the field, so the blanks are still there after
        // the failure.
        QCOMPARE(sheet.nameField()->text(), QStringLiteral("  Мои слова  "));
        QCOMPARE(sheet.descriptionField()->text(), QStringLiteral(" строка\nвторая "));
        QVERIFY(sheet.submitButton()->isEnabled());

        // The next try clears the error and saves the trimmed name, the description as typed.
        sheet.submitButton()->click();
        // No event loop runs between the click and this check, so the old error has to go within
        // the click itself, not when the answer comes.
        QVERIFY(!sheet.error());
        QVERIFY(rig.releaseNext());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isBusy(), kNetworkWait);
        // Compared before the sheet's state so that an unexpected failure prints its message.
        QCOMPARE(sheet.error().value_or(QStringLiteral("(none)")), QStringLiteral("(none)"));
        QVERIFY(!sheet.isPresented());
        // lastBody searches from the newest request back, so this is the second try, not the
        // refused one.
        const QJsonObject sent = rig.lastBody(deckPath);
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QStringLiteral("Мои слова"));
        QCOMPARE(sent.value(QStringLiteral("description")).toString(), QStringLiteral(" строка\nвторая "));
        // The answer was just {"ok":true}, with no deck in it, yet the model's list has to show
        // the new name.
        QCOMPARE(rig.deck(sampleDeck)->name, QStringLiteral("Мои слова"));
    }

    // No answer is scripted here: the sample account's own routes handle the request. The case is
    // a description that is cleared rather than changed.
    void metadataEditorSavesAgainstTheSampleAccount()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        DeckMetadataEditor sheet(*rig.model, *rig.deck(QStringLiteral("food")));
        sheet.present(&rig.window);
        paste(sheet.descriptionField(), QString());
        QVERIFY(sheet.submitButton()->isEnabled());
        sheet.submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPresented(), kNetworkWait);
        // Compared as a QJsonValue because toString() gives an empty string for a missing key as
        // well; this proves that the key was sent.
        QCOMPARE(rig.lastBody("/api/v1/vocab/decks/food").value(QStringLiteral("description")), QJsonValue(QString()));
        // The cleared description is stored as an empty string, not as an absent value.
        QCOMPARE(rig.deck(QStringLiteral("food"))->description, std::optional<QString>(QString()));
    }

    void cardEditorCreatesWithinItsLimits()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        QVERIFY(rig.openDeck(sampleDeck));
        // The deck has to be open for the model to hold its cards, hence openDeck before the count
        // is taken.
        const qsizetype before = rig.model->selectedDeckCards().size();
        // No card given means the editor creates one; the tests with a card pass it in this place.
        DeckCardEditor sheet(*rig.model, sampleDeck, std::nullopt);
        sheet.present(&rig.window);
        QCOMPARE(sheet.title(), QStringLiteral("Добавить карточку"));
        // The tests address the fields by position: 0 is the front, 1 the back, 2 the reading, 4
        // the Japanese example and 6 the note. A new order would break them.
        QCOMPARE(sheet.fields().size(), 7);
        QCOMPARE(sheet.fields()[4]->editor()->accessibleName(), QStringLiteral("Пример на японском"));
        QVERIFY(!sheet.submitButton()->isEnabled());

        // The front holds 500 characters, the back 2000, counted as the user sees them.
        paste(sheet.fields()[0], repeated(QStringLiteral("猫"), 499));
        // 499 characters and the emoji make exactly 500.
        typeInto(sheet.fields()[0], thumbsUpMedium);
        paste(sheet.fields()[1], repeated(QStringLiteral("я"), 1999));
        // Puts the cursor at the end of the whole text, so the letter and its mark are appended as
        // one character.
        QTest::keyClick(sheet.fields()[1]->editor(), Qt::Key_End, Qt::ControlModifier);
        typeInto(sheet.fields()[1], eAcute);
        QCOMPARE(sheet.draft().back.size(), 2001); // 2000 characters, 2001 units
        QVERIFY(sheet.submitButton()->isEnabled());
        // The 501st character of the front. It is removed again before the back goes over its own
        // limit, so each limit is seen to turn the button off alone.
        typeInto(sheet.fields()[0], QStringLiteral("a"));
        QVERIFY(!sheet.submitButton()->isEnabled());
        QTest::keyClick(sheet.fields()[0]->editor(), Qt::Key_Backspace);
        QVERIFY(sheet.submitButton()->isEnabled());
        // The back now has 2001 characters while the front is back at 500.
        typeInto(sheet.fields()[1], QStringLiteral("b"));
        QVERIFY(!sheet.submitButton()->isEnabled());

        // A short card with its spaces kept.
        paste(sheet.fields()[0], QStringLiteral(" 猫舌 "));
        paste(sheet.fields()[1], QStringLiteral("не выносящий горячего"));
        paste(sheet.fields()[6], QStringLiteral("заметка"));
        // The area takes its new height only once events have run, so the test waits for it to
        // grow and then checks the upper bound.
        QTRY_VERIFY(sheet.scrollArea()->height() > EditorSheet::initialAreaHeight);
        QVERIFY(sheet.scrollArea()->height() <= EditorSheet::maximumAreaHeight);
        sheet.submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPresented(), kNetworkWait);
        const QJsonObject sent = rig.lastBody(deckPath + "/cards");
        // A new card is sent with all seven texts, those left empty included, unlike an update,
        // which sends what changed.
        QCOMPARE(sent.keys().size(), 7);
        QCOMPARE(sent.value(QStringLiteral("front")).toString(), QStringLiteral(" 猫舌 "));
        QCOMPARE(sent.value(QStringLiteral("reading")), QJsonValue(QString()));
        QCOMPARE(rig.model->selectedDeckCards().size(), before + 1);
        // The new card goes to the head of the model's list.
        QCOMPARE(rig.model->selectedDeckCards().first().front, std::optional<QString>(QStringLiteral(" 猫舌 ")));
    }

    void cardEditorSendsOnlyChangedTexts()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        QVERIFY(rig.openDeck(sampleDeck));
        // A copy, so the card's id and old texts stay at hand after the model changes its own
        // list.
        const DeckCard card = rig.model->selectedDeckCards().first();
        DeckCardEditor sheet(*rig.model, sampleDeck, card);
        sheet.present(&rig.window);
        QCOMPARE(sheet.title(), QStringLiteral("Редактировать карточку"));
        // The field starts with the front as displayed, which for a card without a front is a
        // fallback text.
        QCOMPARE(sheet.fields()[0]->text(), card.displayFront());
        QVERIFY(!sheet.submitButton()->isEnabled());

        // Typing the old text back disables saving again.
        const QString note = sheet.fields()[6]->text();
        typeInto(sheet.fields()[6], QStringLiteral("!"));
        // The button follows a comparison with the original texts, not a flag set by typing, which
        // is why Backspace turns it off again below.
        QVERIFY(sheet.submitButton()->isEnabled());
        QTest::keyClick(sheet.fields()[6]->editor(), Qt::Key_Backspace);
        QCOMPARE(sheet.fields()[6]->text(), note);
        QVERIFY(!sheet.submitButton()->isEnabled());

        paste(sheet.fields()[6], QStringLiteral("новая заметка"));
        // Clearing a text is a change as well: the reading has to go out as "" and not be left
        // out.
        paste(sheet.fields()[2], QString());
        // The first answer has status 200 but says "ok":false. It has to count as a failure, shown
        // as an invalid response.
        rig.holdAnswers("POST", "/api/v1/vocab/cards", {jsonAnswer(R"({"ok":false})"), jsonAnswer(R"({"ok":true})")});
        sheet.submitButton()->click();
        QVERIFY(rig.waitForHeld());
        verifyBusy(rig, sheet);
        QVERIFY(rig.releaseNext());
        verifyFailure(sheet, KorvanelError::invalidResponse().errorDescription());
        QCOMPARE(sheet.fields()[6]->text(), QStringLiteral("новая заметка"));

        sheet.submitButton()->click();
        QVERIFY(rig.releaseNext());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPresented(), kNetworkWait);
        const QJsonObject sent = rig.lastBody("/api/v1/vocab/cards");
        // The whole object is compared, so an unchanged text slipping into the update would fail
        // here. Of the texts, just the cleared reading and the new note may appear.
        QCOMPARE(sent, (QJsonObject{{"action", "update"}, {"cardId", *card.cardId}, {"reading", ""}, {"note", "новая заметка"}}));
        const DeckCard changed = rig.model->selectedDeckCards().first();
        QCOMPARE(changed.note, std::optional<JSONValue>(JSONValue::fromString(QStringLiteral("новая заметка"))));
        // As with a deck's description, a cleared reading is kept as an empty string and not as no
        // value.
        QCOMPARE(changed.reading, std::optional<QString>(QString()));
    }

    // A card is given, but it has no id an update could name, so saving has to take the creation
    // path.
    void cardWithoutIDIsCreatedAnew()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        DeckCard card;
        card.back = QStringLiteral("перевод");
        DeckCardEditor sheet(*rig.model, sampleDeck, card);
        sheet.present(&rig.window);
        // The card has no front, so the field shows the fallback text.
        QCOMPARE(sheet.fields()[0]->text(), QStringLiteral("Карточка"));
        typeInto(sheet.fields()[1], QStringLiteral("!"));
        sheet.submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPresented(), kNetworkWait);
        // Seven keys on the deck's cards path mark a creation; the zero below rules out an update
        // sent besides.
        QCOMPARE(rig.lastBody(deckPath + "/cards").keys().size(), 7);
        QCOMPARE(rig.requestsFor("/api/v1/vocab/cards"), 0);
    }

    void moveSheetOffersTheOtherDecks()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        int moved = 0;
        bool shownWhenMoved = false;
        // Declared before it is built because the callback captures it by reference and reads it
        // when the move succeeds.
        std::unique_ptr<MoveCardsSheet> sheet;
        sheet = std::make_unique<MoveCardsSheet>(*rig.model, sampleDeck, QList<QString>{"c1", "c2"}, [&] {
            ++moved;
            shownWhenMoved = sheet->isPresented();
        });
        sheet->present(&rig.window);
        QStringList offered;
        // The action's data holds the deck id, while its text is the label the user sees.
        for (QAction* action : sheet->menu()->actions())
            offered.append(action->data().toString());
        QVERIFY(!offered.contains(sampleDeck));
        // Exactly one deck is missing, the one the cards come from.
        QCOMPARE(offered.size(), rig.model->decks().size() - 1);
        QCOMPARE(sheet->selectLabel()->text(), QStringLiteral("Выберите колоду"));
        QVERIFY(!sheet->submitButton()->isEnabled());

        // Triggering the action chooses a deck without opening the menu, which would wait for the
        // user.
        sheet->menu()->actions().first()->trigger();
        const QString destination = offered.first();
        QCOMPARE(sheet->destination(), destination);
        // The label prefers the deck's path, which shows where it is nested, and falls back to the
        // name.
        QCOMPARE(sheet->selectLabel()->text(), rig.deck(destination)->path.value_or(rig.deck(destination)->name));
        QVERIFY(sheet->submitButton()->isEnabled());

        rig.holdAnswers(
            "POST", "/api/v1/vocab/cards",
            {jsonAnswer(R"({"message":"Выберите другую колоду для переноса."})", 400), jsonAnswer(R"({"ok":true,"moved":2})")});
        sheet->submitButton()->click();
        QVERIFY(rig.waitForHeld());
        verifyBusy(rig, *sheet);
        QVERIFY(rig.releaseNext());
        verifyFailure(*sheet,
                      KorvanelError::http(400, QStringLiteral("Выберите другую колоду для переноса.")).errorDescription());
        QCOMPARE(sheet->destination(), destination);
        // A refused move must not run the callback; the count reaches 1 only after the second try.
        QCOMPARE(moved, 0);

        sheet->submitButton()->click();
        QVERIFY(rig.releaseNext());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isPresented(), kNetworkWait);
        QCOMPARE(moved, 1);
        QVERIFY(shownWhenMoved); // the callback comes before the sheet closes
        // Both card ids go in one request, in the order given to the sheet.
        QCOMPARE(rig.lastBody("/api/v1/vocab/cards"),
                 (QJsonObject{{"action", "move"}, {"cardIds", QJsonArray{"c1", "c2"}}, {"toDeckId", destination}}));
    }

    // The deck list changes while the sheet is open. The menu has to follow it, but a choice
    // already made has to stay.
    void moveSheetFollowsTheDeckList()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        MoveCardsSheet sheet(*rig.model, sampleDeck, {QStringLiteral("c1")}, [] {});
        sheet.present(&rig.window);
        sheet.menu()->actions().first()->trigger();
        const QString destination = sheet.destination();

        // The chosen deck leaves the list: the label falls back, the choice stays.
        rig.service->route(
            "GET", "/api/v1/vocab/decks",
            jsonAnswer(R"({"decks":[{"id":"n5-basics","name":"N5"},{"id":"sub","name":"Вложенная","path":"N5::Вложенная"}]})"));
        // Comes after the new route and before the reload, so that the list is read from the
        // changed answer.
        KorvanelAPIClient::invalidateReads();
        auto reload = rig.model->loadDecks();
        // Two decks are left and one of them is the source, so the menu checked below has a single
        // action.
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->decks().size(), 2, kNetworkWait);
        QCOMPARE(sheet.menu()->actions().size(), 1);
        QCOMPARE(sheet.menu()->actions().first()->text(), QStringLiteral("N5::Вложенная"));
        QCOMPARE(sheet.selectLabel()->text(), QStringLiteral("Выберите колоду"));
        // The chosen id is no longer in the list but is still kept, so the button stays on
        // although the label shows the prompt again.
        QCOMPARE(sheet.destination(), destination);
        QVERIFY(sheet.submitButton()->isEnabled());
    }

    // One sheet goes through the word limit, a failure, a report and a fresh start, so each step
    // relies on the state left by the one before.
    void bulkSheetCountsAndReports()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        QVERIFY(rig.openDeck(sampleDeck));
        BulkWordsSheet sheet(*rig.model, sampleDeck);
        sheet.present(&rig.window);
        QCOMPARE(sheet.counter()->text(), QStringLiteral("0 из 200 слов"));
        QVERIFY(!sheet.submitButton()->isEnabled());
        // Blanks and a line break make no word, so there is still nothing to send.
        typeInto(sheet.wordsField(), QStringLiteral(" \n "));
        QVERIFY(!sheet.submitButton()->isEnabled());

        // 200 words can go, 201 cannot.
        paste(sheet.wordsField(), repeated(QStringLiteral("猫\n"), 200));
        // The same word 200 times counts as 200, so duplicates are not merged, and the line break
        // at the end adds no empty word.
        QCOMPARE(sheet.counter()->text(), QStringLiteral("200 из 200 слов"));
        QVERIFY(sheet.submitButton()->isEnabled());
        // The pasted text ends in a line break, so this letter starts word 201 instead of
        // extending the last one.
        typeInto(sheet.wordsField(), QStringLiteral("犬"));
        QCOMPARE(sheet.counter()->text(), QStringLiteral("201 из 200 слов"));
        QVERIFY(!sheet.submitButton()->isEnabled());
        // Over the limit the counter turns this red; it has to lose the colour once Backspace
        // brings the count back to 200.
        QCOMPARE(sheet.counter()->palette().color(QPalette::WindowText), QColor(255, 59, 48));
        QTest::keyClick(sheet.wordsField()->editor(), Qt::Key_Backspace);
        QVERIFY(sheet.counter()->palette().color(QPalette::WindowText) != QColor(255, 59, 48));
        QVERIFY(sheet.submitButton()->isEnabled());

        // Six words between mixed separators: 猫, 水, 魚, hello, ほげほげ and the run of 41 あ. The empty
        // line and the blank before the comma add none.
        const QString typed = QStringLiteral("猫、水;魚\n\nhello , ほげほげ\t") + repeated(QStringLiteral("あ"), 41);
        paste(sheet.wordsField(), typed);
        QCOMPARE(sheet.counter()->text(), QStringLiteral("6 из 200 слов"));
        // A single held answer is enough here, since this route is replaced before the next try.
        rig.service->route("POST", deckPath + "/bulk", jsonAnswer(R"({"message":"Сервер занят"})", 500).heldUntilReleased());
        sheet.submitButton()->click();
        QVERIFY(rig.waitForHeld());
        verifyBusy(rig, sheet);
        QVERIFY(rig.releaseNext());
        verifyFailure(sheet, KorvanelError::http(500, QStringLiteral("Сервер занят")).errorDescription());
        QCOMPARE(sheet.wordsField()->text(), typed);
        // A failure shows no report, so the error and the counts never stand side by side at this
        // point.
        QVERIFY(!sheet.report()->isVisible());

        // The sample account's own report.
        SampleAccount::install(*rig.service, rig.clock.now());
        // The sample account has just been installed again, which puts its own answer in place of
        // the scripted 500.
        sheet.submitButton()->click();
        // Success leaves this sheet open to show the report, so the test waits for the result and
        // not for the sheet to close.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.result().has_value(), kNetworkWait);
        QVERIFY(sheet.isPresented());
        QVERIFY(!sheet.error());
        QCOMPARE(rig.lastBody(deckPath + "/bulk").value(QStringLiteral("words")).toArray().size(), 6);
        QVERIFY(sheet.report()->isVisible());
        // 水 is in the deck, 魚 in another one; the sample knows no other word.
        QCOMPARE(sheet.addedLabel()->text(), QStringLiteral("Добавлено: 0"));
        QCOMPARE(sheet.existsLabel()->text(), QStringLiteral("Уже в колоде: 1"));
        // The first list holds the words not found, the last the words that are in another deck.
        // The two between them have nothing to show here.
        QCOMPARE(sheet.resultLists()[0]->isVisible(), true);
        QCOMPARE(sheet.resultLists()[1]->isVisible(), false);
        QCOMPARE(sheet.resultLists()[2]->isVisible(), false);
        QCOMPARE(sheet.resultLists()[3]->isVisible(), true);
        // A list's last label holds the words themselves.
        QCOMPARE(sheet.resultLists()[3]->findChildren<KorvanelLabel*>().last()->text(), QStringLiteral("魚"));
        // While the report is shown the words are locked and cannot be sent again; the way on is
        // to close the sheet or start a new list.
        QVERIFY(!sheet.wordsField()->isEnabled());
        QVERIFY(!sheet.submitButton()->isEnabled());
        QVERIFY(sheet.closeButton()->isEnabled());

        // Back to the starting state: the text, the count and the report are cleared and the field
        // can be edited.
        sheet.newListButton()->click();
        QCOMPARE(sheet.wordsField()->text(), QString());
        QCOMPARE(sheet.counter()->text(), QStringLiteral("0 из 200 слов"));
        QVERIFY(!sheet.report()->isVisible());
        QVERIFY(sheet.wordsField()->isEnabled());
    }

    void bulkReportHidesEmptyLists_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<QStringList>("texts");
        // Words were added but all four lists are empty, so each list has to be hidden.
        QTest::newRow("all empty") << QByteArray(
            R"({"ok":true,"added":2,"exists":0,"notFound":[],"skipped":[],"tooLong":[],"total":2,"elsewhere":[]})")
                                   << QList<bool>{false, false, false, false} << QStringList{"", "", "", ""};
        // The tags in the first word have to show as typed characters. Words elsewhere come as
        // objects, of which the word is shown and the card id is not.
        QTest::newRow("some") << QByteArray(
            R"({"ok":true,"added":0,"exists":0,"notFound":["<b>a</b>","b"],"skipped":[],"tooLong":[],"total":3,"elsewhere":[{"word":"c","cardId":"x"},{"word":"d","cardId":"y"}]})")
                              << QList<bool>{true, false, false, true} << QStringList{"<b>a</b>, b", "", "", "c, d"};
    }
    void bulkReportHidesEmptyLists()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<bool>, shown);
        QFETCH(QStringList, texts);
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        rig.service->route("POST", deckPath + "/bulk", jsonAnswer(answer));
        BulkWordsSheet sheet(*rig.model, sampleDeck);
        sheet.present(&rig.window);
        // The input just makes the sheet submittable; the report comes from the scripted answer,
        // whose words need not match it.
        typeInto(sheet.wordsField(), QStringLiteral("a,b"));
        sheet.submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.result().has_value(), kNetworkWait);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(sheet.resultLists()[i]->isVisible(), shown[i]);
            auto* words = sheet.resultLists()[i]->findChildren<KorvanelLabel*>().last();
            // Checked for hidden lists too: their text has to be empty, not merely out of sight.
            QCOMPARE(words->text(), texts[i]);
            QCOMPARE(words->textFormat(), Qt::PlainText);
        }
        QVERIFY(sheet.newListButton()->isVisible());
    }

    // The model's own refusal (its editor gate while another edit runs) is
    // shown like any failure, before anything is sent, and keeps the input.
    void modelRefusalKeepsTheInput()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        // The held answer keeps the rename running, which is what makes the model refuse the
        // second sheet.
        rig.holdAnswers("PUT", deckPath, {jsonAnswer(R"({"ok":true})")});
        DeckMetadataEditor rename(*rig.model, *rig.deck(sampleDeck));
        rename.present(&rig.window);
        paste(rename.nameField(), QStringLiteral("Другое имя"));
        rename.submitButton()->click();
        // The card must not be submitted until the rename has reached the service, or the model
        // might not be busy yet.
        QVERIFY(rig.waitForHeld());

        DeckCardEditor card(*rig.model, sampleDeck, std::nullopt);
        card.present(&rig.window);
        typeInto(card.fields()[0], QStringLiteral("e\u0301"));
        typeInto(card.fields()[1], QStringLiteral("\U0001F44D\U0001F3FD"));
        card.submitButton()->click();
        verifyFailure(card,
                      KorvanelError::http(409, QStringLiteral("Дождитесь завершения текущей операции.")).errorDescription());
        QCOMPARE(card.fields()[0]->text(), QStringLiteral("e\u0301"));
        QCOMPARE(card.fields()[1]->text(), QStringLiteral("\U0001F44D\U0001F3FD"));
        // The error looks like the service's own 409, but no request for the card went out, so it
        // came from the model.
        QCOMPARE(rig.requestsFor(deckPath + "/cards"), 0);
        // Lets the rename finish while its sheet and the rig still exist, and shows that the
        // refused card did not disturb it.
        QVERIFY(rig.releaseNext());
        QTRY_VERIFY_WITH_TIMEOUT(!rename.isPresented(), kNetworkWait);
    }

    void sheetGoneBeforeTheAnswer()
    {
        DeckSheetsRig rig;
        QVERIFY(rig.loadDecks());
        rig.holdAnswers("PUT", deckPath, {jsonAnswer(R"({"ok":true})")});
        auto sheet = std::make_unique<DeckMetadataEditor>(*rig.model, *rig.deck(sampleDeck));
        sheet->present(&rig.window);
        paste(sheet->nameField(), QStringLiteral("Другое имя"));
        sheet->submitButton()->click();
        QVERIFY(rig.waitForHeld());
        // The sheet is destroyed while its request is still held, so the answer arrives with no
        // sheet to report to.
        sheet.reset();
        QVERIFY(rig.releaseNext());
        // The change belongs to the model and has to be applied although the sheet that asked for
        // it is gone.
        QTRY_COMPARE_WITH_TIMEOUT(rig.deck(sampleDeck)->name, QStringLiteral("Другое имя"), kNetworkWait);
    }
};

QTEST_MAIN(DeckSheetsTest)
#include "tst_deck_sheets.moc"
