// The books module against a real library, real MeCab and the real model on
// the sample account: a book opens at its saved page and paragraph, pages
// turn by buttons and arrows and store the place at once or after scrolling,
// a failed open goes back to the grid, the panel's layout follows the width,
// a clicked word's card wins over a slower earlier one, its picture is made
// only when the word is added, and leaving the module saves and forgets.

#include "BookReaderRig.h"

#include "core/MiningContextDraft.h"
#include "library/BookParagraphView.h"
#include "library/LocalMediaLibraryView.h"
#include "presentation/LookupResultCard.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// The middle of the glyph at `offset` of a paragraph view, in its viewport.
QPoint glyphCentre(const BookNativeTextView& view, qsizetype offset)
{
    // `offset` counts from the start of the document, while lines and cursors count from the start
    // of their block: offset 7 in a block that begins at 5 is position 2.
    const QTextBlock block = view.document()->findBlock(int(offset));
    const QTextLayout* layout = block.layout();
    const int inBlock = int(offset) - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    const QPointF origin = view.document()->documentLayout()->blockBoundingRect(block).topLeft();
    const qreal left = line.cursorToX(inBlock);
    // The next cursor position, not `inBlock + 1`, so that a character made of two code units is
    // measured whole.
    const qreal right = line.cursorToX(layout->nextCursorPosition(inBlock));
    // The line's y is relative to its block, so the block's origin is added. The result is in
    // document coordinates and matches the viewport only while the paragraph view itself is not
    // scrolled.
    return QPointF(origin.x() + (left + right) / 2, origin.y() + line.y() + line.height() / 2).toPoint();
}

// Where a paragraph begins in the scrolled page.
int contentTop(const QWidget* paragraph)
{
    // Adds one level of nesting, the paragraph within its parent and the parent within the page.
    // The sum can be compared with the scroll bar's value; another container in between would
    // break that.
    return paragraph->y() + paragraph->parentWidget()->y();
}

} // namespace

// Each test that needs a reader builds its own rig, so books, stored places and routes do not
// carry over. Two kinds of time are in play: delayed saves wait on the rig's fake clock and move
// only with advance, while loading and network answers are awaited in real time through the event
// loop.
class BookReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paragraphsOfAPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("paragraphs");
        // Four line feeds make one break, the spaces round B are trimmed, and the last piece, only
        // spaces, yields no paragraph.
        QTest::newRow("blank runs and spaces")
            << QStringLiteral("A\n\n\n\n  B  \n\n   ") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        // An odd line feed must not stick to the next paragraph: the result is "B", not "\nB".
        QTest::newRow("three line feeds") << QStringLiteral("A\n\n\nB") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("one line feed stays") << QStringLiteral("A\nB") << QStringList{QStringLiteral("A\nB")};
        // No text gives an empty list, not a list with one empty paragraph.
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void paragraphsOfAPage()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, paragraphs);
        QCOMPARE(BooksModuleView::paragraphs(page), paragraphs);
    }

    void opensAtTheStoredPageWithinTheBook()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("吾輩は猫である"), 0, 100);
        QCOMPARE(rig.view->libraryView()->isVisible(), true);
        // The stored place is deliberately out of date: page 12 of 50, in a book of 100 paragraphs
        // that makes only a handful of pages.
        rig.library->update(item.id, true, [](LocalMediaItem& stored) {
            stored.pageCount = 50;
            stored.pageIndex = 12;
            stored.paragraphIndex = 3;
        });
        QVERIFY(rig.open(item));
        const qint64 pages = rig.state->pageCount();
        // Guards the test itself. With 12 pages or fewer than two, the checks below would not show
        // that the index was pulled back to the last page.
        QVERIFY(pages > 1 && pages < 12);
        QCOMPARE(rig.state->pageIndex(), pages - 1);
        QCOMPARE(rig.state->title(), std::optional<QString>(QStringLiteral("吾輩は猫である")));
        // Only the page index is corrected; the stored paragraph is kept and applied to the page
        // that opens.
        QCOMPARE(rig.view->paragraphPosition(), std::optional<qint64>(3));
        QVERIFY(rig.view->readerScreen()->isVisible());
        // The corrected count and index are written back to the library, replacing 50 and 12.
        QCOMPARE(rig.stored(item).pageCount, pages);
        QCOMPARE(rig.stored(item).pageIndex, pages - 1);
        QCOMPARE(rig.stored(item).lastOpenedAt, std::optional<QDateTime>(rig.clock.now()));
        // Both %1 marks take the same number, as on the last page the counter reads, for example,
        // "5 / 5".
        QCOMPARE(rig.view->counterLabel()->text(), QStringLiteral("%1 / %1").arg(pages));
        QCOMPARE(rig.view->paragraphViews().size(), rig.view->currentPageParagraphs().size());
        // The stored paragraph is at the top of the page.
        const BookParagraphView* third = rig.view->paragraphViews().at(3);
        // A paragraph near the end of the page cannot be scrolled right to the top, so the bar
        // stops at its maximum.
        QCOMPARE(rig.view->pageScrollArea()->verticalScrollBar()->value(),
                 std::min(contentTop(third), rig.view->pageScrollArea()->verticalScrollBar()->maximum()));
    }

    void opensAnEpubAtOnePageAndReadsTheRest()
    {
        BookReaderRig rig;
        // 240 paragraphs over 6 chapters are 40 each, about two pages a chapter, so page 5 lies
        // well inside the book and not in its first chapter.
        const LocalMediaItem item = rig.importBook(QStringLiteral("草枕"), 6, 240);
        rig.library->update(item.id, true, [](LocalMediaItem& stored) { stored.pageIndex = 5; });
        QVERIFY(rig.open(item));
        QCOMPARE(rig.state->pageIndex(), 5);
        // The saved page is readable as soon as the open ends, whether or not the other chapters
        // have arrived.
        QVERIFY(rig.state->page(5));
        // The chapters on either side and then the whole book arrive.
        QTRY_COMPARE_WITH_TIMEOUT(rig.state->loadedPageCount(), rig.state->pageCount(), 60'000);
        // Compared only once every page is loaded, when the count has settled.
        QCOMPARE(rig.state->pageCount(), rig.stored(item).pageCount);
        QVERIFY(!rig.state->showsLibrary());
    }

    void aFailedOpenGoesBackToTheGrid()
    {
        BookReaderRig rig;
        const LocalMediaItem first = rig.importBook(QStringLiteral("こころ"), 0, 30);
        const LocalMediaItem broken = rig.importBook(QStringLiteral("壊れた本"), 0, 30);
        QVERIFY(rig.open(first));
        // The item stays in the library while its file is gone, so the failure comes from the open
        // itself.
        QVERIFY(QFile::remove(rig.library->mediaPath(broken)));
        // Taken before the attempt: a failed open must leave the whole record as it was, including
        // the time it was last opened.
        const LocalMediaItem before = rig.stored(broken);
        // Called on the view directly because the rig's open returns false for a timeout as well;
        // here the end of loading and the return to the grid are checked apart.
        rig.view->openBook(before);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state->isLoading(), 60'000);
        QVERIFY(rig.state->showsLibrary());
        QVERIFY(rig.library->errorMessage());
        QVERIFY(!rig.library->errorMessage()->isEmpty());
        QCOMPARE(rig.stored(broken), before);
        // The book open before stays, unshown.
        QCOMPARE(rig.state->itemID(), std::optional<QUuid>(first.id));
        QVERIFY(rig.view->libraryView()->isVisible());
    }

    void aLateFailureOfTheCheckGoesBackToTheGrid()
    {
        BookReaderRig rig;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("坑夫.epub"));
        // Built by hand, not through importBook, because an extra chapter has to be added before
        // the file is written.
        test::EpubBuilder book = japaneseEpub(QStringLiteral("坑夫"), 3, 90);
        // Stored without compression, so that the marker's bytes stand in the archive as they are
        // and can be found and damaged in place.
        book.entry(QStringLiteral("OEBPS/late.xhtml"), test::EpubBuilder::xhtml(QStringLiteral("<p>MARKER-猫</p>")),
                   test::ZipBuilder::Compression::stored)
            .item(QStringLiteral("late"), QStringLiteral("late.xhtml"))
            .itemref(QStringLiteral("late"));
        QVERIFY(book.write(path));
        const std::optional<LocalMediaItem> item = finished(rig.library->importFile(path, LocalMediaKind::book));
        QVERIFY(item);
        // The last chapter breaks where only the check of the whole book reads.
        const QString media = rig.library->mediaPath(*item);
        // Flipping a byte rewrites the file's time. The old time is put back below, so a
        // comparison of modification times sees no change and only the contents differ.
        const QDateTime stamp = QFileInfo(media).lastModified();
        QVERIFY(test::ZipBuilder::flipByteAfter(media, "MARKER-"));
        {
            // The inner scope closes the file before the reader opens it.
            QFile file(media);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        rig.view->openBook(*item);
        // Waits for the message and not for the end of loading: the first chapters are intact, so
        // loading may end well before the damage is found.
        QTRY_VERIFY_WITH_TIMEOUT(rig.library->errorMessage().has_value(), 60'000);
        QVERIFY(rig.state->showsLibrary());
        QVERIFY(!rig.state->isLoading());
        QVERIFY(rig.view->libraryView()->isVisible());
    }

    void aTitleIsShownAsPlainText()
    {
        BookReaderRig rig;
        // The title holds a slash, so importBook, which names the file after the title, cannot
        // make this book.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("markup.epub"));
        QVERIFY(japaneseEpub(QStringLiteral("<b>x</b>"), 1, 10).write(path));
        const std::optional<LocalMediaItem> item = finished(rig.library->importFile(path, LocalMediaKind::book));
        QVERIFY(item);
        QCOMPARE(item->title, QStringLiteral("<b>x</b>"));
        QVERIFY(rig.open(*item));
        QCOMPARE(rig.view->titleLabel()->text(), QStringLiteral("<b>x</b>"));
        // The check that matters: a label returns the same text() even when it renders it as
        // markup, so only the format shows that the tags stay visible.
        QCOMPARE(rig.view->titleLabel()->textFormat(), Qt::PlainText);
    }

    void pageEndsStopButtonsAndArrows()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("坊っちゃん"), 0, 70);
        QVERIFY(rig.open(item));
        const qint64 last = rig.state->pageCount() - 1;
        // At least three pages are needed, so that there is a middle page where both directions
        // work.
        QVERIFY(last >= 2);
        QVERIFY(!rig.view->previousButton()->isEnabled());
        QVERIFY(rig.view->nextButton()->isEnabled());
        BookParagraphView* paragraph = rig.view->paragraphViews().first();
        paragraph->setFocus();
        // On the first page the left arrow must do nothing, neither wrapping to the last page nor
        // going below 0.
        QTest::keyClick(paragraph, Qt::Key_Left);
        QCOMPARE(rig.state->pageIndex(), 0);
        // The arrow reaches the reader although a paragraph has the focus.
        QTest::keyClick(paragraph, Qt::Key_Right);
        QCOMPARE(rig.state->pageIndex(), 1);
        // Only the plain arrow turns the page; with Shift the index stays at 1.
        QTest::keyClick(rig.view->readerScreen(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(rig.state->pageIndex(), 1);
        rig.view->nextButton()->click();
        // The click above led to page 2, so with exactly three pages this loop does not run.
        while (rig.state->pageIndex() < last)
            rig.view->turnPage(+1);
        QVERIFY(!rig.view->nextButton()->isEnabled());
        QTest::keyClick(rig.view->readerScreen(), Qt::Key_Right);
        QCOMPARE(rig.state->pageIndex(), last);
        // A step past the end is cut to the last page.
        rig.view->turnPage(+5);
        QCOMPARE(rig.state->pageIndex(), last);
        rig.view->previousButton()->click();
        QCOMPARE(rig.state->pageIndex(), last - 1);
        // Cut at the other end too: from `last - 1`, a step of -100 lands on page 0 and is not
        // refused.
        rig.view->turnPage(-100);
        QCOMPARE(rig.state->pageIndex(), 0);
    }

    void aTurnStoresThePageAtOnceAndScrollsSaveLater()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("羅生門"), 0, 70);
        QVERIFY(rig.open(item));
        // The restored paragraph is the first value: nothing waits to be saved.
        QCOMPARE(rig.clock.sleeperCount(), 0);
        rig.view->turnPage(+1);
        // Checked without moving the clock, so the turn's save cannot be a delayed one. It also
        // resets the paragraph to 0, as the old one belonged to the page just left.
        QCOMPARE(rig.stored(item).pageIndex, 1);
        QCOMPARE(rig.stored(item).paragraphIndex, 0);
        QCOMPARE(rig.view->pageScrollArea()->verticalScrollBar()->value(), 0);

        // Three scrolls within half a second: one save, half a second after the last.
        QScrollBar* scroll = rig.view->pageScrollArea()->verticalScrollBar();
        const QList<BookParagraphView*> paragraphs = rig.view->paragraphViews();
        // The page must be long enough to scroll to paragraph 5, or the bar would stop short and
        // the positions below would be wrong.
        QVERIFY(scroll->maximum() > contentTop(paragraphs.at(5)));
        // Created after the turn, so that the turn's own change is not counted.
        QSignalSpy writes(rig.library.get(), &LocalMediaLibrary::itemsChanged);
        for (int p = 1; p <= 3; ++p) {
            // One pixel past its top, so that paragraph p is clearly the one at the top edge and
            // not the one before it.
            scroll->setValue(contentTop(paragraphs.at(p)) + 1);
            QCOMPARE(rig.view->paragraphPosition(), std::optional<qint64>(p));
            // The scrolls fall at 0, 200 and 400 ms and the loop ends at 600. If a new scroll did
            // not restart the wait, the first one would save at 500, inside this loop.
            rig.clock.advance(std::chrono::milliseconds(200));
        }
        QCOMPARE(writes.size(), 0);
        // 200 ms have passed since the last scroll; 299 more make 499, still too early, and the
        // next one makes 500.
        rig.clock.advance(std::chrono::milliseconds(299));
        QCOMPARE(writes.size(), 0);
        rig.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(rig.stored(item).paragraphIndex, 3);
        // The delayed save changes the paragraph and leaves the page as the turn stored it.
        QCOMPARE(rig.stored(item).pageIndex, 1);
        QCOMPARE(rig.clock.sleeperCount(), 0);

        // The library button saves and shows the grid; the book stays.
        scroll->setValue(contentTop(paragraphs.at(5)) + 1);
        rig.view->libraryButton()->click();
        // Saved by the click itself, with the clock standing still. The waiting save is dropped
        // too, so the same place is not written again later.
        QCOMPARE(rig.stored(item).paragraphIndex, 5);
        QCOMPARE(rig.clock.sleeperCount(), 0);
        QVERIFY(rig.state->showsLibrary());
        QCOMPARE(rig.state->itemID(), std::optional<QUuid>(item.id));
    }

    void aFailedManifestWriteShowsAboveThePage()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("蟹工船"), 0, 70);
        QVERIFY(rig.open(item));
        QVERIFY(!rig.view->errorLabel()->isVisible());
        // A folder where the manifest should be: the write fails.
        const QString manifest = QDir(rig.library->rootPath()).filePath(QStringLiteral("library.json"));
        QVERIFY(QFile::remove(manifest));
        // Creates library.json as a folder with another inside it, so the path is neither a
        // writable file nor an empty folder that could simply be removed.
        QVERIFY(QDir().mkpath(QDir(manifest).filePath(QStringLiteral("blocked"))));
        // A turn stores the page at once, so the write fails here and the message is there without
        // any waiting.
        rig.view->turnPage(+1);
        QVERIFY(rig.library->errorMessage());
        QVERIFY(rig.view->errorLabel()->isVisible());
        QCOMPARE(rig.view->errorLabel()->text(), *rig.library->errorMessage());
        QVERIFY(rig.view->errorLabel()->geometry().bottom() < rig.view->pageScrollArea()->geometry().top());
    }

    void thePanelFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // The two widths stand on either side of the switch: 980 is the first at which the panel
        // sits beside the text.
        QTest::newRow("979") << 979 << false;
        QTest::newRow("980") << 980 << true;
    }

    void thePanelFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("銀河鉄道の夜"), 0, 30);
        // Resizes the view and not the window, which stays 1200 wide, so the layout has to follow
        // the reader's own width.
        rig.view->setGeometry(0, 0, width, 800);
        QVERIFY(rig.open(item));
        QVERIFY(!rig.view->lookupPanel()->isVisible());
        rig.view->selectWord(QStringLiteral("猫"));
        QVERIFY(rig.view->lookupPanel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(rig.view->lookupHit().has_value(), kNetworkWait);
        // The panel and its card have just changed the layout. Pending layout events are delivered
        // and the layout activated, so that the rectangles read below are final.
        QCoreApplication::sendPostedEvents();
        rig.view->readerScreen()->layout()->activate();
        const QRect panel = rig.view->lookupPanel()->geometry();
        const QRect column = rig.view->readerColumn()->geometry();
        if (beside) {
            QCOMPARE(panel.width(), 400);
            QVERIFY(panel.left() > column.right());
            // QRect's right edge is left + width - 1. At 980 with a margin of 20 the panel runs
            // from 560 to 959.
            QCOMPARE(panel.right(), width - 20 - 1);
        } else {
            QCOMPARE(panel.height(), 360);
            QVERIFY(panel.top() > column.bottom());
            // The same sum downwards: a panel 360 high, 20 above the bottom edge of 800, runs from
            // 420 to 779.
            QCOMPARE(panel.bottom(), 800 - 20 - 1);
        }
        QVERIFY(rig.view->readerColumn()->findChild<QWidget*>()->maximumWidth() >= 0);
        // The text column has a greatest width, so lines do not stretch across a wide window.
        QVERIFY(rig.view->paragraphViews().first()->width() <= 760);

        // The word's card fits the panel: nothing scrolls sideways, and its
        // buttons show whole.
        LookupResultCard* card = rig.view->lookupCard();
        QVERIFY(card);
        QCoreApplication::sendPostedEvents();
        // The steps up are the scroll area's content, its viewport and the area itself. The cast
        // gives null if the card is nested differently, which the next check catches.
        auto* scroll = qobject_cast<QScrollArea*>(card->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        for (QWidget* button : {static_cast<QWidget*>(card->addButton()), static_cast<QWidget*>(card->defaultDeckButton())}) {
            // The button's rectangle in viewport coordinates; if the viewport contains it, no side
            // is cut off.
            const QRect placed(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            QVERIFY(scroll->viewport()->rect().contains(placed));
            // A button squeezed by the layout could still lie inside the viewport, so its width is
            // checked against what its label asks for.
            QCOMPARE(button->width(), button->sizeHint().width());
        }
    }

    void aLaterWordsCardWinsOverASlowerEarlierOne()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("雪国"), 0, 30);
        QVERIFY(rig.open(item));
        // 猫 is answered late, 犬 at once.
        rig.service->route("GET", "/api/v1/lookup", [](const StandInRequest& request) {
            const QUrlQuery query(QString::fromUtf8(request.query()));
            // The word travels percent-encoded in the query, so it is compared in decoded form.
            const bool cat = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded) == QStringLiteral("猫");
            const QByteArray body = cat ? R"({"query":"猫","hit":{"jp":"猫","kana":"ねこ","ru":"кошка","groups":[]}})"
                                        : R"({"query":"犬","hit":{"jp":"犬","kana":"いぬ","ru":"собака","groups":[]}})";
            StandInResponse answer = StandInResponse::json(body);
            return cat ? answer.delayedBy(std::chrono::milliseconds(1500)) : answer;
        });
        const int before = rig.requestsFor("/api/v1/lookup");
        rig.view->selectWord(QStringLiteral("猫"));
        // The first request must have reached the service before the second word is chosen;
        // otherwise it might never be sent and there would be no race to test.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsFor("/api/v1/lookup"), before + 1, kNetworkWait);
        rig.view->selectWord(QStringLiteral("犬"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.view->lookupHit().has_value(), kNetworkWait);
        QCOMPARE(rig.view->lookupHit()->jp, QStringLiteral("犬"));
        // Past the slow answer's time, the card is still the second word's.
        QTest::qWait(1800);
        QCOMPARE(rig.view->lookupHit()->jp, QStringLiteral("犬"));
        QCOMPARE(rig.view->selectedWord(), std::optional<QString>(QStringLiteral("犬")));
        // The late answer must neither replace the card nor leave the reader looking busy.
        QVERIFY(!rig.view->isLookingUp());
        QCOMPARE(rig.view->lookupCard()->hit().jp, QStringLiteral("犬"));
    }

    void aClickedWordIsLookedUpAndAddedWithItsPicture()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("人間失格"), 0, 70);
        auto decks = rig.model->loadDecks();
        // The default deck has to be known before the card's button for it can be used further
        // down.
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->defaultDeck().has_value(), kNetworkWait);
        QVERIFY(rig.open(item));
        rig.view->turnPage(+1);
        rig.view->turnPage(+1);

        // A click on the second character of 日本語 selects the whole word.
        BookParagraphView* paragraph = rig.view->paragraphViews().at(1);
        // The five sample sentences come to 48 characters, so a paragraph of about 110 contains
        // each of them, 日本語 included.
        const qsizetype at = paragraph->paragraphText().indexOf(QStringLiteral("日本語"));
        QVERIFY(at >= 0);
        // The click needs the glyph on screen, so the paragraph is scrolled into view first.
        rig.view->pageScrollArea()->ensureWidgetVisible(paragraph);
        // Sent to the viewport, where a text view receives its mouse events. `at + 1` is 本, a word
        // of its own, so selecting 日本語 shows that the text is split into words and not into
        // characters.
        QTest::mouseClick(paragraph->viewport(), Qt::LeftButton, Qt::NoModifier, glyphCentre(*paragraph, at + 1));
        QCOMPARE(rig.view->selectedWord(), std::optional<QString>(QStringLiteral("日本語")));
        QVERIFY(rig.view->isLookingUp());
        QVERIFY(!paragraph->highlightedRanges().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(rig.view->lookupHit().has_value(), kNetworkWait);
        QCOMPARE(rig.view->lookupHit()->jp, QStringLiteral("日本語"));

        // The draft: title with the page number, the paragraph with the word.
        const std::shared_ptr<MiningContextDraft> draft = rig.view->miningDraft();
        QVERIFY(draft);
        QCOMPARE(draft->kind(), QStringLiteral("reading"));
        // Two turns from page 0 lead to index 2, which the title shows counted from one.
        QCOMPARE(draft->title(), QStringLiteral("人間失格 · 3"));
        const QStringList page = rig.view->currentPageParagraphs();
        // The snippet is the first paragraph on the page with the word, which need not be the one
        // clicked: the click was in paragraph 1, and an earlier one can hold 日本語 as well.
        const auto holder =
            std::find_if(page.cbegin(), page.cend(), [](const QString& text) { return text.contains(QStringLiteral("日本語")); });
        QCOMPARE(draft->snippet(), *holder);
        // Compares pointers: the card must use the reader's own draft and not an equal copy.
        QCOMPARE(rig.view->lookupCard()->miningDraft(), draft);
        // Nothing is rendered or sent before the word is added.
        QVERIFY(rig.tools->readings.isEmpty());
        QCOMPARE(rig.requestsFor("/api/media/store"), 0);

        QTRY_VERIFY_WITH_TIMEOUT(rig.view->lookupCard()->defaultDeckButton()->isEnabled(), kNetworkWait);
        rig.view->lookupCard()->defaultDeckButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsFor("/api/vocab/add"), 1, kNetworkWait);
        // The add ends before the model may go.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QVERIFY(!rig.view->lookupCard()->isAddingToDefaultDeck());
        // One add sends one picture, and only now; the count was 0 before the click.
        QCOMPARE(rig.requestsFor("/api/media/store"), 1);
        // The picture is made from the draft's title and snippet, in the "title|text" form the
        // counting tools record.
        QCOMPARE(rig.tools->readings, QStringList{draft->title() + u'|' + draft->snippet()});

        // A word that occurs in no paragraph takes the whole page as its snippet.
        rig.view->selectWord(QStringLiteral("鰻"));
        // 鰻 is in none of the sample sentences, so no paragraph can match.
        QCOMPARE(rig.view->miningDraft()->snippet(), rig.view->currentPageParagraphs().join(u'\n'));
    }

    void aSelectedLineOpensItsTranslation()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("舞姫"), 0, 20);
        QVERIFY(rig.open(item));
        BookParagraphView* paragraph = rig.view->paragraphViews().first();
        QTextCursor selection(paragraph->document());
        selection.setPosition(0);
        // Position 5 ends the paragraph's number, 第1段落。, which is exactly five characters.
        selection.setPosition(5, QTextCursor::KeepAnchor);
        paragraph->setTextCursor(selection);
        // The menu is handed over to the caller, who has to delete it.
        std::unique_ptr<QMenu> menu(paragraph->menu(QPoint(5, 5)));
        // Relies on the translation being the menu's last action; an action added after it would
        // be triggered instead.
        menu->actions().last()->trigger();
        QVERIFY(rig.view->translation());
        QCOMPARE(rig.view->translation()->text, paragraph->paragraphText().left(5));
        QVERIFY(rig.view->translationSheet());
        QCOMPARE(rig.view->translationSheet()->text(), paragraph->paragraphText().left(5));
        rig.view->translationSheet()->dismiss();
        // Closing the sheet clears the translation in the view as well, so the two do not drift
        // apart.
        QVERIFY(!rig.view->translation());
    }

    void leavingTheModuleSavesAndComingBackStartsAfresh()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("山月記"), 0, 70);
        QVERIFY(rig.open(item));
        QScrollBar* scroll = rig.view->pageScrollArea()->verticalScrollBar();
        const QList<BookParagraphView*> paragraphs = rig.view->paragraphViews();
        scroll->setValue(contentTop(paragraphs.at(4)) + 1);
        // The place now waits to be saved, and the clock is not advanced in this test, so a stored
        // 4 can only come from leaving the module.
        QCOMPARE(rig.view->paragraphPosition(), std::optional<qint64>(4));
        // The answer is held back, so the lookup is certain to be still running at the checks
        // below.
        rig.service->route("GET", "/api/v1/lookup", StandInResponse::json("{}").heldUntilReleased());
        rig.view->selectWord(QStringLiteral("猫"));
        QVERIFY(rig.view->isLookingUp());

        // Minimised: nothing is saved or stopped.
        rig.window.hide();
        // Hiding the window is not leaving the module: the stored paragraph is still the one from
        // the open, not 4.
        QCOMPARE(rig.stored(item).paragraphIndex, 0);
        QVERIFY(rig.view->isLookingUp());
        rig.window.show();

        rig.model->setSelectedModule(KorvanelModule::dashboard);
        QCOMPARE(rig.stored(item).paragraphIndex, 4);
        QVERIFY(!rig.view->isLookingUp());
        // The delayed save is cancelled along with the lookup, so nothing can write the old place
        // after the module is left.
        QCOMPARE(rig.clock.sleeperCount(), 0);
        // The item changes meanwhile; coming back restores its paragraph.
        rig.library->update(item.id, true, [](LocalMediaItem& stored) { stored.paragraphIndex = 2; });
        rig.model->setSelectedModule(KorvanelModule::books);
        // The word, its answer, its draft and the panel belong to one visit; the open book itself
        // stays, as the item id below shows.
        QVERIFY(!rig.view->selectedWord());
        QVERIFY(!rig.view->lookupHit());
        QVERIFY(!rig.view->miningDraft());
        QVERIFY(!rig.view->lookupPanel()->isVisible());
        // 2 and not the 4 the view left with: the place is read from the library again, not
        // remembered by the view.
        QCOMPARE(rig.view->paragraphPosition(), std::optional<qint64>(2));
        // The paragraph views are asked for again, since the earlier list may no longer be the one
        // on the page.
        QCOMPARE(scroll->value(), contentTop(rig.view->paragraphViews().at(2)));
        QCOMPARE(rig.state->itemID(), std::optional<QUuid>(item.id));
        // Lets the held answer go, so that no request is still open when the rig shuts the service
        // down.
        rig.service->releaseAll();
    }
};

// Supplies main with the application object that the widgets and the event loop need. The moc file
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(BookReaderTest)
#include "tst_book_reader.moc"
