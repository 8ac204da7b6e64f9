// The actions row of a deck card tile: at every tile width the grid can
// give, the pronunciation button keeps room for its symbol and the row's
// parts neither overlap nor leave the tile's inner margin.

#include "deckviews/DeckCardGrid.h"
#include "presentation/FrequencyChart.h"
#include "ui/KorvanelEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace korvanel;

namespace {

// A rank gives the tile its frequency badge, which takes the right end of the actions row; without
// a rank that room goes to the pronunciation button. Both layouts have to be tested, hence the
// flag.
DeckCard sampleCard(bool ranked)
{
    DeckCard card;
    card.cardId = QStringLiteral("card-1");
    card.front = QStringLiteral("食べ物");
    card.reading = QStringLiteral("たべもの");
    card.back = QStringLiteral("еда");
    if (ranked)
        card.jitenRank = 812;
    return card;
}

// The pixels of `rect` in `image` whose colour is (nearly) `color`.
int pixelsLike(const QImage& image, const QRect& rect, const QColor& color)
{
    // QRect's right() and bottom() are the last pixels inside the rectangle, so both loops include
    // them.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by up to 23 of 255, which leaves room for smoothed edges: a
            // channel of 232 still passes for 255, one of 231 does not.
            if (std::abs(pixel.red() - color.red()) < 24 && std::abs(pixel.green() - color.green()) < 24
                && std::abs(pixel.blue() - color.blue()) < 24)
                ++count;
        }
    return count;
}

} // namespace

// The first test works on static geometry functions alone. The other two show a real view and look
// at its pixels, and the last also needs an active window, so they depend on a platform that can
// provide one.
class TestDeckCardTile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theActionsRowFitsEveryTileWidth_data()
    {
        QTest::addColumn<int>("tileWidth");
        QTest::addColumn<bool>("ranked");
        // The narrowest tile, those where the full gaps do not fit yet, and wide ones.
        for (const int width : {DeckCardTileDelegate::minimumTileWidth, 201, 212, 221, 224, 300, 640}) {
            // Each width is tried with and without a badge, since the same width leaves the
            // pronunciation button a different share of the row.
            QTest::addRow("%d-badge", width) << width << true;
            QTest::addRow("%d-plain", width) << width << false;
        }
    }

    void theActionsRowFitsEveryTileWidth()
    {
        QFETCH(int, tileWidth);
        QFETCH(bool, ranked);
        const DeckCard card = sampleCard(ranked);
        // A grid cell is the tile plus its spacing. tileRect() takes the spacing off again, and
        // the check below makes sure the row really tests the width it names.
        const QRect cell(0, 0, tileWidth + DeckCardTileDelegate::spacing,
                         DeckCardTileDelegate::tileHeight + DeckCardTileDelegate::spacing);
        const QRect tile = DeckCardTileDelegate::tileRect(cell);
        QCOMPARE(tile.width(), tileWidth);
        // The tile less its inset on all four sides: the row has to start and end on the edges of
        // this rectangle.
        const QRect content = tile.adjusted(DeckCardTileDelegate::inset, DeckCardTileDelegate::inset,
                                            -DeckCardTileDelegate::inset, -DeckCardTileDelegate::inset);
        const QRect menu = DeckCardTileDelegate::menuRect(cell);
        const QRect remove = DeckCardTileDelegate::removeRect(cell);
        // The button's rectangle depends on the card, because the badge decides where it must
        // stop; the menu and remove buttons need just the cell.
        const QRect pronounce = DeckCardTileDelegate::pronounceRect(cell, card);
        // Menu and remove keep fixed sizes at every width. The pronunciation button takes what is
        // left, and 40 is the least it may shrink to.
        QCOMPARE(menu.size(), QSize(24, 44));
        QCOMPARE(remove.size(), QSize(44, 44));
        QCOMPARE(pronounce.height(), 44);
        QVERIFY2(pronounce.width() >= 40, qPrintable(QString::number(pronounce.width())));
        QCOMPARE(menu.left(), content.left());
        QVERIFY(remove.left() > menu.right());
        QVERIFY(pronounce.left() > remove.right());
        // right() is the last pixel inside, so the free pixels between two parts are left - right
        // - 1. A menu 24 wide at x = 0 ends at 23; with remove starting at 36 the gap is 12.
        const int gap = remove.left() - menu.right() - 1;
        // On narrow tiles the gaps shrink from 12 down to 4 at most, and all gaps in the row stay
        // equal, so no part moves closer to one neighbour than to the other.
        QVERIFY(gap >= 4 && gap <= 12);
        QCOMPARE(pronounce.left() - remove.right() - 1, gap);
        if (ranked) {
            const QRect badge = DeckCardTileDelegate::badgeRect(cell);
            // The row is aligned by the badge's bars, not by its whole rectangle: the bars end on
            // the content edge, while the badge as a whole just has to stay inside the tile.
            const QRect bars(badge.topLeft(), QSize(FrequencyChart::barsWidth, badge.height()));
            QCOMPARE(badge.left() - pronounce.right() - 1, gap);
            QCOMPARE(bars.right(), content.right());
            QVERIFY(tile.contains(badge));
            // Centres are whole pixels, so parts of odd and even height can differ by one and
            // still be level.
            QVERIFY(std::abs(badge.center().y() - menu.center().y()) <= 1);
        } else {
            QCOMPARE(pronounce.right(), content.right());
        }
        // Where the full gaps fit, the row has them.
        if (tileWidth >= 224)
            QCOMPARE(gap, 12);
        // Each part answers its own clicks.
        QCOMPARE(DeckCardTileDelegate::zoneAt(cell, pronounce.center(), card), DeckCardTileDelegate::Zone::pronounce);
        QCOMPARE(DeckCardTileDelegate::zoneAt(cell, remove.center(), card), DeckCardTileDelegate::Zone::remove);
        QCOMPARE(DeckCardTileDelegate::zoneAt(cell, menu.center(), card), DeckCardTileDelegate::Zone::menu);
    }

    // On the narrowest tile with a badge, the painted button holds its whole
    // symbol: white pixels inside, a border of the button's colour around.
    void theNarrowestTilePaintsAWholePronunciationButton()
    {
        // Delegate and view are built on the same state object, which therefore comes first.
        // Locals go in reverse order, so the view is gone before its model, delegate and state;
        // setModel() and setItemDelegate() do not take ownership.
        DeckCardTileState state;
        DeckCardTileDelegate delegate(state);
        DeckCardListModel model;
        model.setCards({sampleCard(true)});
        DeckCardGridView view(state);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        // A frame would take width from the viewport, which is sized below for exactly one cell of
        // the narrowest kind.
        view.setFrameShape(QFrame::NoFrame);
        const int cellWidth = DeckCardTileDelegate::minimumTileWidth + DeckCardTileDelegate::spacing;
        view.resize(cellWidth, DeckCardTileDelegate::tileHeight + DeckCardTileDelegate::spacing + 20);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Guards the set-up: if the grid stretched the tile, the pixel checks below would pass on
        // an easier width.
        QCOMPARE(DeckCardTileDelegate::tileRect(view.visualRect(model.index(0, 0))).width(),
                 DeckCardTileDelegate::minimumTileWidth);

        const QImage image = view.viewport()->grab().toImage();
        // visualRect() is in viewport coordinates, and the image is a grab of the viewport, so the
        // rectangles can be used on it directly.
        const QRect cell = view.visualRect(model.index(0, 0));
        const QRect pronounce = DeckCardTileDelegate::pronounceRect(cell, sampleCard(true));
        const QColor accent = KorvanelEnvironment::of(&view).korvanelAccent;
        QVERIFY(pixelsLike(image, pronounce.adjusted(2, 2, -2, -2), Qt::white) > 30);
        // The symbol stays clear of the button's sides.
        const QRect left(pronounce.left() + 1, pronounce.top() + 12, 4, pronounce.height() - 24);
        // The strip covers right - 4 to right - 1, the mirror of left + 1 to left + 4, leaving out
        // the outermost column. Skipping 12 rows at the top and bottom keeps the rounded corners
        // out: with a height of 44, each strip is 4 by 20 pixels.
        const QRect right(pronounce.right() - 4, pronounce.top() + 12, 4, pronounce.height() - 24);
        QCOMPARE(pixelsLike(image, left, Qt::white), 0);
        QCOMPARE(pixelsLike(image, right, Qt::white), 0);
        // The strip must be filled completely with the button's colour, so neither the symbol nor
        // a gap in the background can touch it.
        QCOMPARE(pixelsLike(image, left, accent), left.width() * left.height());
        QCOMPARE(pixelsLike(image, right, accent), right.width() * right.height());
    }

    // Tab gives the grid its focus: the current tile wears the ring, the
    // arrows move it, Return and Space open its card, the menu key its menu.
    // A click leaves the focus where it was.
    void theKeyboardReachesTheTiles()
    {
        QWidget window;
        // Created before the view under the same parent, the button comes before it in the tab
        // order, so one Tab leads from the button to the grid.
        auto* before = new QPushButton(QStringLiteral("before"), &window);
        DeckCardTileState state;
        DeckCardTileDelegate delegate(state);
        DeckCardListModel model;
        DeckCard second = sampleCard(false);
        second.cardId = QStringLiteral("card-2");
        model.setCards({sampleCard(true), second});
        auto* view = new DeckCardGridView(state, &window);
        view->setModel(&model);
        view->setItemDelegate(&delegate);
        const int cellWidth = DeckCardTileDelegate::minimumTileWidth + DeckCardTileDelegate::spacing;
        // The view is one column wide and two rows high, so Up and Down move between the two tiles
        // and both are on screen for the ring checks.
        view->setGeometry(0, 40, cellWidth + 40, 2 * (DeckCardTileDelegate::tileHeight + DeckCardTileDelegate::spacing) + 20);
        window.resize(view->width(), view->geometry().bottom() + 1);
        window.show();
        QApplication::setActiveWindow(&window);
        // Key focus needs an active window, and activation arrives through the event loop, so the
        // test waits for it before sending a key.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy opened(view, &DeckCardGridView::cardClicked);
        QSignalSpy menus(view, &DeckCardGridView::menuClicked);
        const QColor accent = KorvanelEnvironment::of(view).korvanelAccent;
        // Paints the viewport anew and looks at a strip 2 wide and 40 high in the middle of the
        // tile's left edge. The ring counts as drawn only when all 80 pixels have its colour.
        const auto ringAt = [&](int row) {
            const QImage image = view->viewport()->grab().toImage();
            const QRect tile = DeckCardTileDelegate::tileRect(view->visualRect(model.index(row, 0)));
            const QRect leftEdge(tile.left(), tile.center().y() - 20, 2, 40);
            return pixelsLike(image, leftEdge, accent) == leftEdge.width() * leftEdge.height();
        };

        // The click lands 60 pixels above the tile's centre, away from the actions row, so it
        // opens the card instead of pressing a button.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          DeckCardTileDelegate::tileRect(view->visualRect(model.index(1, 0))).center() - QPoint(0, 60));
        QCOMPARE(opened.count(), 1);
        QVERIFY(!view->hasFocus());
        QVERIFY(!ringAt(0) && !ringAt(1));

        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QVERIFY(view->currentIndex().isValid());
        // The test does not fix which tile becomes current on Tab. With two rows, 1 - first is the
        // other one, so the checks below hold either way.
        const int first = view->currentIndex().row();
        QVERIFY(ringAt(first));
        QVERIFY(!ringAt(1 - first));
        QTest::keyClick(view, first == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(view->currentIndex().row(), 1 - first);
        QVERIFY(ringAt(1 - first) && !ringAt(first));

        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        // One click and three keys: Return, Space and Enter on the keypad.
        QCOMPARE(opened.count(), 4);
        // Entry 0 is the mouse click from the start, so the keys' entries begin at 1.
        for (int i = 1; i < 4; ++i)
            QCOMPARE(opened.at(i).at(0).toInt(), 1 - first);
        QTest::keyClick(view, Qt::Key_Menu);
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menus.count(), 2);
        QCOMPARE(menus.at(0).at(0).toInt(), 1 - first);
    }
};

QTEST_MAIN(TestDeckCardTile)
#include "tst_deck_card_tile.moc"
