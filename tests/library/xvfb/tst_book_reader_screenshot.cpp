// The reader on a Japanese page with a word's card beside it, as the X
// server shows it, kept as "book-reader.png" under the build folder; a
// picture of one colour fails (a broken paint path shows only the background).

#include "../keychain/BookReaderRig.h"

#include "library/BookParagraphView.h"
#include "presentation/LookupResultCard.h"
#include "support/ScreenPictures.h"

#include <QDir>
#include <QTest>

using namespace korvanel;
using namespace korvanel::testing;

class BookReaderScreenshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readerWithACard()
    {
        BookReaderRig rig;
        const LocalMediaItem item = rig.importBook(QStringLiteral("吾輩は猫である"), 2, 60);
        QVERIFY(rig.open(item));
        rig.view->selectWord(QStringLiteral("猫"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.view->lookupHit().has_value(), kNetworkWait);
        QVERIFY(!rig.view->paragraphViews().first()->highlightedRanges().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QTest::qWait(200);
        const QImage picture = grabFromScreen(rig.window);
        QVERIFY(!picture.isNull());
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
        QVERIFY(picture.save(QDir(QStringLiteral(KORVANEL_SCREENSHOT_DIR)).filePath(QStringLiteral("book-reader.png"))));
        QVERIFY2(distinctColours(picture, 16) >= 16, "the reader is one colour");
    }
};

QTEST_MAIN(BookReaderScreenshotTest)
#include "tst_book_reader_screenshot.moc"
