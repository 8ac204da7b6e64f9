// The subtitle overlay and the hover card on a real X server, driven by
// real pointer motion and buttons through the XTEST extension while libmpv
// plays the clip: resting on a word pauses the video and shows its card
// beside it (photographed), the pointer on the card keeps it, leaving it
// resumes playback; the box is dragged to an edge and stops there.

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleParser.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoPictureView.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"

#include "../VideoFixtures.h"
#include "presentation/xvfb/ResidentGLDriver.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <memory>

using namespace korvanel;

namespace {

// An upper limit in milliseconds, not a delay: the waits below return as soon as their condition
// holds.
constexpr int wait = 60'000;

// Borrows Qt's own connection, which exists only on the X11 platform; the helpers below depend on
// it.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window of the first screen. Pointer positions sent to the server are relative to it.
xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Real pointer motion to a global position (device pixels are logical ones on Xvfb).
void movePointer(QPoint to)
{
    // The zero after the event type makes the position absolute; a one would make it a move
    // relative to the pointer.
    xcb_test_fake_input(connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(to.x()), int16_t(to.y()), 0);
    // XCB only queues requests. Without the flush the motion could stay in the client's buffer
    // while the test waits for its effect.
    xcb_flush(connection());
}

void button(bool press)
{
    // Presses the left button wherever the pointer is at that moment, as the position of a button
    // event is not used. The pointer therefore has to be moved first.
    xcb_test_fake_input(connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection());
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

// The tests share one window and one player, and Qt Test runs them in the order they are declared.
// The card test has to end with the video playing, because the drag test checks that it still
// plays without starting it.
class OverlayPointerTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<SettingsStore> m_settings;
    FakeClock m_clock;
    std::unique_ptr<KeychainTokenStore> m_tokens;
    std::unique_ptr<KorvanelModel> m_model;
    std::unique_ptr<LocalMediaLibrary> m_library;
    std::unique_ptr<LocalVideoPlayerState> m_player;
    VideoModuleValues m_values;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window through its layout, so it is no longer valid once cleanupTestCase resets
    // the window.
    VideoModuleView* m_screen = nullptr;
    QString m_clip;

    // Gives the first view with this text, or null when the line has no such word.
    SubtitleOverlayWord* word(const QString& text) const
    {
        for (SubtitleOverlayWord* view : m_screen->subtitleLayer()->wordViews()) {
            if (view->word() == text)
                return view;
        }
        return nullptr;
    }
    VideoScreenState& state() const { return m_screen->screenState(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the player is built below, which is given no backend of its own.
        MpvPlaybackBackend::setDefaultOutputs(QString(), QStringLiteral("null"));
        m_service = std::make_unique<StandInService>();
        SampleAccount::install(*m_service, m_clock.now());
        ServiceEndpointTestSeam::pointAt(*m_service);
        KorvanelAPIClient::invalidateReads();
        m_settings = std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        m_settings->set(QStringLiteral("themeMode"), QStringLiteral("light"));
        KorvanelLocalization::setSettingsStore(m_settings.get());
        m_tokens = std::make_unique<KeychainTokenStore>();
        m_tokens->save(SampleAccount::token());
        PlatformServices platform;
        platform.captureTools = std::make_shared<DesktopMiningCaptureTools>();
        m_model = std::make_unique<KorvanelModel>(*m_settings, m_clock, *m_tokens, platform);
        m_library = std::make_unique<LocalMediaLibrary>(m_folder.filePath(QStringLiteral("library")));
        m_player = std::make_unique<LocalVideoPlayerState>(*m_settings);
        m_clip = m_folder.filePath(QStringLiteral("pattern.mp4"));
        QVERIFY(test::makeClip(m_clip, {12, 100000, false, QStringLiteral("640x360")}));
        // One line lasts from 0 to 12 seconds, so there are words to point at wherever playback
        // stands. It is parsed once and given to both the values and the player, since a second
        // parse would give the cue a different id.
        const VideoSubtitleTrack cues =
            SubtitleParser::parse(QStringLiteral("1\n00:00:00,000 --> 00:00:12,000\n猫が<b>本</b>を食べる。\n"));
        m_values.setSubtitles(cues);
        m_player->setSubtitleCues(cues);
        m_values.setVideoPath(m_clip);
        m_values.setVideoTitle(QStringLiteral("Урок 1"));

        m_window = std::make_unique<QWidget>();
        KorvanelSystemAppearance* system = new KorvanelSystemAppearance(m_window.get());
        new KorvanelAppearanceModifier(m_window.get(), *m_settings, *system);
        m_window->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_screen = new VideoModuleView(*m_model, *m_library, *m_player, m_values, *m_settings, {});
        column->addWidget(m_screen);
        // At 1280 by 900 from the screen's origin, the point (1270, 890) lies in the bottom right
        // corner of the window. The tests use it to take the pointer off the word and the card.
        m_window->resize(1280, 900);
        m_window->move(0, 0);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        movePointer(QPoint(1270, 890)); // away from the picture
        VideoPictureView* picture = m_screen->pictureArea()->picture();
        QVERIFY(picture);
        // The picture needs its render context before there is anything to draw, so the load waits
        // for it.
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasRenderContext(), wait);
        m_player->load(m_clip, true, 1.0);
        // The state reports the wished 1.0 even before the restore lands. Passing 1.3 shows that
        // the video really runs.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->isPlaying() && m_player->currentTime() > 1.3, wait);
        QTRY_VERIFY_WITH_TIMEOUT(picture->renderedFrames() > 3, wait);
        QTRY_VERIFY(m_screen->subtitleLayer()->isVisible());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_player.reset();
        m_library.reset();
        m_model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        m_service.reset();
        // The localization was given a plain pointer, so it is taken back while the settings still
        // exist.
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    void restingOnAWordShowsItsCard()
    {
        // The markup of the file is gone; the words are plain text.
        QCOMPARE(m_screen->subtitleLayer()->words(),
                 (QStringList{QStringLiteral("猫"), QStringLiteral("が"), QStringLiteral("本"), QStringLiteral("を"),
                              QStringLiteral("食べる")}));
        SubtitleOverlayWord* cat = word(QStringLiteral("猫"));
        movePointer(centreOf(cat));
        QTRY_COMPARE_WITH_TIMEOUT(state().hoveredWord(), std::optional<QString>(QStringLiteral("猫")), wait);
        QVERIFY(cat->isHovering());
        QVERIFY(!m_player->isPlaying());
        // The card needs the service's answer, so it comes later than the pause, which is already
        // in force when the word counts as hovered.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->lookupLayer()->shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        QCOMPARE(state().hoveredHit()->jp, QStringLiteral("猫"));
        // The draft's title joins the video's title with the bounds of the line.
        QCOMPARE(state().miningDraft()->title(), QStringLiteral("Урок 1 · 0.0–12.0 s"));
        const QRect card = m_screen->lookupLayer()->geometry();
        // The card lies wholly above the subtitle box and so does not cover the word being read.
        QVERIFY(card.bottom() < m_screen->subtitleLayer()->geometry().top());
        QVERIFY(cat->isSelected());

        // The photograph: the line over the clip, the card beside the word.
        // Taken once the card is on the screen: its header row, over the
        // colour bars of the clip, is one even colour.
        const QRect onWindow(m_screen->lookupLayer()->mapTo(m_window.get(), QPoint(0, 0)), card.size());
        // A strip four pixels high near the card's top edge. It starts 20 pixels in and ends 60
        // before the right edge.
        const QRect header(onWindow.left() + 20, onWindow.top() + 6, onWindow.width() - 80, 4);
        QImage shot;
        const auto cardShown = [&] {
            // Assigned to the outer variable, so the picture saved below is the very one that
            // passed the check.
            shot = grabFromScreen(*m_window);
            return inkIn(shot, header, shot.pixelColor(header.topLeft())) == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(cardShown(), wait);
        // An empty or plain window would not reach 200 colours; the clip behind the card does.
        QVERIFY(distinctColours(shot, 200) >= 200);
        const QString folder = QStringLiteral(KORVANEL_SCREENSHOT_DIR);
        // Saving an image does not create missing folders.
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("video-overlay.png"))));

        // Onto the card: it stays; away from everything: it goes and playback resumes.
        movePointer(centreOf(m_screen->lookupLayer()));
        QTRY_VERIFY_WITH_TIMEOUT(state().isHoveringLookupCard(), wait);
        // The word is no longer hovered, yet the card stays: the pointer on the card is enough to
        // keep it, and no dismissal is left waiting.
        QVERIFY(!state().hoveredWord());
        QVERIFY(!m_screen->isHoverDismissalPending());
        QCOMPARE(m_screen->lookupLayer()->shown(), VideoLookupLayer::Shown::card);
        QSignalSpy gone(&state(), &VideoScreenState::hoveredHitChanged);
        movePointer(QPoint(1270, 890));
        QTRY_VERIFY_WITH_TIMEOUT(!state().isHoveringLookupCard(), wait);
        QVERIFY(gone.wait(wait));
        QCOMPARE(m_screen->lookupLayer()->shown(), VideoLookupLayer::Shown::nothing);
        QVERIFY(m_player->isPlaying());
    }

    void dragsTheBoxToAnEdge()
    {
        VideoSubtitleLayer* layer = m_screen->subtitleLayer();
        const QWidget* canvas = m_screen->pictureArea();
        const QPoint from = centreOf(layer->dragHandle());
        movePointer(from);
        // Waits until Qt has seen the motion, so that the press lands on the box and not where the
        // pointer was before.
        QTRY_VERIFY_WITH_TIMEOUT(layer->underMouse(), wait);
        button(true);
        // In steps, as a hand moves: past the top left corner of the picture.
        for (int step = 1; step <= 10; ++step)
            movePointer(from + QPoint(-100 * step, -60 * step));
        button(false);
        const QSizeF size = layer->size();
        // The offset counts from the resting place, centred and 14 pixels above the bottom; the
        // box stops 14 pixels from the edges. On a canvas of 1000 by 600 a box of 400 by 100 rests
        // at (300, 486), so the limit is (-286, -472) and the corner ends at (14, 14).
        const QSizeF limit(-((canvas->width() - size.width()) / 2 - 14), size.height() + 28 - canvas->height());
        QTRY_COMPARE_WITH_TIMEOUT(state().subtitleOffset(), limit, wait);
        QCOMPARE(layer->geometry().topLeft(), QPoint(14, 14));
        QVERIFY(m_player->isPlaying()); // a drag is no click on the picture
        // Puts the shared state back, with the box in its resting place and the video paused.
        state().setSubtitleOffset(QSizeF(0, 0));
        m_player->pause();
    }
};

int main(int argc, char* argv[])
{
    // Comes before the application object, and so before Qt can load any GL driver. This is why
    // the file has its own main instead of a Qt Test macro.
    keepGLDriverResident();
    QApplication app(argc, argv);
    OverlayPointerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_overlay_pointer.moc"
