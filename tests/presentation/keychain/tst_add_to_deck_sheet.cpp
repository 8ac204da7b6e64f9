// The deck chooser against the sample account, offscreen: the queue line,
// rows that follow the model's decks and membership, the empty state, an add
// that keeps the chooser open and turns its row, the pending draft going
// along only with its own word, a failure shown in red, and the two ways of
// closing.

#include "WordViewsRig.h"

#include "core/ErrorText.h"
#include "core/MiningContextDraft.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/StatusCard.h"

#include <QListView>
#include <QStandardItemModel>
#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Fills only the three texts; the other fields keep the defaults of LookupHit.
LookupHit word(const QString& jp, const QString& kana, const QString& ru)
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.ru = ru;
    return hit;
}

// A word of the first sample deck, and one of no deck.
const LookupHit water = word(QStringLiteral("水"), QStringLiteral("みず"), QStringLiteral("вода"));
const LookupHit cat = word(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"));

// Looks the row up by deck id, so the tests do not rely on the order in which the sheet lists the
// decks. Gives -1 when no row has that id.
int rowOf(const AddVocabularyToDeckSheet& sheet, const QString& deckID)
{
    for (int row = 0; row < sheet.deckModel()->rowCount(); ++row) {
        if (sheet.deckModel()->deck(row).id == deckID)
            return row;
    }
    return -1;
}

QVariant rowData(const AddVocabularyToDeckSheet& sheet, int row, int role)
{
    return sheet.deckModel()->index(row).data(role);
}

// Runs the model's coroutine to its end from ordinary test code by spinning the event loop. True
// means that the load finished in time and also left at least one deck, which the callers need in
// order to pick rows.
bool loadDecks(WordViewsRig& rig)
{
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes the task and the flag by value, so both live in the
    // coroutine's own frame. The shared flag stays valid even if the wait times out and this
    // function returns before the load finishes.
    const auto drive = [](QCoro::Task<void> task, std::shared_ptr<bool> into) -> QCoro::Task<void> {
        co_await std::move(task);
        *into = true;
    };
    auto driver = drive(rig.model->loadDecks(), done);
    return QTest::qWaitFor([&] { return *done; }, kNetworkWait) && !rig.model->decks().isEmpty();
}

// visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
// itself. The list must be laid out first, which is why the tests show the sheet before clicking.
void clickRow(AddVocabularyToDeckSheet& sheet, int row)
{
    QListView* list = sheet.deckList();
    const QRect rect = list->visualRect(sheet.deckModel()->index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(0, 4));
}

} // namespace

// Tests that need a model create the rig first and the sheet after it. Locals are destroyed in
// reverse order, so the sheet goes while its model and its parent window still exist, and the
// window never tries to delete a child that lives on the stack.
class AddToDeckSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A long name or note wraps onto more lines in the row (the row grows);
    // nothing of it is cut.
    void longNamesAndNotesWrap()
    {
        WordViewsRig rig;
        // A plain item model is enough here because the delegate is given its texts through roles.
        // Count and queue are the same in every row, so a difference in height can come only from
        // the name or the note.
        QStandardItemModel rows;
        const auto row = [&](const QString& name, const QString& note) {
            auto* item = new QStandardItem(name);
            item->setData(note, DeckChoiceListModel::noteRole);
            item->setData(QStringLiteral("14 карточек"), DeckChoiceListModel::countRole);
            item->setData(QStringLiteral("3 новых"), DeckChoiceListModel::queueRole);
            rows.appendRow(item);
            return rows.indexFromItem(item);
        };
        const QModelIndex shortRow = row(QStringLiteral("Еда"), QStringLiteral("Продукты."));
        const QModelIndex longName =
            row(QStringLiteral("Базовая лексика N5 для ежедневного повторения по дороге на работу"), QStringLiteral("Продукты."));
        const QModelIndex longNote =
            row(QStringLiteral("Еда"), QStringLiteral("Это слово уже есть в этой колоде, и эта заметка длиннее строки"));
        QListView list(&rig.window);
        list.setModel(&rows);
        DeckChoiceDelegate delegate(&list);
        QStyleOptionViewItem option;
        // The width is what the delegate wraps to; the height stays 0 because it is the value
        // being asked for.
        option.rect = QRect(0, 0, AddVocabularyToDeckSheet::sheetWidth - 48, 0);
        const int base = delegate.sizeHint(option, shortRow).height();
        QVERIFY(delegate.sizeHint(option, longName).height() > base);
        QVERIFY(delegate.sizeHint(option, longNote).height() > base);
        // Wider rows need fewer lines.
        option.rect.setWidth(2000);
        // At 2000 pixels the long name fits on one line again, so the height falls back to that of
        // the short row measured at the narrow width. The hint also returns the offered width
        // rather than the width of the text.
        QCOMPARE(delegate.sizeHint(option, longName).height(), base);
        QCOMPARE(delegate.sizeHint(option, longName).width(), 2000);
    }

    void queueLine_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("fresh");
        QTest::addColumn<QString>("line");
        QTest::newRow("due only") << qint64(3) << qint64(0) << "3 к повторению";
        QTest::newRow("new only") << qint64(0) << qint64(5) << "5 новых";
        // The separator appears only between two parts; the rows with a single count above show it
        // gone together with the missing part.
        QTest::newRow("both") << qint64(3) << qint64(5) << "3 к повторению \u00B7 5 новых";
        QTest::newRow("none") << qint64(0) << qint64(0) << "";
        // Counts of -2 and -1 must give an empty line, not text with a minus sign.
        QTest::newRow("negative counts count as none") << qint64(-2) << qint64(-1) << "";
    }
    void queueLine()
    {
        QFETCH(qint64, due);
        QFETCH(qint64, fresh);
        QFETCH(QString, line);
        QCOMPARE(AddVocabularyToDeckSheet::deckQueueSummary(due, fresh), line);
    }

    void rowsFollowTheDecksAndTheMembership()
    {
        WordViewsRig rig;
        QVERIFY(loadDecks(rig));
        // The empty callback stands for a host that does nothing on closing; this test never
        // closes the sheet.
        AddVocabularyToDeckSheet sheet(
            *rig.model, water, [] {}, &rig.window);
        sheet.show();
        // The decks were loaded before the sheet was made, so the rows must be there without any
        // waiting.
        QCOMPARE(sheet.deckModel()->rowCount(), SampleAccount::deckIDs().size());
        QVERIFY(!sheet.emptyState()->isVisible());
        QCOMPARE(sheet.wordLabel()->text(), water.jp);
        QVERIFY(sheet.deckList()->height() >= AddVocabularyToDeckSheet::minimumListHeight);
        QVERIFY(sheet.deckList()->height() <= AddVocabularyToDeckSheet::maximumListHeight);

        const int home = rowOf(sheet, SampleAccount::deckIDs().first());
        // Membership is polled for because it may arrive after the sheet is shown. The note and
        // the disabled flag are then checked without a wait, so they must change together with
        // this role.
        QTRY_VERIFY_WITH_TIMEOUT(rowData(sheet, home, DeckChoiceListModel::holdsWordRole).toBool(), kNetworkWait);
        QCOMPARE(rowData(sheet, home, DeckChoiceListModel::noteRole).toString(),
                 QStringLiteral("Это слово уже есть в этой колоде"));
        QVERIFY(!sheet.deckModel()->flags(sheet.deckModel()->index(home)).testFlag(Qt::ItemIsEnabled));
        const Deck& first = sheet.deckModel()->deck(home);
        QCOMPARE(rowData(sheet, home, DeckChoiceListModel::countRole).toString(),
                 QStringLiteral("%1 карточек").arg(*first.cardCount));
        QCOMPARE(rowData(sheet, home, DeckChoiceListModel::queueRole).toString(),
                 AddVocabularyToDeckSheet::deckQueueSummary(first.dueCount.value_or(0), first.newCount.value_or(0)));

        // The other decks stay open to choice, with their descriptions.
        const int other = home == 0 ? 1 : 0;
        // An enabled row proves little before membership has been looked into. The wait therefore
        // asks for an entry for the word in the model's map and for a request for the other deck's
        // cards to have reached the service.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.model->vocabularyDeckIDsByHitID().contains(water.id())
                && rig.requestsFor("/api/v1/vocab/decks/" + sheet.deckModel()->deck(other).id.toUtf8() + "/cards") > 0,
            kNetworkWait);
        QVERIFY(sheet.deckModel()->flags(sheet.deckModel()->index(other)).testFlag(Qt::ItemIsEnabled));
        QCOMPARE(rowData(sheet, other, DeckChoiceListModel::noteRole).toString(),
                 sheet.deckModel()->deck(other).description.value_or(QString()));
    }

    void noDecksShowTheEmptyState()
    {
        WordViewsRig rig;
        // loadDecks is deliberately not called, so the model has no decks to offer.
        AddVocabularyToDeckSheet sheet(
            *rig.model, cat, [] {}, &rig.window);
        sheet.show();
        QVERIFY(sheet.emptyState()->isVisible());
        QVERIFY(!sheet.deckList()->isVisible());
        QVERIFY(sheet.emptyState()->height() >= AddVocabularyToDeckSheet::emptyStateHeight);
        QCOMPARE(sheet.emptyState()->titleLabel()->text(), QStringLiteral("Нет доступных колод"));
    }

    void anAddKeepsTheChooserOpenAndTurnsItsRow()
    {
        WordViewsRig rig;
        QVERIFY(loadDecks(rig));
        AddVocabularyToDeckSheet sheet(
            *rig.model, cat, [] {}, &rig.window);
        sheet.show();
        // The last deck is used so that the row is found by id and the request body can be
        // compared with a known deck.
        const QString deckID = SampleAccount::deckIDs().last();
        const int row = rowOf(sheet, deckID);
        clickRow(sheet, row);
        // Checked without a wait: the add must already be marked as running when the click
        // returns.
        QVERIFY(sheet.isAdding());
        // While one add runs, all rows report it and are disabled, not only the chosen one.
        for (int other = 0; other < sheet.deckModel()->rowCount(); ++other) {
            QVERIFY(rowData(sheet, other, DeckChoiceListModel::addingRole).toBool());
            QVERIFY(!sheet.deckModel()->flags(sheet.deckModel()->index(other)).testFlag(Qt::ItemIsEnabled));
        }
        clickRow(sheet, row == 0 ? 1 : 0); // a second choice meanwhile does nothing
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isAdding(), kNetworkWait);
        // One request in total, carrying the first row's deck, shows that the second click was
        // ignored and not merely queued.
        QCOMPARE(rig.requestsFor("/api/vocab/add"), 1);
        QCOMPARE(rig.lastBody("/api/vocab/add").value("deckId").toString(), deckID);
        QVERIFY(sheet.isVisible());
        QVERIFY(rowData(sheet, row, DeckChoiceListModel::holdsWordRole).toBool());
        QVERIFY(!sheet.deckModel()->flags(sheet.deckModel()->index(row)).testFlag(Qt::ItemIsEnabled));
        // The other row opens again once the add is over, so the chosen row stays closed because
        // it now holds the word and not because of a leftover adding state.
        QVERIFY(sheet.deckModel()->flags(sheet.deckModel()->index(row == 0 ? 1 : 0)).testFlag(Qt::ItemIsEnabled));
    }

    // The pending draft (here one whose capture fails) goes along only when
    // the pending word is the chooser's word.
    void thePendingDraftGoesOnlyWithItsWord_data()
    {
        QTest::addColumn<bool>("pendingIsThisWord");
        QTest::newRow("pending word is this word") << true;
        QTest::newRow("pending word is another") << false;
    }
    void thePendingDraftGoesOnlyWithItsWord()
    {
        QFETCH(bool, pendingIsThisWord);
        WordViewsRig rig;
        QVERIFY(loadDecks(rig));
        // The counter is shared with the capture lambda, so it stays valid for as long as the
        // draft keeps that lambda.
        auto captures = std::make_shared<int>(0);
        auto draft = MiningContextDraft::make(QStringLiteral("reading"), QStringLiteral("Книга"), QStringLiteral("猫がいる"),
                                              [captures](CancelToken) -> QCoro::Task<MiningCapture> {
                                                  ++*captures;
                                                  throw ModelError(QStringLiteral("Кадр не получен."));
                                                  // Never reached, but it makes the lambda a
                                                  // coroutine. Without it the exception would leave
                                                  // the plain call directly instead of travelling
                                                  // through the task to whoever awaits it.
                                                  co_return MiningCapture{};
                                              });
        // Makes a word pending together with the draft. The chooser below is for cat in both rows,
        // so only the first row has matching words.
        rig.model->selectDeckForVocabulary(pendingIsThisWord ? cat : water, draft);
        AddVocabularyToDeckSheet sheet(
            *rig.model, cat, [] {}, &rig.window);
        sheet.show();
        // Lets the model become idle first, so that what is measured below belongs to the add
        // alone.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        // Calls add directly, so the outcome does not depend on which rows are enabled or where
        // they are drawn.
        sheet.add(cat, rig.model->decks().first());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isAdding(), kNetworkWait);
        // With the matching word the capture runs once and throws, so no add request is sent and
        // the error shows. With the other word the draft stays behind: no capture, one request, no
        // error.
        QCOMPARE(*captures, pendingIsThisWord ? 1 : 0);
        QCOMPARE(rig.requestsFor("/api/vocab/add"), pendingIsThisWord ? 0 : 1);
        QCOMPARE(sheet.errorLabel()->isVisible(), pendingIsThisWord);
        if (pendingIsThisWord) {
            // Plain text keeps characters such as < in a message from being read as markup.
            QCOMPARE(sheet.errorLabel()->textFormat(), Qt::PlainText);
            QCOMPARE(sheet.errorLabel()->text(), *rig.model->miningSaveError());
            // Only the ending is compared, since the model may put words of its own before the
            // capture's message.
            QVERIFY(sheet.errorLabel()->text().endsWith(QStringLiteral("Кадр не получен.")));
        }
    }

    void closingCallsTheHostElseAsksToBeDismissed()
    {
        WordViewsRig rig;
        int closed = 0;
        // With a host callback, cancelling calls it once and must not emit dismissRequested as
        // well, or the host would be told twice.
        AddVocabularyToDeckSheet embedded(
            *rig.model, cat, [&closed] { ++closed; }, &rig.window);
        QSignalSpy embeddedDismissal(&embedded, &AddVocabularyToDeckSheet::dismissRequested);
        embedded.show();
        embedded.cancelButton()->click();
        QCOMPARE(closed, 1);
        QCOMPARE(embeddedDismissal.size(), 0);
        embedded.hide();

        // The second way: no callback is passed, and Escape pressed in the chooser has to reach
        // the surrounding sheet and dismiss it.
        KorvanelSheet* sheet = AddVocabularyToDeckSheet::makeSheet(*rig.model, cat);
        QSignalSpy dismissed(sheet, &KorvanelSheet::dismissed);
        sheet->present(&rig.window);
        QVERIFY(sheet->isPresented());
        QVERIFY(sheet->dismissesOnOutsideClick());
        auto* chooser = qobject_cast<AddVocabularyToDeckSheet*>(sheet->content());
        // The cast gives null if the sheet holds some other content, so it is checked before the
        // chooser is used.
        QVERIFY(chooser);
        chooser->setFocus();
        QTest::keyClick(chooser, Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!sheet->isPresented());
        // Dismissal ends the presentation but leaves the object alive, as the check above relies
        // on. It is deleted here while the rig's model still exists.
        delete sheet;
    }
};

// The tests show real widgets, so they need the full application object and not the GUI-less one.
QTEST_MAIN(AddToDeckSheetTest)
#include "tst_add_to_deck_sheet.moc"
