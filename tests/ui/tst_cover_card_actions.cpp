/*
 * Drives CoverCardActions through its callbacks, edit menu and buttons, and checks which callbacks
 * run. Tests of the menu's content take it straight from makeEditMenu() and own it; tests of
 * behaviour show a window, open the menu and reach it through openMenu() until closing destroys
 * it. This macro has to stand before the QTest header: it sends simulated clicks through the
 * window system's event path, so mouseClick needs a widget in a shown window.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/CoverCardActions.h"
#include "ui/KorvanelAccentButton.h"

#include <QApplication>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvanel;

namespace {

// Reads the style option a menu item is drawn with.
class ProbeMenu : public CoverCardMenu {
public:
    // initStyleOption is protected, so the probe derives from the menu to reach it; the colour is
    // read without painting.
    QColor textColor(const QAction* action) const
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option.palette.color(QPalette::Text);
    }
};

// Separators become a dash, so one list comparison covers the texts, their order and the grouping.
QStringList itemTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace

class CoverCardActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuItemsFollowTheGivenActions_data();
    void menuItemsFollowTheGivenActions();
    void removeCoverIsRed();
    void editButtonPopsTheMenuBelowItsLeftEdge();
    void chosenItemRunsItsActionEvenWhenTheRowIsGone();
    void editButtonOutsideAShownWindowDoesNothing();
    void disabledDeleteRunsNothing();
};

void CoverCardActionsTest::menuItemsFollowTheGivenActions_data()
{
    QTest::addColumn<bool>("editDetails");
    QTest::addColumn<bool>("removeCover");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("neither") << false << false << QStringList{QStringLiteral("Выбрать обложку")};
    QTest::newRow("both") << true << true
                          << QStringList{QStringLiteral("Имя и описание"), QStringLiteral("—"), QStringLiteral("Выбрать обложку"),
                                         QStringLiteral("Удалить обложку")};
    // The separator comes with the details entry alone: this row has it without a remove entry,
    // and the next row has a remove entry without it.
    QTest::newRow("details only") << true << false
                                  << QStringList{QStringLiteral("Имя и описание"), QStringLiteral("—"),
                                                 QStringLiteral("Выбрать обложку")};
    QTest::newRow("remove only") << false << true
                                 << QStringList{QStringLiteral("Выбрать обложку"), QStringLiteral("Удалить обложку")};
}

void CoverCardActionsTest::menuItemsFollowTheGivenActions()
{
    QFETCH(bool, editDetails);
    QFETCH(bool, removeCover);
    QFETCH(QStringList, items);
    CoverCardActions row;
    row.setOnChooseCover([] {});
    // An action is left out by never calling its setter, not by passing an empty function.
    if (editDetails)
        row.setOnEditDetails([] {});
    if (removeCover)
        row.setOnRemoveCover([] {});
    // The caller owns the built menu. Being declared after the row, it is destroyed before it.
    std::unique_ptr<QMenu> menu(row.makeEditMenu());
    QCOMPARE(itemTexts(*menu), items);
}

void CoverCardActionsTest::removeCoverIsRed()
{
    ProbeMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("Выбрать обложку"));
    QAction* red = menu.addAction(QStringLiteral("Удалить обложку"));
    CoverCardMenu::markDestructive(red);
    QCOMPARE(menu.textColor(red), QColor(255, 59, 48));
    // The plain entry must differ, or a menu painted red throughout would pass.
    QVERIFY(menu.textColor(plain) != QColor(255, 59, 48));

    CoverCardActions row;
    row.setOnRemoveCover([] {});
    // The first half marks an entry by hand; this half checks that the row's own menu marks its
    // last entry and not its first.
    std::unique_ptr<QMenu> built(row.makeEditMenu());
    QVERIFY(CoverCardMenu::isDestructive(built->actions().constLast()));
    QVERIFY(!CoverCardMenu::isDestructive(built->actions().constFirst()));
}

void CoverCardActionsTest::editButtonPopsTheMenuBelowItsLeftEdge()
{
    QWidget window;
    auto* row = new CoverCardActions;
    (new QVBoxLayout(&window))->addWidget(row);
    int chosen = 0;
    row->setOnChooseCover([&] { ++chosen; });
    window.resize(300, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    // The menu has to open without blocking: a nested exec() loop would keep the click from
    // returning to this check.
    QTRY_VERIFY(row->openMenu() && row->openMenu()->isVisible());
    QMenu* menu = row->openMenu();
    // bottomLeft() of an integer rectangle is its last pixel row: for a button 30 high, y is 29,
    // so the menu's top overlaps the button by one pixel.
    const QPoint anchor = row->editButton()->mapToGlobal(row->editButton()->rect().bottomLeft());
    QCOMPARE(menu->geometry().topLeft(), anchor);
    QCOMPARE(itemTexts(*menu), QStringList{QStringLiteral("Выбрать обложку")});

    // Closing without a choice runs nothing, and the menu goes.
    QPointer<QMenu> closed(menu);
    menu->close();
    // The menu is destroyed through the event loop after closing, so the guarded pointer is polled
    // and `menu` must not be used from here on.
    QTRY_VERIFY(closed.isNull());
    QCOMPARE(chosen, 0);
}

void CoverCardActionsTest::chosenItemRunsItsActionEvenWhenTheRowIsGone()
{
    QWidget window;
    auto* row = new CoverCardActions;
    (new QVBoxLayout(&window))->addWidget(row);
    int removed = 0;
    // The host drops the row from inside the action, as a redraw would.
    row->setOnRemoveCover([&] {
        ++removed;
        delete row;
        // This assignment still reads the lambda's captures after the row is deleted, so the
        // caller has to keep the callback alive outside the row while it runs.
        row = nullptr;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    row->showEditMenu();
    QTRY_VERIFY(row->openMenu() && row->openMenu()->isVisible());
    // The menu is used again after the row is deleted, so it must not die with the row.
    QPointer<QMenu> menu(row->openMenu());
    // trigger() runs the action at once but does not close the popup, hence the close() below.
    menu->actions().constLast()->trigger();
    QCOMPARE(removed, 1);
    QVERIFY(!row);
    menu->close();
    QTRY_VERIFY(menu.isNull());
}

void CoverCardActionsTest::editButtonOutsideAShownWindowDoesNothing()
{
    CoverCardActions row;
    row.setOnChooseCover([] {});
    row.showEditMenu();
    QVERIFY(!row.openMenu());
    // click() calls the button directly; a simulated mouse click would need a window.
    row.editButton()->click();
    QVERIFY(!row.openMenu());
}

void CoverCardActionsTest::disabledDeleteRunsNothing()
{
    QWidget window;
    auto* row = new CoverCardActions;
    (new QVBoxLayout(&window))->addWidget(row);
    int deletes = 0;
    row->setOnDelete([&] { ++deletes; });
    row->setOnChooseCover([] {});
    row->setDeleteHelp(InterfaceText::key(QStringLiteral("Колоду по умолчанию нельзя удалить.")));
    row->setDeleteDisabled(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(deletes, 0);
    QCOMPARE(row->deleteButton()->toolTip(), QStringLiteral("Колоду по умолчанию нельзя удалить."));
    QCOMPARE(row->deleteButton()->accessibleName(), QStringLiteral("Удалить"));
    QCOMPARE(row->editButton()->accessibleName(), QStringLiteral("Редактировать"));
    // The edit button stays usable.
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    QTRY_VERIFY(row->openMenu() && row->openMenu()->isVisible());
    // An open popup takes the mouse, so it is closed before the next click on the row.
    row->openMenu()->close();

    row->setDeleteDisabled(false);
    // The same click now counts, which shows that the zero above came from the disabled state and
    // not from a missed button or an unset callback.
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(deletes, 1);
}

QTEST_MAIN(CoverCardActionsTest)
#include "tst_cover_card_actions.moc"
