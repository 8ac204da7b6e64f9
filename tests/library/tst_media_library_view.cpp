// The library screen over a real store in a temporary folder, filled
// through the store's own import: the visible items and their two orders,
// the progress labels, the lazy grid and its columns, the chooser's
// requests, the import batch and its banner lines, the cover choice with
// the cover decoding, the delete confirmation and opening a card. Mouse
// events go through the window system, so each click reaches the widget
// under the pointer, as a user's would.

#define QTEST_QPA_MOUSE_HANDLING

#include "library/LocalMediaCoverView.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "ui/CoverCardActions.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/SettingsSearchField.h"
#include "ui/StatusCard.h"
#include "ui/SymbolButton.h"
#include "LibraryBookFixtures.h"
#include "LibraryFixtures.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <cmath>
#include <limits>

using namespace korvanel;
using namespace korvanel::test;

namespace {

// A fixed date keeps the expected orders independent of the day the tests run.
const QDateTime today = QDateTime(QDate(2026, 12, 19), QTime(9, 0), Qt::UTC);

// An item with the two dates that the screen's date order depends on. Leaving out the opening date
// makes an item that was never opened.
LocalMediaItem dated(const QString& title, const QDateTime& added, std::optional<QDateTime> opened = std::nullopt,
                     LocalMediaKind kind = LocalMediaKind::book)
{
    LocalMediaItem item = sampleItem(kind, title);
    item.addedAt = added;
    item.lastOpenedAt = opened;
    return item;
}

// Orders are compared by title, so a failure prints readable names. Items with equal titles have
// to be told apart by id.
QStringList titlesOf(const QList<LocalMediaItem>& items)
{
    QStringList titles;
    for (const LocalMediaItem& item : items)
        titles.append(item.title);
    return titles;
}

// Whether the middle of the picture is `colour`, give or take the JPEG's rounding.
bool centreIs(const QImage& image, const QColor& colour)
{
    // The differences of the three channels are added up and must stay below 24. Red and yellow
    // already differ by 255 in green alone, so the tolerance cannot confuse the colours used here.
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) + std::abs(seen.blue() - colour.blue())
        < 24;
}

// A window-sized host, so that sheets have a window to cover.
struct Screen {
    // The window owns the view as its child. The callbacks capture this, so a Screen has to stay
    // where it was built, and the library passed in must outlive it.
    QWidget window;
    LocalMediaLibraryView* view;
    QList<LocalMediaLibraryView::FileRequest> requests;
    // Each call of the chooser takes the first answer. With none left it returns a default
    // FileChoice, which the screen treats as a chooser closed without a choice.
    QList<LocalMediaLibraryView::FileChoice> answers;
    QList<LocalMediaItem> opened;
    // Runs inside the open callback, so a test can look at the store at the very moment a card
    // opens.
    std::function<void()> whenOpened;

    Screen(LocalMediaLibrary& library, QSize size = QSize(760, 900))
    {
        window.resize(size);
        view = new LocalMediaLibraryView(
            library, LocalMediaKind::book,
            [this](const LocalMediaItem& item) {
                opened.append(item);
                if (whenOpened)
                    whenOpened();
            },
            &window);
        view->setGeometry(QRect(QPoint(0, 0), size));
        // Takes the place of a file dialog and answers at once, so a request is recorded by the
        // time the click or call that caused it returns.
        view->setFileChooser([this](QWidget*, const LocalMediaLibraryView::FileRequest& request) {
            requests.append(request);
            return answers.isEmpty() ? LocalMediaLibraryView::FileChoice() : answers.takeFirst();
        });
        window.show();
        // The result is stored because a QVERIFY in the constructor would return from it alone and
        // let the test go on. Tests that depend on exposure check the flag themselves.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    bool exposed = false;
};

} // namespace

// initTestCase() writes the source books once, and each test imports the ones it needs into a
// store over its own folder. Loading, importing and cover decoding finish later, through the event
// loop, so their results are awaited with QTRY macros, while what a click or call does at once is
// checked directly.
class MediaLibraryViewTest : public QObject {
    Q_OBJECT

private:
    RussianInterface m_russian;
    // Holds the source files for the whole run. The paths below point into it, and imports only
    // read from it.
    QTemporaryDir m_sources;
    QString m_red, m_green, m_blue, m_text, m_paper, m_yellowImage;

    // A store over a fresh root holding the given books, imported in order.
    std::unique_ptr<LocalMediaLibrary> libraryWith(QTemporaryDir& root, const QStringList& paths)
    {
        auto library = std::make_unique<LocalMediaLibrary>(root.path());
        completed(library->load());
        for (const QString& path : paths) {
            // completed() waits for each import, which makes the store's order the order of the
            // paths. A failure can only warn, since QVERIFY does not work in a function that
            // returns a value, and the item counts in the tests then show it.
            if (!completed(library->importFile(path, LocalMediaKind::book)))
                qWarning("import failed: %s", qPrintable(path));
        }
        return library;
    }

private Q_SLOTS:
    // Qt Test calls this once before the other tests and skips them if it fails, so they can rely
    // on these paths.
    void initTestCase()
    {
        QVERIFY(m_sources.isValid());
        const QString folder = m_sources.path();
        m_red = writeCoveredBook(folder, QStringLiteral("red.epub"), QStringLiteral("Том 10"), Qt::red);
        m_green = writeCoveredBook(folder, QStringLiteral("green.epub"), QStringLiteral("Том 2"), Qt::green);
        // A title that looks like markup, for the test that titles are shown as typed.
        m_blue = writeCoveredBook(folder, QStringLiteral("blue.epub"), QStringLiteral("<b>x</b>"), Qt::blue);
        m_text = writeTextBook(folder, QStringLiteral("Мелос.txt"));
        m_paper = QDir(folder).filePath(QStringLiteral("paper.pdf"));
        // Just a PDF header is enough, as this file only serves to be refused for its format.
        QVERIFY(writeFile(m_paper, "%PDF-1.4"));
        m_yellowImage = writeImage(folder, QStringLiteral("cover.PNG"), Qt::yellow);
        // The PDF is not in the list, because its write was checked directly above.
        for (const QString& path : {m_red, m_green, m_blue, m_text, m_yellowImage})
            QVERIFY(!path.isEmpty());
    }

    void visibleItemsKeepTheKindTheSearchAndTheOrder_data()
    {
        QTest::addColumn<QList<LocalMediaItem>>("items");
        QTest::addColumn<QString>("search");
        // False asks for the date order: newest first, by the opening date where there is one and
        // by the date added otherwise.
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QStringList>("expected");
        const QDateTime yesterday = today.addDays(-1);
        // A search of spaces counts as no search. The video goes because of its kind, not because
        // of the search.
        QTest::newRow("spaces keep every item of the kind")
            << QList<LocalMediaItem>{dated(QStringLiteral("a"), today),
                                     dated(QStringLiteral("v"), today, {}, LocalMediaKind::video),
                                     dated(QStringLiteral("b"), today)}
            << QStringLiteral("   ") << false << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("the title is searched without case")
            << QList<LocalMediaItem>{dated(QStringLiteral("Кокоро"), today), dated(QStringLiteral("Мелос"), today)}
            << QStringLiteral("кок") << false << QStringList{QStringLiteral("Кокоро")};
        // The Latin spelling is matched against the kana reading, so the title does not contain
        // the search text literally.
        QTest::newRow("romaji finds kana") << QList<LocalMediaItem>{dated(QStringLiteral("こころ"), today),
                                                                    dated(QStringLiteral("めろす"), today)}
                                           << QStringLiteral("kokoro") << false << QStringList{QStringLiteral("こころ")};
        // The first item was added four days ago but counts by its opening yesterday. The other
        // was never opened and counts by being added today, so it comes first.
        QTest::newRow("opened yesterday comes after added today")
            << QList<LocalMediaItem>{dated(QStringLiteral("opened"), yesterday.addDays(-3), yesterday),
                                     dated(QStringLiteral("new"), today)}
            << QString() << false << QStringList{QStringLiteral("new"), QStringLiteral("opened")};
        QTest::newRow("never opened: newest added first")
            << QList<LocalMediaItem>{dated(QStringLiteral("old"), yesterday), dated(QStringLiteral("new"), today)} << QString()
            << false << QStringList{QStringLiteral("new"), QStringLiteral("old")};
        // All three count as today: the second was added yesterday but opened today. With equal
        // dates the sort has to be stable to keep them in place.
        QTest::newRow("equal dates keep the order of import")
            << QList<LocalMediaItem>{dated(QStringLiteral("first"), today), dated(QStringLiteral("second"), yesterday, today),
                                     dated(QStringLiteral("third"), today)}
            << QString() << false << QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        // The digits compare as numbers, 2 before 10, where a plain character comparison would put
        // 10 first. The dates would also give the opposite order, so only the title order can
        // pass.
        QTest::newRow("by title: Том 2 before Том 10")
            << QList<LocalMediaItem>{dated(QStringLiteral("Том 10"), today), dated(QStringLiteral("Том 2"), yesterday)}
            << QString() << true << QStringList{QStringLiteral("Том 2"), QStringLiteral("Том 10")};
        QTest::newRow("by title: equal titles keep the store's order")
            << QList<LocalMediaItem>{dated(QStringLiteral("b"), today), dated(QStringLiteral("a"), today),
                                     dated(QStringLiteral("b"), yesterday)}
            << QString() << true << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
    }
    void visibleItemsKeepTheKindTheSearchAndTheOrder()
    {
        QFETCH(QList<LocalMediaItem>, items);
        QFETCH(QString, search);
        QFETCH(bool, byTitle);
        QFETCH(QStringList, expected);
        const QList<LocalMediaItem> shown = LocalMediaLibraryView::visibleItems(items, LocalMediaKind::book, search, byTitle);
        QCOMPARE(titlesOf(shown), expected);
        // The titles cannot tell the two items called b apart, so the id shows that the one stored
        // first also comes first.
        if (QByteArray(QTest::currentDataTag()) == "by title: equal titles keep the store's order")
            QCOMPARE(shown[1].id, items[0].id);
    }

    void progressLabels_data()
    {
        QTest::addColumn<LocalMediaItem>("item");
        QTest::addColumn<QString>("expected");
        LocalMediaItem video = sampleItem(LocalMediaKind::video, QStringLiteral("v"));
        video.videoTime = 65.9;
        video.videoDuration = 3600;
        // A position and a duration are already set, yet the label says the item was never opened,
        // because the opening date decides first. The row keeps its own copy, so the changes to
        // the video below do not reach it.
        QTest::newRow("never opened") << video << QStringLiteral("Ещё не открыто");
        video.lastOpenedAt = today;
        // 65.9 seconds are cut to 65, which is 1 minute and 5 seconds. The 3600 seconds of
        // duration make one full hour.
        QTest::newRow("video") << video << QStringLiteral("0:01:05 / 1:00:00");
        LocalMediaItem book = sampleItem(LocalMediaKind::book, QStringLiteral("b"), 120);
        book.lastOpenedAt = today;
        // Page indexes start at 0 and labels at 1, so index 0 of 120 reads as page 1.
        QTest::newRow("book") << book << QStringLiteral("Страница 1 из 120");
        LocalMediaItem manga = sampleItem(LocalMediaKind::manga, QStringLiteral("m"), 40);
        manga.lastOpenedAt = today;
        // The last index of 40 pages is 39, which has to read as page 40.
        manga.pageIndex = 39;
        QTest::newRow("manga") << manga << QStringLiteral("Страница 40 из 40");
    }
    void progressLabels()
    {
        QFETCH(LocalMediaItem, item);
        QFETCH(QString, expected);
        QCOMPARE(LocalMediaLibraryView::progressLabel(item), expected);
    }

    void timeTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00:00");
        // 3723 is 3600 + 2 * 60 + 3, and the .9 is dropped, not rounded up.
        QTest::newRow("truncated") << 3723.9 << QStringLiteral("1:02:03");
        QTest::newRow("negative") << -5.0 << QStringLiteral("0:00:00");
        // NaN and infinity have no whole number of seconds, so both are shown as zero.
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0:00:00");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("0:00:00");
        // 360000 / 3600 is 100. Hours are neither padded nor wrapped into days.
        QTest::newRow("hours unpadded") << 360000.0 << QStringLiteral("100:00:00");
    }
    void timeTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(LocalMediaLibraryView::timeText(seconds), expected);
    }

    void theGridShowsTheBooksAndTheEmptyScreens()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_red, m_green, m_text});
        Screen screen(*library);
        LocalMediaLibraryView& view = *screen.view;
        QCOMPARE(view.shownItems().size(), 3);
        QVERIFY(view.gridArea()->isVisible());
        QVERIFY(!view.emptyState()->isVisible());
        QVERIFY(view.addTile()->isVisible());
        QCOMPARE(view.tileAddButton()->title().shown(), QStringLiteral("Добавить книгу"));

        // Typing into the field checks its connection to the grid, while setSearch() further down
        // sets the search directly.
        view.searchField()->lineEdit()->setText(QStringLiteral("нет такой"));
        QVERIFY(view.emptyState()->isVisible());
        QVERIFY(!view.gridArea()->isVisible());
        QCOMPARE(view.emptyState()->messageLabel()->text(), QStringLiteral("Ничего не найдено. Попробуйте другое название."));
        // The add button stays usable when a search finds nothing, and not only when the library
        // is empty.
        QVERIFY(view.emptyAddButton()->isVisible() && view.emptyAddButton()->isEnabled());

        // The spaces are ignored in filtering, so all three books return.
        view.setSearch(QStringLiteral("  "));
        QCOMPARE(view.shownItems().size(), 3);
        QVERIFY(view.gridArea()->isVisible());

        // An empty library with a blank search still says nothing matched.
        QTemporaryDir emptyRoot;
        auto empty = libraryWith(emptyRoot, {});
        Screen second(*empty);
        QCOMPARE(second.view->emptyState()->messageLabel()->text(),
                 QStringLiteral("Добавьте EPUB или TXT. Книги сохранятся локально; чтение продолжится с того места, где вы "
                                "остановились."));
        // The two messages are chosen by whether the search text is empty as typed. One space is
        // not empty, although it filters nothing out.
        second.view->setSearch(QStringLiteral(" "));
        QCOMPARE(second.view->emptyState()->messageLabel()->text(),
                 QStringLiteral("Ничего не найдено. Попробуйте другое название."));
    }

    void whileTheStoreLoadsTheProgressShows()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        QWidget window;
        window.resize(760, 900);
        // Screen is not used here because it shows its window while being built, which would start
        // the load before this test could connect to the signal.
        auto* view = new LocalMediaLibraryView(library, LocalMediaKind::book, {}, &window);
        view->resize(window.size());
        // What the screen shows at each change of the store's loading state
        // (this connection runs after the screen's own).
        struct Seen {
            bool loading, indicator, empty, addEnabled;
        };
        QList<Seen> seen;
        connect(&library, &LocalMediaLibrary::isLoadingChanged, view, [&] {
            // isVisibleTo() asks whether the widget would show if the view did, so the answer does
            // not depend on the state of the window itself.
            seen.append({library.isLoading(), view->loadingIndicator()->isVisibleTo(view), view->emptyState()->isVisibleTo(view),
                         view->emptyAddButton()->isEnabled()});
        });
        // Shown, the screen loads the store, on the pool.
        window.show();
        // Two entries are the start and the end of one load.
        QTRY_COMPARE(seen.size(), 2);
        // During the load the empty screen must stay hidden, or a full library would briefly claim
        // to have no books. Adding is disabled until the store is ready.
        QVERIFY(seen[0].loading && seen[0].indicator && !seen[0].empty && !seen[0].addEnabled);
        QVERIFY(!seen[1].loading && !seen[1].indicator && seen[1].empty && seen[1].addEnabled);
        // Shown again, it reads nothing again (a loaded store returns at once).
        window.hide();
        window.show();
        QVERIFY(!library.isLoading());
        QCOMPARE(seen.size(), 2);
    }

    void columnsAreAtLeast220PixelsWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The view is 40 pixels wider than the grid's viewport, and columns are 12 pixels apart.
        // One column of 220 therefore needs a width of 260.
        QTest::newRow("one") << 220 + 40 << 1;
        // Two columns need 2 * 220 + 12 + 40 = 492 pixels. At 491 the grid must fall back to one
        // column, not squeeze two.
        QTest::newRow("just under two") << 2 * 220 + 12 - 1 + 40 << 1;
        QTest::newRow("two") << 2 * 220 + 12 + 40 << 2;
        // Three columns have two gaps: 660 + 24 + 40 = 724.
        QTest::newRow("three") << 3 * 220 + 2 * 12 + 40 << 3;
    }
    void columnsAreAtLeast220PixelsWide()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QTemporaryDir root;
        auto library = libraryWith(root, {m_text});
        // The height is generous, so that the book and the add tile fit without scrolling even in
        // one column.
        Screen screen(*library, QSize(width, 1600));
        // No scroll bar takes room with one card.
        QCOMPARE(screen.view->gridArea()->viewport()->width(), width - 40);
        QCOMPARE(screen.view->columnCount(), columns);
        QVERIFY(screen.view->cellRect(0).width() >= LocalMediaLibraryView::minimumColumnWidth);
    }

    void cardsAreMadeOnlyInSightAndTheirCoversComeFromTheCache()
    {
        QTemporaryDir root;
        QStringList paths;
        // Every third book is the red one, which makes ten of them among thirty. The first item is
        // red and the last, at index 29, is a text.
        for (int i = 0; i < 30; ++i)
            paths.append(i % 3 == 0 ? m_red : m_text);
        auto library = libraryWith(root, paths);
        Screen screen(*library, QSize(520, 700));
        LocalMediaLibraryView& view = *screen.view;
        QCOMPARE(view.shownItems().size(), 30);
        // Of the 520 pixels 480 are left for the grid: enough for two columns, which need 452, but
        // not for three, which need 684.
        QCOMPARE(view.columnCount(), 2);
        const int made = int(view.cards().size());
        // The exact number depends on the cell height, so the test sets only a ceiling, far below
        // the 30 items.
        QVERIFY2(made > 0 && made <= 8, qPrintable(QString::number(made)));
        const QUuid first = view.shownItems().first().id;
        const QUuid last = view.shownItems().last().id;
        QVERIFY(view.card(first));
        QVERIFY(!view.card(last));
        // The decodes must end before scrolling away. Otherwise the cache might still lack these
        // covers when the cards are made again below.
        for (LocalMediaLibraryCard* card : view.cards())
            QTRY_VERIFY(!card->coverView()->isLoading());

        QScrollBar* bar = view.gridArea()->verticalScrollBar();
        // The cards follow the scroll bar at once, as the next checks run without waiting. Cards
        // that leave the view are given up, which keeps the number bounded at the bottom too.
        bar->setValue(bar->maximum());
        QVERIFY(view.card(last));
        QVERIFY(!view.card(first));
        QVERIFY(view.cards().size() <= 8);

        // Back at the top, the first covers come from the cache: nothing decodes.
        bar->setValue(0);
        QVERIFY(view.card(first));
        for (LocalMediaLibraryCard* card : view.cards()) {
            if (card->item().title == QStringLiteral("Том 10")) {
                // The first card was dropped above, so this is a new one. An image together with a
                // decode count of 0 can only have come from the cache.
                QCOMPARE(card->coverView()->decodeCount(), 0);
                QVERIFY(card->coverView()->image());
            }
        }
    }

    void theCardShowsItsTitleAsTyped()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_blue});
        Screen screen(*library);
        const LocalMediaItem item = library->items().first();
        QCOMPARE(item.title, QStringLiteral("<b>x</b>"));
        LocalMediaLibraryCard* card = screen.view->card(item.id);
        QVERIFY(card);
        QCOMPARE(card->openButton()->accessibleName(), QStringLiteral("<b>x</b>"));
        // The banner follows the store's message, whoever sets it. The text holds tags because
        // file names may end up in such messages.
        library->setErrorMessage(QStringLiteral("<i>файл</i>"));
        QVERIFY(screen.view->banner()->isVisible());
        // With automatic detection a Qt label would take the tags for rich text and hide them.
        QCOMPARE(screen.view->bannerLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(screen.view->bannerLabel()->text(), QStringLiteral("<i>файл</i>"));
        QTest::mouseClick(screen.view->bannerCloseButton(), Qt::LeftButton);
        // Closing the banner clears the message in the store itself, so it does not come back at
        // the next refresh.
        QVERIFY(!library->errorMessage());
        QVERIFY(!screen.view->banner()->isVisible());
    }

    void theBatchImportsOneFileAfterAnotherAndReportsTheFailures()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {});
        Screen screen(*library);
        // An answer holds the chosen paths and an optional error text. The PDF sits in the middle
        // to show that a refused file does not stop the ones after it.
        screen.answers.append({{m_red, m_paper, m_text}, std::nullopt});
        QTest::mouseClick(screen.view->emptyAddButton(), Qt::LeftButton);
        QCOMPARE(screen.requests.size(), 1);
        const LocalMediaLibraryView::FileRequest request = screen.requests.first();
        QCOMPARE(request.purpose, LocalMediaLibraryView::FileRequest::Purpose::importFiles);
        QVERIFY(request.allowsSeveral);
        // Each extension is listed in both cases, since a filter pattern may be matched with
        // regard to case.
        QCOMPARE(request.nameFilters, QStringList{QStringLiteral("Книги (*.epub *.EPUB *.txt *.TXT)")});
        // While the import runs, the button says so and cannot be pressed.
        QVERIFY(library->isImporting());
        QCOMPARE(screen.view->emptyAddButton()->title().shown(), QStringLiteral("Добавление…"));
        QVERIFY(!screen.view->emptyAddButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(library->items().size(), 2, 30000);
        // The failures are reported when the batch ends, which may be after the second book
        // appears in the list, so the message needs its own wait.
        QTRY_VERIFY(library->errorMessage().has_value());
        QVERIFY(!library->isImporting());
        // The name of the file stands before the reason, so the user can tell which one of several
        // was refused.
        QCOMPARE(*library->errorMessage(), QStringLiteral("paper.pdf: Этот формат файла не поддерживается."));
        QCOMPARE(screen.view->bannerLabel()->text(), *library->errorMessage());
        QCOMPARE(screen.view->tileAddButton()->title().shown(), QStringLiteral("Добавить книгу"));
        QCOMPARE(titlesOf(library->items()), (QStringList{QStringLiteral("Том 10"), QStringLiteral("Мелос")}));
        QCOMPARE(screen.view->shownItems().size(), 2);
    }

    void withAFailedManifestEveryLineRepeatsTheLoadFailure()
    {
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("library.json")), "{ broken"));
        // No books are passed, because a store that cannot write refuses every import.
        auto library = libraryWith(root, {});
        QVERIFY(!library->canWrite());
        // Copied before the batch starts, because the batch puts its own report in place of this
        // message.
        const QString loadFailure = library->errorMessage().value_or(QString());
        QVERIFY(!loadFailure.isEmpty());
        Screen screen(*library);
        screen.answers.append({{m_red, m_text}, std::nullopt});
        screen.view->chooseFilesToImport();
        // Each refused file gets its own entry, and entries are joined by a newline. The load
        // failure can itself span several lines, so one entry is not always one line.
        const QString expected = QStringLiteral("red.epub: ") + loadFailure + QStringLiteral("\nМелос.txt: ") + loadFailure;
        QTRY_COMPARE(library->errorMessage().value_or(QString()), expected);
        QVERIFY(library->items().isEmpty());
    }

    void aChooserFailureGoesToTheBannerAndAClosedChooserDoesNothing()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_text});
        Screen screen(*library);
        // No answer is queued, so the chooser returns neither paths nor an error, as after a
        // cancel.
        screen.view->chooseFilesToImport();
        QVERIFY(!library->isImporting());
        QVERIFY(!library->errorMessage());
        // An empty list together with a text means that the chooser itself failed, which must
        // reach the user, unlike a cancel.
        screen.answers.append({{}, QStringLiteral("Портал выбора файлов недоступен.")});
        screen.view->chooseFilesToImport();
        QCOMPARE(library->errorMessage().value_or(QString()), QStringLiteral("Портал выбора файлов недоступен."));
        QCOMPARE(library->items().size(), 1);
    }

    void aChosenCoverReplacesOnlyThatCard()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_red, m_green});
        Screen screen(*library);
        LocalMediaLibraryView& view = *screen.view;
        // These are copies, so the old cover version is still at hand for the comparison after the
        // change.
        const LocalMediaItem red = library->items().at(0);
        const LocalMediaItem green = library->items().at(1);
        LocalMediaLibraryCard* redCard = view.card(red.id);
        LocalMediaLibraryCard* greenCard = view.card(green.id);
        QVERIFY(redCard && greenCard);
        // Both covers must be decoded first, or the count taken for the green card could still
        // grow for reasons of its own.
        QTRY_VERIFY(redCard->coverView()->image() && greenCard->coverView()->image());
        QVERIFY(centreIs(*redCard->coverView()->image(), Qt::red));
        const int greenDecodes = greenCard->coverView()->decodeCount();

        // The card's menu offers the cover alone.
        QMenu* menu = redCard->actions()->makeEditMenu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Выбрать обложку"));
        screen.answers.append({{m_yellowImage}, std::nullopt});
        menu->actions().first()->trigger();
        delete menu;
        QCOMPARE(screen.requests.size(), 1);
        QCOMPARE(screen.requests.first().purpose, LocalMediaLibraryView::FileRequest::Purpose::coverImage);
        QVERIFY(!screen.requests.first().allowsSeveral);
        // The chosen image is named cover.PNG, so the capital spelling has to be among the
        // patterns.
        QVERIFY(screen.requests.first().nameFilters.first().contains(QStringLiteral("*.png *.PNG")));

        // The version goes up by one when the new cover is in place. It tells a view that the
        // picture changed even where the path did not.
        QTRY_COMPARE(library->item(red.id)->coverVersion, red.coverVersion + 1);
        // The same card, its old picture kept until the new one is decoded.
        QCOMPARE(view.card(red.id), redCard);
        // The image must never be empty in between, or the card would flash its placeholder.
        QVERIFY(redCard->coverView()->image());
        QTRY_VERIFY(centreIs(*redCard->coverView()->image(), Qt::yellow));
        // An unchanged count shows that the refresh of the list did not make the other card decode
        // its cover again.
        QCOMPARE(greenCard->coverView()->decodeCount(), greenDecodes);
        QVERIFY(!library->errorMessage());
    }

    void aStaleDecodeIsDroppedAndAMissingCoverShowsThePlaceholder()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_red, m_green});
        const QString redCover = library->coverPath(library->items().at(0));
        const QString greenCover = library->coverPath(library->items().at(1));
        // The cache is shared by the whole process. Clearing it makes sure that both covers below
        // really have to be decoded.
        LocalMediaCoverCache::shared().clear();
        LocalMediaCoverView cover(QStringLiteral("books.vertical"));
        cover.resize(200, 200);
        QSignalSpy loaded(&cover, &LocalMediaCoverView::coverLoaded);
        cover.setCover(redCover, 0);
        // The second cover is set before the event loop can deliver the result of the first, so
        // the red decode is out of date whenever it ends.
        cover.setCover(greenCover, 0);
        QTRY_COMPARE(loaded.size(), 1);
        // Only the current key's run reports: once both decodes have ended
        // and their signals are through, the red one's result shows nowhere.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 1);
        QVERIFY(centreIs(*cover.image(), Qt::green));

        // A cover that cannot be read still ends in coverLoaded, only without an image, so waiting
        // code is not left hanging.
        cover.setCover(root.filePath(QStringLiteral("none/cover.jpg")), 0);
        QVERIFY(cover.image()); // the old picture until the result
        QTRY_COMPARE(loaded.size(), 2);
        QVERIFY(!cover.image());
        // A cover that fails to load is a matter for the placeholder and puts nothing into the
        // store's message.
        QVERIFY(!library->errorMessage());
    }

    void deletionAsksFirst()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_red, m_green});
        Screen screen(*library);
        // Clicks go through the window system here, so they need a window that is really on
        // screen.
        QVERIFY(screen.exposed);
        LocalMediaLibraryView& view = *screen.view;
        const LocalMediaItem red = library->items().at(0);
        LocalMediaLibraryCard* card = view.card(red.id);
        QVERIFY(card);
        QCOMPARE(card->actions()->deleteButton()->toolTip(), QStringLiteral("Удалить из библиотеки"));

        QTest::mouseClick(card->actions()->deleteButton(), Qt::LeftButton);
        // QPointer turns null when the sheet is destroyed, which is how the test waits for the end
        // of the dismissal.
        QPointer<KorvanelSheet> sheet = view.deletionSheet();
        QVERIFY(sheet && sheet->isPresented());
        QCOMPARE(view.deletionTarget()->id, red.id);
        QStringList texts;
        // The buttons carry their texts elsewhere, so the labels are just the heading and the
        // explanation, in that order.
        for (KorvanelLabel* label : sheet->findChildren<KorvanelLabel*>())
            texts.append(label->text());
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Удалить из библиотеки?"),
                              QStringLiteral("Локальная копия и прогресс будут удалены. Исходный файл останется на месте.")}));
        auto* cancel = sheet->findChild<SettingsPrimaryButton*>(QStringLiteral("cancel"));
        QCOMPARE(cancel->title().shown(), QStringLiteral("Отмена"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(!view.deletionTarget());
        QCOMPARE(library->items().size(), 2);

        // A click beside the sheet dismisses it too; the item stays.
        view.confirmDeletion(red);
        sheet = view.deletionSheet();
        // The point lies near the corner of the window, outside the sheet in the middle.
        QTest::mouseClick(&screen.window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!sheet);
        QVERIFY(!view.deletionTarget());
        QCOMPARE(library->items().size(), 2);

        view.confirmDeletion(red);
        sheet = view.deletionSheet();
        auto* remove = sheet->findChild<SettingsPrimaryButton*>(QStringLiteral("remove"));
        QCOMPARE(remove->title().shown(), QStringLiteral("Удалить"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        // The item leaves the store only through this button. Both ways of dismissing the sheet
        // above left two items.
        QCOMPARE(library->items().size(), 1);
        QCOMPARE(view.shownItems().size(), 1);
        // Either answer will do: no card for the id, or one that the grid no longer lists among
        // its cards.
        QVERIFY(!view.card(red.id) || !view.cards().contains(view.card(red.id)));
        // The copy of the item taken at the start still gives the folder's path after the item has
        // left the list.
        QVERIFY(!QDir(library->folderPath(red)).exists());
    }

    void aTappedCardClearsTheBannerAndOpens()
    {
        QTemporaryDir root;
        auto library = libraryWith(root, {m_red, m_text});
        Screen screen(*library);
        library->setErrorMessage(QStringLiteral("старая ошибка"));
        const LocalMediaItem item = screen.view->shownItems().first();
        // The starting text is neither empty nor the old error, so the last check cannot pass if
        // the callback never stored anything.
        std::optional<QString> messageAtOpen = QStringLiteral("unset");
        // Reads the message from within the open callback, which proves that the banner is cleared
        // before the item opens and not after.
        screen.whenOpened = [&] { messageAtOpen = library->errorMessage(); };
        QTest::mouseClick(screen.view->card(item.id)->openButton(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(screen.opened.size(), 1);
        // The callback receives the whole item as the grid showed it before the click.
        QCOMPARE(screen.opened.first(), item);
        QVERIFY(!messageAtOpen);
    }
};

// Unlike the store's tests, these need a QApplication, which this main creates for the widgets.
QTEST_MAIN(MediaLibraryViewTest)
#include "tst_media_library_view.moc"
