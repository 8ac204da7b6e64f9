// The manga screen with the real library, model and recogniser: opening at
// the saved page, the newest open winning, archives without pages, page
// moves with their debounced save, bookmarks, reading settings and the
// zoom input, leaving and returning, the continuous column, and word
// mining from recognised pages and bubbles up to the word saved with the
// whole page as its picture.

#include "library/LocalMediaError.h"
#include "library/LocalMediaLibraryView.h"
#include "manga/MangaPageCanvas.h"
#include "manga/MangaPageView.h"
#include "manga/MangaZoomInput.h"
#include "presentation/LookupResultCard.h"
#include "support/MultipartForm.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsSearchField.h"

#include "MangaScreenRig.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

using namespace korvanel;
using namespace korvanel::testing;

// addColumn, newRow and QFETCH carry the mode through a QVariant, which needs this registration.
// The macro has to stand at global scope and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(korvanel::MangaReadingMode)

namespace {

// Delivers one wheel event straight to the target before returning, so the caller can check its
// effect on the next line. A null pixelDelta plays a notched mouse wheel, and a set one plays a
// touchpad's precise scrolling. No hit testing takes place: the target must be the very widget
// whose handling is wanted.
void sendWheel(QWidget* target, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The local and the global position have to name the same point, so the second is mapped from
    // the first.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

} // namespace

// Each test makes its own rig, so a manifest, a saved page or a count of requests from one test
// can't reach the next. Checks that use a plain QCOMPARE right after an action rely on the effect
// being immediate; those that use QTRY let the event loop run until a load, a timer or an answer
// arrives.
class MangaScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the page stored in the item and the page the reader must start at, both
    // counted from 0. A start comes from two steps: the saved page is limited to the last real
    // page, then in spread mode moved back to the first page of its spread.
    void opensAtTheSavedPage_data()
    {
        QTest::addColumn<MangaReadingMode>("mode");
        QTest::addColumn<bool>("coverAlone");
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<qint64>("start");
        // The columns are qint64, and a test row checks the type of each value streamed into it,
        // so a bare 12 would be refused as an int.
        QTest::newRow("single, 12 of 8") << MangaReadingMode::single << true << qint64(12) << qint64(7);
        QTest::newRow("continuous, 12 of 8") << MangaReadingMode::continuous << true << qint64(12) << qint64(7);
        // With the cover alone the spreads are 0, 1–2, 3–4, 5–6 and 7, so 12 is limited to 7,
        // which begins its own spread.
        QTest::newRow("spread with cover, 12 of 8") << MangaReadingMode::spread << true << qint64(12) << qint64(7);
        // Without the cover rule the pairs are 0–1, 2–3, 4–5 and 6–7: 12 is limited to 7 and then
        // moved back to 6.
        QTest::newRow("spread, 12 of 8") << MangaReadingMode::spread << false << qint64(12) << qint64(6);
        // Page 4 is the second half of the spread 3–4 here, while in the next row it begins the
        // spread 4–5 and stays.
        QTest::newRow("spread with cover, 4") << MangaReadingMode::spread << true << qint64(4) << qint64(3);
        QTest::newRow("spread, 4") << MangaReadingMode::spread << false << qint64(4) << qint64(4);
        QTest::newRow("spread, 0") << MangaReadingMode::spread << true << qint64(0) << qint64(0);
    }
    void opensAtTheSavedPage()
    {
        QFETCH(MangaReadingMode, mode);
        QFETCH(bool, coverAlone);
        QFETCH(qint64, saved);
        QFETCH(qint64, start);
        MangaScreenRig rig;
        std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("Сказка.cbz"), 8, QSize(120, 180));
        QVERIFY(item);
        // The item's pages were counted when it came in; an old item could
        // say more.
        rig.library->update(item->id, true, [&](LocalMediaItem& changed) {
            // With a count of 20 a saved 12 lies inside the stored range, so it takes the opening,
            // which finds 8 pages, to show that it is too high.
            changed.pageCount = 20;
            changed.pageIndex = saved;
            changed.mangaMode = mode;
            changed.mangaCoverAlone = coverAlone;
        });
        // The import returned a copy, which still has the old mode and page; the reader must be
        // given the updated item.
        item = rig.library->item(item->id);
        MangaModuleView& screen = rig.makeScreen();
        QCOMPARE(screen.pages()->currentWidget(), screen.libraryView());
        QVERIFY(rig.open(*item));
        QCOMPARE(screen.pages()->currentWidget(), screen.readerPage());
        // The reader's page and the stored page may differ: for a saved 4 in a spread with cover
        // the reader stands at 3 while the library keeps 4.
        QCOMPARE(rig.state->pageIndex(), start);
        QCOMPARE(rig.state->pagePaths().size(), 8);
        QCOMPARE(rig.state->pagePaths().first(), QStringLiteral("pages/p1.png"));
        QCOMPARE(screen.continuousPosition(), std::optional<qint64>(start));
        // The stored page gets the library's clamp, never the alignment.
        QCOMPARE(rig.library->item(item->id)->pageIndex, std::min<qint64>(saved, 7));
        // Opening corrects the stored count on disk, from the 20 set above to the 8 pages found in
        // the archive.
        QCOMPARE(rig.storedItem(item->id).value(QStringLiteral("pageCount")).toInt(), 8);
        QVERIFY(rig.library->item(item->id)->lastOpenedAt);
        // The label counts from 1, so start 7 reads "8 / 8". Its source text is compared, which
        // doesn't depend on the interface language.
        QCOMPARE(screen.pageLabel()->interfaceText().source, QStringLiteral("%1 / 8").arg(start + 1));
    }

    // Two opens are started with no wait between them, so the first is still pending when the
    // second begins. Whatever the first brings must then be dropped: its pages, its error and its
    // return to the grid.
    void theNewestOpenWins()
    {
        MangaScreenRig rig;
        // Both imports must come before the removal below, which deletes the library's file but
        // leaves the item in its list.
        const std::optional<LocalMediaItem> first = rig.importManga(QStringLiteral("first.cbz"), 3, QSize(80, 120));
        const std::optional<LocalMediaItem> second = rig.importManga(QStringLiteral("second.cbz"), 5, QSize(80, 120));
        QVERIFY(first && second);
        // The first archive can no longer be read: its failure comes too late to show.
        QVERIFY(QFile::remove(rig.library->mediaPath(*first)));
        MangaModuleView& screen = rig.makeScreen();
        screen.openManga(*first);
        // The progress page must show as soon as openManga returns, before the event loop has run.
        QCOMPARE(screen.pages()->currentWidget(), screen.progressPage());
        QVERIFY(rig.open(*second));
        // The second reader may be ready before the first open has failed. This pause gives the
        // late failure time to arrive; without it the checks below could pass too early.
        QTest::qWait(300);
        QCOMPARE(rig.state->itemID(), std::optional<QUuid>(second->id));
        QCOMPARE(rig.state->pagePaths().size(), 5);
        QVERIFY(!rig.library->errorMessage());
        QVERIFY(!rig.state->showsLibrary());
    }

    // The item comes in with one real page, and its file is then overwritten in place. The library
    // thus knows an item whose archive has nothing to read, a state reached here without asking
    // the import to accept an empty archive.
    void anArchiveWithoutPagesGoesBackToTheGrid()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("empty.cbz"), 1, QSize(80, 120));
        QVERIFY(item);
        // Both pictures are real PNGs, so it is their folders, not their content, that must keep
        // them from counting as pages.
        QVERIFY(test::ZipBuilder()
                    .file(QStringLiteral("__MACOSX/p1.png"), test::encodedAs(test::horizontalText({QStringLiteral("猫")}), "png"))
                    .file(QStringLiteral(".hidden/p2.png"), test::encodedAs(test::horizontalText({QStringLiteral("犬")}), "png"))
                    .file(QStringLiteral("readme.txt"), "no pages here")
                    .write(rig.library->mediaPath(*item)));
        MangaModuleView& screen = rig.makeScreen();
        screen.openManga(*item);
        // Both conditions are awaited together, so the checks below don't run while the load is
        // still going on.
        QTRY_VERIFY(rig.state->showsLibrary() && !rig.state->isLoading());
        QCOMPARE(rig.library->errorMessage(), std::optional<QString>(LocalMediaError::text(LocalMediaError::Case::noPages)));
        QCOMPARE(screen.pages()->currentWidget(), screen.libraryView());
    }

    // Follows one page number through three places: the reader state and the library's item, which
    // change at once, and the manifest on disk, which changes after a delay.
    void turnsPagesAndSavesOnceAfterTheLastChange()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("ten.cbz"), 10, QSize(80, 120));
        QVERIFY(item);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        QVERIFY(!screen.previousButton()->isEnabled());
        // The arrow keys are the buttons' shortcuts.
        QCOMPARE(screen.previousButton()->shortcut(), QKeySequence(Qt::Key_Left));
        QCOMPARE(screen.nextButton()->shortcut(), QKeySequence(Qt::Key_Right));
        screen.nextButton()->click();
        QCOMPARE(rig.state->pageIndex(), qint64(1));
        screen.nextButton()->click();
        QCOMPARE(rig.state->pageIndex(), qint64(2));
        screen.previousButton()->click();
        QCOMPARE(rig.state->pageIndex(), qint64(1));
        // The slider across many pages: every step changes the page in
        // memory; the manifest follows once, after the last step.
        for (int value = 2; value <= 9; ++value)
            screen.pageSlider()->setValue(value);
        QCOMPARE(rig.state->pageIndex(), qint64(9));
        QCOMPARE(rig.library->item(item->id)->pageIndex, qint64(9));
        // The file still has 0 because the event loop hasn't run since the first click, so the
        // delayed save had no chance to fire. A wait added anywhere above would break this check.
        QCOMPARE(rig.storedItem(item->id).value(QStringLiteral("pageIndex")).toInt(), 0);
        QVERIFY(screen.isPositionSavePending());
        // QTRY_COMPARE runs the event loop, by default for up to five seconds, and the save must
        // happen within that time.
        QTRY_COMPARE(rig.storedItem(item->id).value(QStringLiteral("pageIndex")).toInt(), 9);
        QVERIFY(!screen.nextButton()->isEnabled());
        // Index 9 is the last of ten pages. A click on a disabled button does nothing, so the page
        // must stay.
        screen.nextButton()->click();
        QCOMPARE(rig.state->pageIndex(), qint64(9));
        // Setting the current page again starts no save.
        screen.setPage(9, *rig.library->item(item->id), true);
        QVERIFY(!screen.isPositionSavePending());
    }

    // The library keeps bookmarks in the order they were added, while the menu lists them by page.
    // The pages are therefore marked out of order, as 12, 3, 7.
    void bookmarksPages()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("marks.cbz"), 14, QSize(80, 120));
        QVERIFY(item);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        // The signal is sent by hand to fill the menu without opening it on screen. It has to be
        // sent again after bookmarks change, as is done below.
        Q_EMIT screen.bookmarksMenu()->aboutToShow();
        // The single entry is the notice that there are no bookmarks, in Russian because the rig
        // sets that language.
        QCOMPARE(screen.bookmarksMenu()->actions().size(), 1);
        QCOMPARE(screen.bookmarksMenu()->actions().first()->text(), QStringLiteral("Закладок пока нет"));
        for (const qint64 page : {12, 3, 7}) {
            screen.setPage(page, *rig.library->item(item->id), true);
            screen.bookmarkToggle()->click();
        }
        // Unlike the page number, bookmarks are expected in the manifest right after the click, so
        // no wait is used.
        QCOMPARE(rig.storedItem(item->id).value(QStringLiteral("bookmarks")).toArray().size(), 3);
        Q_EMIT screen.bookmarksMenu()->aboutToShow();
        QStringList titles;
        for (QAction* action : screen.bookmarksMenu()->actions())
            titles.append(action->text());
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("Страница 4"), QStringLiteral("Страница 8"), QStringLiteral("Страница 13")}));
        // The first title, page 4, stands for index 3: titles count from 1, stored bookmarks from
        // 0.
        screen.bookmarksMenu()->actions().first()->trigger();
        QCOMPARE(rig.state->pageIndex(), qint64(3));
        screen.bookmarkToggle()->click();
        // The toggle on a marked page removes its mark, and the other two keep the order in which
        // they were added.
        QCOMPARE(rig.library->item(item->id)->bookmarks, (QList<qint64>{12, 7}));
    }

    void readingSettingsAndZoom()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("modes.cbz"), 6, QSize(80, 120));
        QVERIFY(item);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        screen.setPage(4, *item, true);
        // Spread mode re-aligns the page to its spread's start.
        screen.modePicker()->setCurrentIndex(1);
        // Setting the index from code doesn't emit activated, which Qt keeps for a user's choice,
        // so the test sends it itself.
        Q_EMIT screen.modePicker()->activated(1);
        QCOMPARE(rig.library->item(item->id)->mangaMode, MangaReadingMode::spread);
        QCOMPARE(rig.storedItem(item->id).value(QStringLiteral("mangaMode")).toString(), QStringLiteral("spread"));
        QCOMPARE(rig.state->pageIndex(), qint64(3));
        // Read right to left, the later page of the spread comes first in the list; with the
        // direction turned below, the same two pages swap.
        QCOMPARE(screen.canvas()->displayedPages(), (QList<qint64>{4, 3}));
        // Fit and direction leave the page alone; the cover rule re-aligns it.
        screen.setFitWidth(true);
        screen.setRightToLeft(false);
        QCOMPARE(rig.state->pageIndex(), qint64(3));
        QCOMPARE(screen.canvas()->displayedPages(), (QList<qint64>{3, 4}));
        screen.setCoverAlone(false);
        // Without the cover rule the pairs are 0–1, 2–3 and 4–5, so page 3 is now a second half
        // and moves back to 2.
        QCOMPARE(rig.state->pageIndex(), qint64(2));
        QCOMPARE(screen.canvas()->displayedPages(), (QList<qint64>{2, 3}));
        // The zoom menu stays within 0.5 … 3.
        QAction* zoomIn = screen.settingsMenu()->actions().at(4);
        // The zoom entries are found by position, 4 to 6, so an entry put in before them would
        // shift these indexes.
        QAction* zoomOut = screen.settingsMenu()->actions().at(5);
        QCOMPARE(zoomIn->text(), QStringLiteral("Увеличить"));
        // From 2.9 one step would pass the upper limit, so the result must be exactly 3; below,
        // 0.6 does the same for the lower limit of 0.5.
        screen.setZoom(2.9);
        zoomIn->trigger();
        QCOMPARE(screen.zoom(), 3.0);
        zoomIn->trigger();
        QCOMPARE(screen.zoom(), 3.0);
        screen.setZoom(0.6);
        zoomOut->trigger();
        QCOMPARE(screen.zoom(), 0.5);
        screen.settingsMenu()->actions().at(6)->trigger();
        QCOMPARE(screen.zoom(), 1.0);
        // The mining button's value follows the switch.
        QCOMPARE(screen.miningButton()->accessibleDescription(), QStringLiteral("Выключено"));
        screen.miningButton()->click();
        QVERIFY(rig.state->miningEnabled());
        QCOMPARE(screen.miningButton()->accessibleDescription(), QStringLiteral("Включено"));
        QVERIFY(screen.splitter());
        // isVisible is true only when the parents are shown too, which holds because the rig shows
        // its window before the screen is made.
        QVERIFY(screen.miningPanel()->isVisible());
    }

    void wheelAndPinchZoomOnlyOverThePages()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("zoom.cbz"), 2, QSize(80, 120));
        QVERIFY(item);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        // A scroll area receives its wheel input on the viewport, so the events go there and not
        // to the canvas.
        QWidget* viewport = screen.canvas()->scrollArea()->viewport();
        // One notch of a mouse wheel zooms and does not scroll.
        sendWheel(viewport, QPoint(), QPoint(0, 120));
        // One notch is an angle of 120 and multiplies the zoom by e^0.08, about 1.083. The result
        // comes from floating-point arithmetic, so it is compared within a small tolerance.
        QVERIFY(std::abs(screen.zoom() - std::exp(0.08)) < 1e-9);
        // Precise scrolling scrolls; with Ctrl it zooms by e^(0.01·dy).
        screen.setZoom(1);
        sendWheel(viewport, QPoint(0, 30), QPoint(0, 30));
        QCOMPARE(screen.zoom(), 1.0);
        sendWheel(viewport, QPoint(0, 30), QPoint(0, 30), Qt::ControlModifier);
        // The pixel delta of 30 times 0.01 is 0.3, so the zoom goes from 1 to e^0.3, about 1.35.
        QVERIFY(std::abs(screen.zoom() - std::exp(0.3)) < 1e-9);
        // A pinch of −2 gives the factor 0.01.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                                  QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), -2, QPointF(), 0);
        QCoreApplication::sendEvent(viewport, &pinch);
        // The zoom was about 1.35, and times 0.01 that is about 0.0135, which the lower limit
        // raises to 0.5.
        QCOMPARE(screen.zoom(), 0.5);
        // Over the toolbar nothing zooms.
        screen.setZoom(1);
        // The event goes to the picker's parent because a combo box may use a wheel turn to change
        // its own choice.
        sendWheel(screen.modePicker()->parentWidget(), QPoint(), QPoint(0, 120));
        QCOMPARE(screen.zoom(), 1.0);
    }

    // Shows what outlives a screen. The page and the mining switch are in the rig's reader state
    // and survive, while the zoom belongs to the screen and starts again at 1.
    void leavingAndReturningKeepsThePlace()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("keep.cbz"), 6, QSize(80, 120));
        QVERIFY(item);
        // A pointer is used because the screen is destroyed and made anew below; it must be set
        // again after the reset before it is used.
        MangaModuleView* screen = &rig.makeScreen();
        QVERIFY(rig.open(*item));
        screen->setPage(4, *item, true);
        screen->setZoom(2);
        rig.state->setMiningEnabled(true);
        // Leaving the module ends the screen: the manifest is written at once.
        rig.screen.reset();
        // Read without a wait: the page change had only a delayed save pending, and ending the
        // screen must write it at once.
        QCOMPARE(rig.storedItem(item->id).value(QStringLiteral("pageIndex")).toInt(), 4);
        screen = &rig.makeScreen();
        // The state still names an open item, so the new screen starts in the reader without
        // another openManga.
        QCOMPARE(screen->pages()->currentWidget(), screen->readerPage());
        QCOMPARE(rig.state->pageIndex(), qint64(4));
        QCOMPARE(screen->zoom(), 1.0);
        QVERIFY(rig.state->miningEnabled());
        // Back to the grid saves and keeps the state; opening again reads the pages anew.
        screen->backButton()->click();
        QCOMPARE(screen->pages()->currentWidget(), screen->libraryView());
        QCOMPARE(rig.state->itemID(), std::optional<QUuid>(item->id));
        // The item is read from the library again because the copy from the import still says page
        // 0.
        QVERIFY(rig.open(*rig.library->item(item->id)));
        QCOMPARE(rig.state->pageIndex(), qint64(4));
    }

    // In continuous mode 40 pages share one scrolled column, but only those near the visible part
    // get a page view. The current page and the scroll position must follow each other in both
    // directions.
    void theContinuousColumnIsVirtual()
    {
        MangaScreenRig rig;
        std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("column.cbz"), 40, QSize(60, 90));
        QVERIFY(item);
        rig.library->update(item->id, true, [](LocalMediaItem& changed) {
            changed.mangaMode = MangaReadingMode::continuous;
            changed.pageIndex = 20;
        });
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*rig.library->item(item->id)));
        MangaPageCanvas* canvas = screen.canvas();
        QVERIFY(canvas->isContinuous());
        // Opened at the stored page, with page views only near it.
        QTRY_COMPARE(canvas->topPage(), std::optional<qint64>(20));
        QVERIFY(canvas->pageViews().contains(20));
        // Fewer than 10 views for 40 pages shows that views aren't made for the whole column.
        QVERIFY(canvas->pageViews().size() < 10);
        QVERIFY(!canvas->pageViews().contains(0));
        // Heights are reserved before pages load.
        QVERIFY(canvas->continuousFrame(39).height() > 0);
        // Scrolling makes the page at the top the current one.
        QScrollBar* bar = canvas->scrollArea()->verticalScrollBar();
        // Two pixels below the top edge of page 25 puts the position clearly inside that page and
        // not on its border with 24.
        bar->setValue(canvas->continuousFrame(25).top() + 2);
        QCOMPARE(rig.state->pageIndex(), qint64(25));
        // A tap on a page moves from that page.
        screen.movePage(true, *rig.library->item(item->id), 30);
        // The step starts from the given page 30, not from the current page 25, so the result is
        // 31 and not 26.
        QCOMPARE(rig.state->pageIndex(), qint64(31));
        QCOMPARE(canvas->topPage(), std::optional<qint64>(31));
    }

    // Goes through mining in one run: recognition, lookups that replace each other, a failed
    // search, a clicked word, and the add with its upload. The steps share one screen and build on
    // its state, so their order matters.
    void minesAWordWithThePageAsItsPicture()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("Кошки.cbz"), 3, QSize(900, 1300));
        QVERIFY(item);
        // This only starts the load; the next line waits for the default deck, which adding the
        // word at the end needs.
        auto decks = rig.model->loadDecks();
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->defaultDeck().has_value(), kNetworkWait);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        rig.state->setMiningEnabled(true);
        MangaPageView* page = screen.canvas()->pageViews().value(0);
        QVERIFY(page);
        // The page is recognised with the real recogniser and shows its words.
        QTRY_VERIFY_WITH_TIMEOUT(!page->tokens().isEmpty(), 60000);
        QVERIFY(!page->wordBoxes().isEmpty());

        // Blank text changes nothing.
        screen.selectText(QStringLiteral("  \n"), std::nullopt, std::nullopt);
        // Text of spaces and line breaks counts as empty, so neither the selection nor a lookup
        // may start.
        QVERIFY(screen.selectedText().isEmpty());
        QVERIFY(!screen.isLookingUp());

        // Two quick choices: only the second is looked up to its end.
        screen.selectText(QStringLiteral("犬"), QStringLiteral("犬がいる"), 0);
        // No event loop runs between the two calls, so the lookup of the first word can't have
        // finished when the second replaces it. The spaces around the word must be trimmed off.
        screen.selectText(QStringLiteral(" 猫 "), sampleLine, 0);
        QCOMPARE(screen.selectedText(), QStringLiteral("猫"));
        QVERIFY(screen.isLookingUp());
        QVERIFY(!screen.findButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(screen.lookupHit().has_value(), kNetworkWait);
        QCOMPARE(screen.lookupHit()->jp, QStringLiteral("猫"));
        QVERIFY(screen.lookupCard());
        QCOMPARE(screen.miningDraft()->kind(), QStringLiteral("manga"));
        // The title joins the manga's name with the page counted from 1, so page index 0 gives 1.
        QCOMPARE(screen.miningDraft()->title(), QStringLiteral("Кошки · 1"));
        QCOMPARE(screen.miningDraft()->snippet(), sampleLine);

        // Nothing found shows the message.
        screen.searchField()->setText(QStringLiteral("ぬぬぬ"));
        screen.searchField()->lineEdit()->setFocus();
        QTest::keyClick(screen.searchField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen.lookupError().has_value(), kNetworkWait);
        QCOMPARE(screen.lookupErrorLabel()->interfaceText().shown(),
                 QStringLiteral("Слово не найдено. Проверьте распознанный текст."));
        // A typed search has no line from the page, so the searched text itself becomes the
        // snippet.
        QCOMPARE(screen.miningDraft()->snippet(), QStringLiteral("ぬぬぬ"));

        // Editing the text while a lookup runs drops its result and ends the loading state.
        screen.selectText(QStringLiteral("本"), std::nullopt, std::nullopt);
        // The text must change before the event loop runs again, while the lookup is still on its
        // way; otherwise its result would already be there.
        screen.searchField()->setText(QStringLiteral("本を"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isLookingUp(), kNetworkWait);
        QVERIFY(!screen.lookupHit());
        QVERIFY(screen.findButton()->isEnabled());

        // A clicked word box looks its word up with its line as the snippet.
        const QList<MangaPageView::WordBox> boxes = page->wordBoxes();
        // The same call serves taps that turn the page, but a point inside a word box selects the
        // word instead.
        page->turnPage(boxes.first().rect.center());
        QCOMPARE(screen.selectedText(), boxes.first().text.trimmed());
        QCOMPARE(screen.miningDraft()->snippet(), boxes.first().line);

        // Adding the word sends the whole page as a JPEG, once.
        screen.selectText(QStringLiteral("猫"), sampleLine, 0);
        QTRY_VERIFY_WITH_TIMEOUT(screen.lookupCard() != nullptr, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen.lookupCard()->defaultDeckButton()->isEnabled(), kNetworkWait);
        // Uploads are counted before the add, so the check below measures only what the add itself
        // sends.
        const int stores = rig.requestsFor("/api/media/store");
        screen.lookupCard()->addToDefaultDeck();
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsFor("/api/vocab/add"), 1, kNetworkWait);
        // The add ends (its answer read) before the model goes.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        const QList<StandInRequest> uploads = rig.requests("/api/media/store");
        QCOMPARE(uploads.size(), stores + 1);
        const std::optional<QList<FormPart>> parts = formParts(uploads.last());
        QVERIFY(parts && parts->size() == 1);
        QCOMPARE(parts->first().contentType, QByteArray("image/jpeg"));
        // Decoding the data as JPEG checks the bytes themselves and not just the declared content
        // type.
        const QImage sent = QImage::fromData(parts->first().data, "JPEG");
        // The size equals the imported page, 900 by 1300, so the picture was neither cropped to
        // the word nor scaled down.
        QCOMPARE(sent.height(), 1300);
        QCOMPARE(sent.width(), 900);
    }

    void readsADraggedBubble()
    {
        MangaScreenRig rig;
        const std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("bubble.cbz"), 1, QSize(900, 1300));
        QVERIFY(item);
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*item));
        rig.state->setMiningEnabled(true);
        MangaPageView* page = screen.canvas()->pageViews().value(0);
        // The image must be loaded before the next line divides by its width; the view may exist
        // earlier with an empty image.
        QTRY_VERIFY(page && !page->image().isNull());
        // The rig gives the bubble in pixels of the image, while a selection is in the view's own
        // units. A page 900 pixels wide shown 450 wide would give 0.5.
        const double scale = page->pageSize().width() / page->image().width();
        // The selection is widened by 4 on every side, which is why the width and height grow by
        // 8.
        const QRectF selection(rig.bubble.x() * scale - 4, rig.bubble.y() * scale - 4, rig.bubble.width() * scale + 8,
                               rig.bubble.height() * scale + 8);
        page->readBubble(selection);
        QTRY_VERIFY_WITH_TIMEOUT(screen.selectedText().startsWith(QStringLiteral("今日は")), 60000);
        // A dragged bubble comes without a separate line, so the recognised text serves as both
        // the selection and the snippet.
        QCOMPARE(screen.miningDraft()->snippet(), screen.selectedText());
        // A blank bubble says so on the page.
        page->readBubble(QRectF(40, page->pageSize().height() * 0.6, 10, 10));
        QTRY_VERIFY_WITH_TIMEOUT(page->error().has_value(), 60000);
        QCOMPARE(*page->error(), QStringLiteral("Текст не распознан. Выделите реплику крупнее или введите текст вручную."));
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(MangaScreenTest)
#include "tst_manga_screen.moc"
