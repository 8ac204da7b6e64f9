// Full-screen playback on the offscreen platform: one window made once and
// hidden between presentations, the deferred entry that checks it is still
// wanted, the ways out (exit, Esc, the bar's button, leaving full screen,
// closing, the screen's back action and disappearance), the screen without
// its bar meanwhile, the side panel's width and controls, clicks on the
// canvas, and keys that act once, through the full-screen window.

#include "video/FullscreenVideoView.h"
#include "video/FullscreenVideoWindow.h"
#include "video/SubtitleTranscriptView.h"
#include "video/VideoControlBar.h"
#include "video/VideoFullscreenWindowController.h"
#include "video/VideoKeyboardMonitor.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"
#include "video/VideoSubtitlePanel.h"

#include "ScreenRig.h"
#include "presentation/PhraseTranslation.h"
#include "ui/SymbolButton.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace korvanel;
using korvanel::test::ScreenRig;

namespace {

void press(QWidget* window, quint32 code)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, code, 0, 0, QString());
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

struct Shown {
    ScreenRig rig;
    Shown()
    {
        rig.window->show();
        rig.window->activateWindow();
    }
    VideoFullscreenWindowController& controller() const { return rig.screen->fullscreenController(); }
    // Opens full screen and lets the deferred entry run.
    FullscreenVideoView* present()
    {
        rig.screen->toggleFullscreen();
        QCoreApplication::processEvents();
        return rig.screen->fullscreenView();
    }
};

} // namespace

class FullscreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presentsOneWindowAgainAndAgain()
    {
        Shown shown;
        ScreenRig& rig = shown.rig;
        VideoControlBar* bar = rig.screen->controlBar();
        QCOMPARE(bar->fullscreenButton()->toolTip(), QStringLiteral("Во весь экран"));
        QVERIFY(!bar->isFullscreenForm());
        QVERIFY(!shown.controller().window());
        rig.at(4.0, true);

        QSignalSpy changes(&shown.controller(), &VideoFullscreenWindowController::isPresentedChanged);
        bar->fullscreenButton()->click();
        QVERIFY(shown.controller().isPresented());
        QPointer<FullscreenVideoWindow> window = shown.controller().window();
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->isFullScreen()); // entered one turn later
        QTRY_VERIFY(window->isFullScreen());
        QVERIFY(rig.player->isPlaying()); // nothing changes for the player
        QVERIFY(bar->isHidden());
        FullscreenVideoView* view = rig.screen->fullscreenView();
        QCOMPARE(window->content(), view);
        QVERIFY(view->controlBar()->isFullscreenForm());
        QCOMPARE(view->controlBar()->fullscreenButton()->toolTip(), QStringLiteral("Выйти из полноэкранного режима"));
        QCOMPARE(view->exitButton()->text(), QStringLiteral("Выйти из полноэкранного режима"));

        // The panel as the user leaves it is not how the next presentation opens.
        view->panel()->hideButton()->click();
        QVERIFY(!view->isSubtitlePanelVisible());
        QVERIFY(view->subtitlesButton()->isVisibleTo(view));
        view->subtitlesButton()->click();
        QVERIFY(view->isSubtitlePanelVisible());
        QVERIFY(!view->subtitlesButton()->isVisibleTo(view));
        view->panel()->timecodesButton()->click();
        QVERIFY(!view->panel()->isTimecodesExpanded());
        QVERIFY(!view->panel()->transcript()->isVisibleTo(view));
        view->panel()->hideButton()->click();

        view->exitButton()->click();
        QVERIFY(!shown.controller().isPresented());
        QVERIFY(window && !window->isVisible()); // hidden, kept
        QVERIFY(!bar->isHidden());
        QCOMPARE(changes.size(), 2);

        FullscreenVideoView* again = shown.present();
        QCOMPARE(shown.controller().window(), window.data());
        QVERIFY(again != view);
        QCOMPARE(window->content(), again);
        QVERIFY(again->isSubtitlePanelVisible());
        QVERIFY(again->panel()->isTimecodesExpanded());
        again->controlBar()->fullscreenButton()->click();
        QVERIFY(!shown.controller().isPresented());
        QVERIFY(!window->isVisible());
    }

    void endsEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("full screen left") << QStringLiteral("state");
        QTest::newRow("window closed") << QStringLiteral("close");
        QTest::newRow("back") << QStringLiteral("back");
        QTest::newRow("disappearance") << QStringLiteral("disappear");
    }

    void endsEveryWayOut()
    {
        QFETCH(QString, way);
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.at(4.0, true);
        shown.present();
        FullscreenVideoWindow* window = shown.controller().window();
        QTRY_VERIFY(window->isFullScreen());
        // A word hovered in full screen pauses the video for its card.
        rig.at(5.5, true);
        VideoSubtitleLayer* layer = rig.screen->fullscreenView()->subtitleLayer();
        QVERIFY(!layer->words().isEmpty());
        Q_EMIT layer->wordHovered(layer->words().constFirst(), true, QRectF(10, 10, 20, 20));
        QVERIFY(!rig.player->isPlaying());
        QCOMPARE(rig.screen->screenState().hoveredWord(), std::optional<QString>(layer->words().constFirst()));
        if (way == QLatin1String("escape"))
            press(window, videokeys::escape);
        else if (way == QLatin1String("state"))
            window->setWindowState(Qt::WindowNoState); // as the window manager does it
        else if (way == QLatin1String("close"))
            QVERIFY(window->close());
        else if (way == QLatin1String("back"))
            rig.screen->backButton()->click();
        else
            rig.screen->disappear();
        QVERIFY(!shown.controller().isPresented());
        QVERIFY(!window->isVisible());
        QCOMPARE(shown.controller().window(), window);
        QVERIFY(!rig.screen->controlBar()->isHidden());
        // The lookup closed, and playback paused by it went on (leaving the screen pauses).
        QCOMPARE(rig.screen->screenState().hoveredWord(), std::nullopt);
        QCOMPARE(rig.screen->screenState().selectedWord(), std::nullopt);
        QCOMPARE(rig.player->isPlaying(), way != QLatin1String("disappear"));
    }

    // While full screen is presented the screen's own overlay is out of
    // sight and out of the pointer's way; the full-screen one shows the
    // line, and a place the line was dragged to stays the screen's.
    void showsOneOverlayAtATime()
    {
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.at(5.5, false);
        VideoSubtitleLayer* own = rig.screen->subtitleLayer();
        QCOMPARE(own->text(), std::optional<QString>(QStringLiteral("<b>二つ目</b>")));
        QVERIFY(!own->graphicsEffect());
        FullscreenVideoView* view = shown.present();
        QCOMPARE(view->subtitleLayer()->text(), own->text());
        for (QWidget* layer : {static_cast<QWidget*>(own), static_cast<QWidget*>(rig.screen->lookupLayer())}) {
            QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
            QVERIFY(layer->graphicsEffect());
        }
        QVERIFY(!view->subtitleLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
        rig.screen->screenState().setSubtitleOffset(QSizeF(30, -40));
        Q_EMIT view->subtitleLayer()->wordSelected(view->subtitleLayer()->words().constFirst(), QRectF());
        QVERIFY(rig.screen->screenState().selectedWord().has_value());
        view->exitButton()->click();
        QCOMPARE(rig.screen->screenState().subtitleOffset(), QSizeF(30, -40));
        QVERIFY(!rig.screen->screenState().selectedWord().has_value());
        QVERIFY(!own->graphicsEffect());
        QVERIFY(!own->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Ended in the same turn as it began: the window never enters full screen.
    void dismissBeforeTheEntryKeepsItOut()
    {
        Shown shown;
        shown.rig.screen->toggleFullscreen();
        shown.rig.screen->toggleFullscreen();
        QVERIFY(!shown.controller().isPresented());
        QCoreApplication::processEvents();
        QVERIFY(!shown.controller().window()->isVisible());
        QVERIFY(!shown.controller().window()->isFullScreen());
    }

    void keysActOnceThroughTheFullScreenWindow()
    {
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.at(1.0, false);
        shown.present();
        FullscreenVideoWindow* window = shown.controller().window();
        press(window, videokeys::right);
        QCOMPARE(rig.player->currentTime(), 6.0);
        press(window, videokeys::space);
        QVERIFY(rig.player->isPlaying());
        // Both windows hand their keys to the one handler: Esc ends full screen
        // from either, and does nothing once it has ended.
        press(rig.window.get(), videokeys::escape);
        QVERIFY(!shown.controller().isPresented());
        press(rig.window.get(), videokeys::escape);
        QVERIFY(!shown.controller().isPresented());
    }

    void sizesThePanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("panel");
        QTest::newRow("1000") << 1000 << 280;
        QTest::newRow("1600") << 1600 << 320;
        QTest::newRow("1142") << 1142 << 320;
        QTest::newRow("600") << 600 << 168;
    }

    void sizesThePanel()
    {
        QFETCH(int, width);
        QFETCH(int, panel);
        QCOMPARE(FullscreenVideoView::panelWidth(width), panel);
        ScreenRig rig;
        FullscreenVideoView view(*rig.model, *rig.player, rig.values, rig.screen->screenState(), rig.settings, {}, {});
        view.resize(width, 700);
        view.show();
        QCOMPARE(view.panel()->width(), panel);
    }

    // The panel follows the current line; without lines it shows a count of
    // none and no translation. A click on the canvas plays or pauses, one on
    // the bar or the panel does not.
    void followsTheLineAndTakesClicks()
    {
        ScreenRig rig;
        FullscreenVideoView view(*rig.model, *rig.player, rig.values, rig.screen->screenState(), rig.settings, {}, {});
        view.resize(1200, 700);
        view.show();
        PhraseTranslationButton* translate = view.panel()->translateButton();
        QVERIFY(!translate->isVisibleTo(&view));
        rig.at(5.5, false);
        QCOMPARE(view.currentCueIndex(), std::optional<qsizetype>(1));
        QVERIFY(translate->isVisibleTo(&view));
        QCOMPARE(translate->lineText(), QStringLiteral("<b>二つ目</b>"));
        QCOMPARE(view.panel()->countLabel()->shownTexts(),
                 QStringList({QStringLiteral("Таймкоды реплик"), QStringLiteral("("), QStringLiteral("3"), QStringLiteral(")")}));

        QTest::mouseClick(view.canvas(), Qt::LeftButton);
        QVERIFY(rig.player->isPlaying());
        QTest::mouseClick(view.controlBar(), Qt::LeftButton, {}, QPoint(view.controlBar()->width() / 2, 2));
        QTest::mouseClick(view.panel(), Qt::LeftButton, {}, QPoint(4, view.panel()->height() - 4));
        QVERIFY(rig.player->isPlaying());
        QTest::mouseClick(view.canvas(), Qt::LeftButton);
        QVERIFY(!rig.player->isPlaying());

        // A line chosen in the transcript plays from its start.
        Q_EMIT view.panel()->transcript()->cueSelected(rig.values.subtitles().at(2));
        rig.backend->land();
        QCOMPARE(rig.player->currentTime(), 8.0);
        QVERIFY(rig.player->isPlaying());

        rig.values.setSubtitles({});
        QCOMPARE(view.panel()->countLabel()->shownTexts().value(0), QStringLiteral("Таймкоды реплик"));
        QVERIFY(!view.panel()->countLabel()->shownTexts().contains(QStringLiteral("3")));
        QVERIFY(!translate->isVisibleTo(&view));
    }
};

QTEST_MAIN(FullscreenTest)
#include "tst_fullscreen.moc"
