// Mouse events go through the window system, so each click reaches the
// widget under the pointer, as a user's would.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/KorvanelSheet.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvanel;

namespace {

// Sheet content of a fixed size with one button.
QWidget* content(QSize size, QPushButton** button)
{
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    *button = new QPushButton(QStringLiteral("inside"), widget);
    (*button)->setGeometry(10, 10, 100, 30);
    return widget;
}

// `window` must be an ancestor of `widget`, as mapTo needs. For `under`, a 120x40 button at (20,
// 20), the local centre (59, 19) becomes (79, 39) in the window.
QPoint centreIn(const QWidget* widget, const QWidget* window)
{
    return widget->mapTo(window, widget->rect().center());
}

} // namespace

// QtTest calls init before and cleanup after each test function, and again for each data row, so a
// test starts with a new window without sheets and a click count of zero.
class SheetDismissalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        under = new QPushButton(QStringLiteral("under"), window.get());
        under->setGeometry(20, 20, 120, 40);
        underClicks = std::make_unique<QSignalSpy>(under, &QPushButton::clicked);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Deletes `under` and any sheet still parented to the window, so tests may leave sheets open.
    // `under` dangles until the next init sets it again.
    void cleanup() { window.reset(); }

    void outsideLeftClickDismissesOnceAndIsConsumed()
    {
        QPushButton* inside = nullptr;
        auto* sheet = new KorvanelSheet(content({300, 200}, &inside));
        sheet->setDismissOnOutsideClick(true);
        sheet->present(window.get());
        QSignalSpy dismissed(sheet, &KorvanelSheet::dismissed);
        // As a direct child of the window the sheet shares its coordinate system, so
        // sheet->geometry() can be used as window coordinates in clicks.
        QCOMPARE(sheet->parentWidget(), window.get());
        QCOMPARE(KorvanelSheet::attachedSheet(window.get()), sheet);

        // The point is (79, 39), on `under` and off the sheet. One press and release must close
        // the sheet without also pressing the button, hence one dismissal and no click.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreIn(under, window.get()));
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(underClicks->count(), 0);
        // `sheet` is read after its dismissal, so the test counts on the click hiding and
        // detaching the sheet without deleting it at once.
        QVERIFY(!sheet->isPresented());
        QVERIFY(!sheet->isVisible());
        QVERIFY(!KorvanelSheet::attachedSheet(window.get()));

        // The monitor is gone with the sheet: the window behaves normally.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreIn(under, window.get()));
        QCOMPARE(underClicks->count(), 1);
        QCOMPARE(dismissed.count(), 1);
    }

    void clicksInsideReachTheSheet()
    {
        QPushButton* inside = nullptr;
        auto* sheet = new KorvanelSheet(content({300, 200}, &inside));
        sheet->setDismissOnOutsideClick(true);
        sheet->present(window.get());
        QSignalSpy dismissed(sheet, &KorvanelSheet::dismissed);
        QSignalSpy insideClicks(inside, &QPushButton::clicked);

        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreIn(inside, window.get()));
        // A blank spot: 5 pixels in from the sheet's lower right corner, far from the button in
        // the content's upper left. A click that no control takes must still count as inside.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, sheet->geometry().bottomRight() - QPoint(5, 5));
        QCOMPARE(insideClicks.count(), 1);
        QCOMPARE(dismissed.count(), 0);
        QVERIFY(sheet->isPresented());
    }

    void otherButtonsNeverDismissAndReachNothingBeneath_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("dismissesOnOutsideClick");
        QTest::newRow("right click") << Qt::RightButton << true;
        QTest::newRow("middle click") << Qt::MiddleButton << true;
        QTest::newRow("left click, sheet that stays") << Qt::LeftButton << false;
    }

    void otherButtonsNeverDismissAndReachNothingBeneath()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, dismissesOnOutsideClick);
        QPushButton* inside = nullptr;
        auto* sheet = new KorvanelSheet(content({300, 200}, &inside));
        sheet->setDismissOnOutsideClick(dismissesOnOutsideClick);
        sheet->present(window.get());
        QSignalSpy dismissed(sheet, &KorvanelSheet::dismissed);

        QTest::mouseClick(window.get(), button, {}, centreIn(under, window.get()));
        // Not closing isn't enough: the click count of `under` must stay 0 too, since the sheet
        // blocks the window beneath whatever the button or setting.
        QCOMPARE(dismissed.count(), 0);
        QVERIFY(sheet->isPresented());
        QCOMPARE(underClicks->count(), 0);
    }

    // A click on the lower sheet outside the top one closes the top one only;
    // the lower one closes on a later click outside it.
    void onlyTheTopSheetOfAStackDismisses()
    {
        QPushButton* lowerButton = nullptr;
        QPushButton* topButton = nullptr;
        auto* lower = new KorvanelSheet(content({600, 400}, &lowerButton));
        auto* top = new KorvanelSheet(content({200, 120}, &topButton));
        lower->setDismissOnOutsideClick(true);
        top->setDismissOnOutsideClick(true);
        lower->present(window.get());
        top->present(lower);
        QCOMPARE(top->sheetParent(), lower);
        QCOMPARE(lower->attachedSheet(), top);
        QSignalSpy lowerDismissed(lower, &KorvanelSheet::dismissed);
        QSignalSpy topDismissed(top, &KorvanelSheet::dismissed);
        QSignalSpy lowerClicks(lowerButton, &QPushButton::clicked);

        // Nothing closes the lower sheet while the top one is shown.
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(lower, window.get(), window->mapToGlobal(QPointF(5, 5))));

        const QPoint onLower = centreIn(lowerButton, window.get());
        // Guards the test's own layout: were the lower button's centre under the top sheet, the
        // click would land inside that sheet and the counts below would prove nothing.
        QVERIFY(!top->geometry().contains(onLower));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, onLower);
        QCOMPARE(topDismissed.count(), 1);
        QCOMPARE(lowerDismissed.count(), 0);
        QCOMPARE(lowerClicks.count(), 0);

        // With the top sheet gone the same point is inside the lower one, so the click reaches its
        // button: the first click was used up, this one isn't.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, onLower);
        QCOMPARE(lowerClicks.count(), 1);
        QCOMPARE(lowerDismissed.count(), 0);

        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(lowerDismissed.count(), 1);
        QCOMPARE(underClicks->count(), 0);
    }

    void dismissingASheetClosesTheSheetsOnIt()
    {
        QPushButton* button = nullptr;
        auto* lower = new KorvanelSheet(content({600, 400}, &button));
        auto* top = new KorvanelSheet(content({200, 120}, &button));
        lower->present(window.get());
        top->present(window.get()); // the window shows a sheet already: on top of it
        QCOMPARE(top->sheetParent(), lower);
        QSignalSpy topDismissed(top, &KorvanelSheet::dismissed);
        lower->dismiss();
        QCOMPARE(topDismissed.count(), 1);
        QVERIFY(!top->isPresented());
    }

    void clicksInAnotherWindowOrForAHiddenSheetNeverDismiss()
    {
        QPushButton* inside = nullptr;
        auto* sheet = new KorvanelSheet(content({300, 200}, &inside));
        sheet->setDismissOnOutsideClick(true);
        const QPointF outside = window->mapToGlobal(QPointF(5, 5));
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, window.get(), outside)); // not shown
        sheet->present(window.get());
        // The one case that must be true: it proves the point itself qualifies, so each false
        // around it comes from the one thing changed, be it sheet, window or point.
        QVERIFY(SheetOutsideClickPolicy::shouldDismiss(sheet, window.get(), outside));
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, window.get(), sheet->mapToGlobal(QPointF(1, 1))));
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, nullptr, outside));

        QWidget panel;
        // The panel is placed over the window's upper left, so that `outside` falls within its
        // 100x100 area too. Position alone can't tell the two windows apart; the window passed in
        // has to.
        panel.setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), QSize(100, 100)));
        panel.show();
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, &panel, outside));

        // A window point beyond the window's content is no click into it.
        const QPointF beyond = window->mapToGlobal(QPointF(window->width(), 5));
        // Columns of an 800 pixel wide window run from 0 to 799, so x = width() is the first one
        // past the edge.
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, window.get(), beyond));

        // Hidden directly, not through dismiss(): a sheet that isn't visible must not take clicks
        // even so.
        sheet->hide();
        QVERIFY(!SheetOutsideClickPolicy::shouldDismiss(sheet, window.get(), outside));
    }

    // Tab and Shift+Tab go round the top sheet's controls, in both
    // directions, and never to the controls the sheet covers.
    void tabStaysInTheTopSheet_data()
    {
        QTest::addColumn<bool>("stacked");
        QTest::newRow("one sheet") << false;
        QTest::newRow("sheet on a sheet") << true;
    }

    void tabStaysInTheTopSheet()
    {
        QFETCH(bool, stacked);
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QPushButton* lowerButton = nullptr;
        auto* lower = new KorvanelSheet(content({600, 400}, &lowerButton));
        lower->present(window.get());
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        auto* first = new QPushButton(QStringLiteral("first"));
        auto* hidden = new QPushButton(QStringLiteral("hidden"));
        auto* off = new QPushButton(QStringLiteral("off"));
        auto* last = new QPushButton(QStringLiteral("last"));
        for (QPushButton* button : {first, hidden, off, last})
            layout->addWidget(button);
        // These two stand between `first` and `last`, so Tab has to skip a hidden and a disabled
        // button to get from one to the other.
        hidden->hide();
        off->setEnabled(false);
        auto* top = new KorvanelSheet(body);
        if (stacked)
            top->present(window.get());
        else
            lower->dismiss();
        if (!stacked)
            top->present(window.get());
        QCOMPARE(QApplication::focusWidget(), first);

        // From `first`, four steps between two usable buttons end on `first` again, so the same
        // list serves for the Shift+Tab round.
        const QList<QWidget*> forward{last, first, last, first};
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        top->dismiss();
        // Deleted while the window still lives, so cleanup won't meet it again; in the stacked row
        // `lower` is still open and goes with the window.
        delete top;
    }

private:
    std::unique_ptr<QWidget> window;
    QPushButton* under = nullptr;
    std::unique_ptr<QSignalSpy> underClicks;
};

QTEST_MAIN(SheetDismissalTest)
#include "tst_sheet_dismissal.moc"
