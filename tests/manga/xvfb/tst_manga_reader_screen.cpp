// The manga reader on a real X server: a spread read right to left with
// mining on and the recognised words framed, grabbed from the screen into
// <build>/screenshots/manga-reader.png; a bubble read from a real mouse
// drag, and wheel zoom over the pages.

#include "manga/MangaPageCanvas.h"
#include "manga/MangaPageView.h"
#include "support/ScreenPictures.h"

#include "../keychain/MangaScreenRig.h"

#include <QDir>
#include <QScrollArea>
#include <QWheelEvent>

#include <cmath>

using namespace korvanel;
using namespace korvanel::testing;

class MangaReaderScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs one reader through a whole session: open, recognise, drag, look up, grab, zoom. Later
    // steps use the widgets and the scale of earlier ones, so their order matters.
    void showsASpreadWithItsWords()
    {
        MangaScreenRig rig;
        std::optional<LocalMediaItem> item = rig.importManga(QStringLiteral("Ночной поезд.cbz"), 4, QSize(700, 1000));
        QVERIFY(item);
        // The mode, direction and page are stored before the manga is opened. The local item still
        // has the old values, which is why the open below reads it from the library again.
        rig.library->update(item->id, true, [](LocalMediaItem& changed) {
            changed.mangaMode = MangaReadingMode::spread;
            changed.mangaRightToLeft = true;
            changed.pageIndex = 1;
        });
        MangaModuleView& screen = rig.makeScreen();
        QVERIFY(rig.open(*rig.library->item(item->id)));
        rig.state->setMiningEnabled(true);
        QCOMPARE(screen.canvas()->displayedPages(), (QList<qint64>{2, 1}));
        // The views are looked up by page number, not by place: in a spread read right to left,
        // page 1 stands on the right.
        MangaPageView* right = screen.canvas()->pageViews().value(1);
        MangaPageView* left = screen.canvas()->pageViews().value(2);
        QVERIFY(left && right);
        QVERIFY(left->x() < right->x());
        QTRY_VERIFY_WITH_TIMEOUT(!left->wordBoxes().isEmpty() && !right->wordBoxes().isEmpty(), 90000);

        // A drag over the bubble of the right page reads it.
        QTRY_VERIFY(right->isVisible() && !right->image().isNull());
        // The bubble is given in image pixels and the mouse moves in widget points, so its edges
        // are scaled. The drag starts and ends 6 image pixels outside the bubble to take in all of
        // its text.
        const double scale = right->pageSize().width() / right->image().width();
        const QPoint from((rig.bubble.left() - 6) * scale, (rig.bubble.top() - 6) * scale);
        const QPoint to((rig.bubble.right() + 6) * scale, (rig.bubble.bottom() + 6) * scale);
        QTest::mousePress(right, Qt::LeftButton, Qt::NoModifier, from);
        // Multiplying before dividing by 8 keeps the integer steps even and lets the last one land
        // on the drag's end point.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(right, from + (to - from) * step / 8);
        QVERIFY(right->selection().has_value());
        QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!right->selection().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(screen.selectedText().startsWith(QStringLiteral("今日は")), 60000);
        // Either a card or an error ends the lookup, so the test does not depend on the answer
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(screen.lookupCard() || screen.lookupError(), kNetworkWait);

        QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR));
        QImage frame;
        // Grabs again until the frame has at least 16 distinct colours, which a blank window does
        // not reach.
        const bool painted = QTest::qWaitFor(
            [&] {
                frame = grabFromScreen(rig.window);
                return distinctColours(frame, 16) >= 16;
            },
            5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/manga-reader.png");
        // The frame is saved before the check for blankness, so a failed run leaves its picture to
        // look at.
        QVERIFY2(frame.save(name), qPrintable(name));
        QVERIFY2(painted, "the reader's frame is blank");

        // One notch of the wheel over the pages zooms them.
        QWidget* viewport = screen.canvas()->scrollArea()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // An angle delta of 120 is one notch of a common wheel.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        // From a zoom of 1, one notch gives exp(0.08), about 1.0833.
        QVERIFY(std::abs(screen.zoom() - std::exp(0.08)) < 1e-9);
        // The scale was taken before the zoom, so the right side is the page's old width.
        QTRY_VERIFY(right->width() > int(right->image().width() * scale));
    }
};

QTEST_MAIN(MangaReaderScreenTest)
#include "tst_manga_reader_screen.moc"
