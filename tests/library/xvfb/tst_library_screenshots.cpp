// The books grid with three covered books as the X server shows it, in the
// light and the dark appearance, written to the build folder's screenshots
// (library-books.png, library-books-dark.png); it fails when the frame is one
// colour or a cover is not where its card is.

#include "library/LocalMediaCoverView.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "library/LibraryBookFixtures.h"
#include "library/LibraryFixtures.h"
#include "support/ScreenPictures.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

using namespace korvanel;
using namespace korvanel::test;

// The settings in m_russian live as long as the test object, so they carry over from one row to
// the next: each row has to write its own theme before it builds a window.
class LibraryScreenshotsTest : public QObject {
    Q_OBJECT

    RussianInterface m_russian;

private Q_SLOTS:
    void theBooksGridPaints_data()
    {
        QTest::addColumn<QString>("themeMode");
        QTest::addColumn<QString>("file");
        QTest::newRow("light") << QStringLiteral("light") << QStringLiteral("library-books.png");
        QTest::newRow("dark") << QStringLiteral("dark") << QStringLiteral("library-books-dark.png");
    }
    void theBooksGridPaints()
    {
        QFETCH(QString, themeMode);
        QFETCH(QString, file);
        // The pictures are meant to come from an X server; under another platform plugin, such as
        // offscreen, the test stops here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
        QTemporaryDir sources;
        QTemporaryDir root;
        // Declared after both temporary directories, so it is destroyed before they are removed
        // from disk.
        LocalMediaLibrary library(root.path());
        completed(library.load());
        const QList<std::pair<QString, QColor>> books{{QStringLiteral("Кокоро"), QColor(200, 40, 40)},
                                                      {QStringLiteral("Том 2"), QColor(40, 150, 60)},
                                                      {QStringLiteral("Снежная страна"), QColor(40, 70, 200)}};
        int number = 0;
        for (const auto& [title, colour] : books) {
            const QString path = writeCoveredBook(sources.path(), QStringLiteral("book%1.epub").arg(++number), title, colour);
            QVERIFY(completed(library.importFile(path, LocalMediaKind::book)));
        }

        m_russian.settings.set(QStringLiteral("themeMode"), themeMode);
        QWidget window;
        KorvanelSystemAppearance system;
        new KorvanelAppearanceModifier(&window, m_russian.settings, system);
        window.setAutoFillBackground(true);
        window.resize(900, 720);
        auto* view = new LocalMediaLibraryView(
            library, LocalMediaKind::book, [](const LocalMediaItem&) {}, &window);
        view->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(view->cards().size(), 3);
        // The images may come later than the cards, so each is waited for with events running; the
        // colour checks below need them.
        for (LocalMediaLibraryCard* card : view->cards())
            QTRY_VERIFY(card->coverView()->image());

        // Kept outside the lambda: the last frame taken must outlive the wait, as it is saved and
        // checked even when the wait failed.
        QImage frame;
        const auto painted = [&] {
            frame = grabFromScreen(window);
            if (frame.isNull() || distinctColours(frame, 16) < 16)
                return false;
            // Each card's cover in its own colour, at the middle of its square.
            for (const auto& [title, colour] : books) {
                for (LocalMediaLibraryCard* card : view->cards()) {
                    if (card->item().title != title)
                        continue;
                    LocalMediaCoverView* cover = card->coverView();
                    // The widget works in logical pixels and the frame in device pixels: at a
                    // ratio of 2 a middle at (100, 150) is read at (200, 300).
                    const QPoint middle = cover->mapTo(&window, cover->rect().center()) * window.devicePixelRatio();
                    const QColor seen = frame.pixelColor(middle);
                    // The differences of the three channels are added up and may reach 30. For the
                    // cover (200, 40, 40) a pixel (190, 50, 45) gives 10 + 10 + 5 = 25 and passes.
                    // The two closest book colours, green and blue, are 0 + 80 + 140 = 220 apart,
                    // so one cover cannot pass for another.
                    if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                            + std::abs(seen.blue() - colour.blue())
                        > 30)
                        return false;
                }
            }
            return true;
        };
        // The result is held back until the picture is saved, so a failed run still leaves the
        // frame to look at.
        const bool wasPainted = QTest::qWaitFor(painted, 5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/") + file;
        QVERIFY2(frame.save(name), qPrintable(name));
        // Tested before wasPainted, so that a blank window is reported as such and not as missing
        // covers.
        QVERIFY2(distinctColours(frame, 2) > 1, "the frame is one colour");
        QVERIFY2(wasPainted, "the covers are not shown on their cards");
    }
};

QTEST_MAIN(LibraryScreenshotsTest)
#include "tst_library_screenshots.moc"
