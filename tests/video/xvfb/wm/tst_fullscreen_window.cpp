// Full-screen playback under openbox with libmpv drawing through its render
// API: the window manager puts the window in _NET_WM_STATE_FULLSCREEN over
// the whole screen; the one player's picture leaves the screen (its render
// context freed) and is drawn in the full-screen window, and comes back when
// the window manager takes the window out of full screen; the window is
// reused; Esc pressed for real ends it. Photographed as video-fullscreen.png.

#include "video/FullscreenVideoView.h"
#include "video/FullscreenVideoWindow.h"
#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleParser.h"
#include "video/VideoControlBar.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"
#include "video/VideoFullscreenWindowController.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoPictureView.h"

#include "../../VideoFixtures.h"
#include "XPress.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "presentation/xvfb/ResidentGLDriver.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"
#include "ui/SymbolButton.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

using namespace korvanel;

namespace {

// In milliseconds. The QTRY macros given it poll and go on as soon as their condition holds, so
// the full minute is spent only by a step that fails.
constexpr int wait = 60'000;

// The number the X server uses for a name. The request's second argument, 0, has the server create
// the atom if no one has named it yet, so XCB_ATOM_NONE comes back only when there is no reply.
xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = test::xConnection();
    // Waits for the server's answer. The length leaves out the terminating zero, and the reply is
    // malloc'ed memory that falls to the caller to free.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The window manager's _NET_WM_STATE of the window.
QList<xcb_atom_t> wmState(QWidget* window)
{
    xcb_connection_t* c = test::xConnection();
    // The last argument counts 32-bit units, so up to 64 atoms are read. A window without the
    // property gives a reply of length zero, and so an empty list.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    QList<xcb_atom_t> atoms;
    if (reply) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value's length is in bytes and an atom takes four: two states are 8 bytes, 8 / 4 = 2
        // atoms. They are copied out before the reply holding them is freed.
        atoms = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return atoms;
}

// Asks the window manager to take the window out of full screen, as its own key or menu does.
void leaveFullScreenThroughTheWindowManager(QWidget* window)
{
    xcb_connection_t* c = test::xConnection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // The data is read as 32-bit words; those not set below stay zero from the initialisation.
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 0; // remove
    message.data.data32[1] = atom("_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 1;
    // The message names the window but goes to the root window with the substructure masks, since
    // that is where a window manager listens for such requests. Sent to the window itself, it
    // would reach only this program.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited that would push the request out of xcb's buffer. The window manager acts
    // later, so callers have to poll for the result.
    xcb_flush(c);
}

// Colours on a coarse grid: a blank picture has one or two.
int colours(const QImage& image)
{
    // Every seventh pixel each way: a 70×70 image gives 10×10 = 100 samples. An empty image gives
    // 0.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

} // namespace

// The whole passage is one test, since each step starts from the state the one before it left: the
// same player, screen and full-screen window.
class FullscreenWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Members are destroyed in reverse order, so what is built from the settings goes before them,
    // and the folder holding their file goes last.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<LocalizationStore> m_scope;
    FakeClock m_clock;
    std::unique_ptr<KeychainTokenStore> m_tokens;
    std::unique_ptr<KorvanelModel> m_model;

private Q_SLOTS:
    void initTestCase()
    {
        // The atoms, window properties and key presses all need Qt's X11 connection, which another
        // platform plugin would not give.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Set before the test makes its player; libmpv's null audio output needs no sound device.
        MpvPlaybackBackend::setDefaultOutputs(QString(), QStringLiteral("null"));
        m_settings = std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        m_settings->set(QStringLiteral("themeMode"), QStringLiteral("dark"));
        m_scope = std::make_unique<LocalizationStore>(*m_settings);
        m_tokens = std::make_unique<KeychainTokenStore>();
        m_model = std::make_unique<KorvanelModel>(*m_settings, m_clock, *m_tokens);
    }

    void cleanupTestCase() { m_model.reset(); }

    void movesThePictureIntoTheFullScreenWindowAndBack()
    {
        const QString clip = m_folder.filePath(QStringLiteral("pattern.mp4"));
        QVERIFY(test::makeClip(clip));
        LocalMediaLibrary library(m_folder.filePath(QStringLiteral("library")));
        LocalVideoPlayerState player(*m_settings);
        VideoModuleValues values;
        values.setVideoPath(clip);
        values.setVideoTitle(QStringLiteral("Урок 1: テスト"));
        const VideoSubtitleTrack cues = SubtitleParser::parse(
            QStringLiteral("1\n00:00:00,500 --> 00:00:02,000\nこんにちは、世界。\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                           "今日は<i>いい天気</i>ですね。\n\n3\n00:00:05,000 --> 00:00:07,000\n駅まで歩いて行きましょう。\n"));
        values.setSubtitles(cues);
        player.setSubtitleCues(cues);
        // Declared after the library, player and values, so it is destroyed first and takes the
        // screen, which was handed references to them, along as its child.
        QWidget window;
        auto* system = new KorvanelSystemAppearance(&window);
        new KorvanelAppearanceModifier(&window, *m_settings, *system);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* screen = new VideoModuleView(*m_model, library, player, values, *m_settings, {});
        column->addWidget(screen);
        window.resize(1100, 800);
        window.show();
        // Active rather than just exposed, so the window manager has taken charge of the window
        // before full screen is asked for.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        VideoPictureView* own = screen->pictureArea()->picture();
        QVERIFY(own);
        QTRY_VERIFY_WITH_TIMEOUT(own->hasRenderContext(), wait);
        // 2.6 s lies inside the second cue, 2.5 to 4.0 s, whose text holds the word looked for
        // below.
        player.load(clip, true, 2.6);
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && own->renderedFrames() > 2, wait);

        screen->controlBar()->fullscreenButton()->click();
        VideoFullscreenWindowController& controller = screen->fullscreenController();
        QVERIFY(controller.isPresented());
        FullscreenVideoWindow* full = controller.window();
        // The controller counts as presented right after the click, but the window manager sets
        // the property in its own time.
        QTRY_VERIFY_WITH_TIMEOUT(wmState(full).contains(atom("_NET_WM_STATE_FULLSCREEN")), wait);
        QTRY_COMPARE_WITH_TIMEOUT(full->geometry(), full->screen()->geometry(), wait);
        QVERIFY(!own->hasRenderContext()); // freed before the other was made
        FullscreenVideoView* view = screen->fullscreenView();
        VideoPictureView* picture = view->picture();
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasRenderContext(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(picture->renderedFrames() > 3, wait);
        QVERIFY(player.isPlaying());
        QCOMPARE(view->panel()->width(), FullscreenVideoView::panelWidth(full->width()));
        // isHidden tells that the bar itself was hidden; a bar merely covered by the full-screen
        // window would not pass.
        QVERIFY(screen->controlBar()->isHidden());

        // The line over the picture, and a card beside its word 天気 as a hover leaves it.
        QTRY_VERIFY_WITH_TIMEOUT(view->subtitleLayer()->words().contains(QStringLiteral("天気")), wait);
        // Paused once the word is there, so the cue cannot run out while the card is placed and
        // photographed.
        player.pause();
        SubtitleOverlayWord* word = nullptr;
        for (SubtitleOverlayWord* each : view->subtitleLayer()->wordViews())
            if (each->word() == QStringLiteral("天気"))
                word = each;
        QVERIFY(word);
        // The word's rectangle in the canvas's coordinates, whatever widgets lie between the two.
        const QRectF frame(QPointF(word->mapTo(view->canvas(), QPoint(0, 0))), QSizeF(word->size()));
        // Filled in by hand, so the card depends on neither a dictionary nor the pointer's
        // position.
        LookupHit hit;
        hit.jp = QStringLiteral("天気");
        hit.kana = QStringLiteral("てんき");
        hit.ru = QStringLiteral("погода");
        VideoScreenState& state = screen->screenState();
        state.setSelectedWord(word->word());
        state.setHoveredWordFrame(frame);
        state.setHoveredHit(hit);
        QTRY_COMPARE(view->lookupLayer()->shown(), VideoLookupLayer::Shown::card);
        QTRY_VERIFY(view->lookupLayer()->card() && view->lookupLayer()->card()->isVisible());
        QCoreApplication::processEvents(); // the card's own layout requests
        const QString folder = QStringLiteral(KORVANEL_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QImage shot = full->grab().toImage();
        // Counted over the canvas's rectangle rather than the whole window.
        QVERIFY2(colours(shot.copy(view->canvas()->geometry())) > 20, "the picture is blank");
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("video-fullscreen.png"))));
        state.setHoveredHit(std::nullopt);
        // The frame count checked after the return rises only if the video is running.
        player.play();

        // The window manager's own way out ends the presentation.
        leaveFullScreenThroughTheWindowManager(full);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isPresented(), wait);
        // Checked without waiting: once the presentation has ended, the window, the bar and the
        // picture must already have changed over.
        QVERIFY(!full->isVisible());
        QVERIFY(!screen->controlBar()->isHidden());
        QVERIFY(!picture->hasRenderContext());
        QTRY_VERIFY_WITH_TIMEOUT(own->hasRenderContext(), wait);
        // The screen's picture had drawn frames before it gave way, so a fixed number could pass
        // at once. From a count of 40, the next line waits for 43.
        const int before = own->renderedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(own->renderedFrames() > before + 2, wait);

        // The same window again; Esc pressed in it ends it.
        screen->toggleFullscreen();
        QCOMPARE(controller.window(), full);
        QTRY_VERIFY_WITH_TIMEOUT(wmState(full).contains(atom("_NET_WM_STATE_FULLSCREEN")), wait);
        // A key press made through the X server goes to whichever window has the focus, so this
        // one must be active before Esc is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == full, wait);
        QTRY_VERIFY_WITH_TIMEOUT(screen->fullscreenView()->picture()->renderedFrames() > 2, wait);
        test::pressKeys({9});
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isPresented(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(!full->isVisible(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(own->hasRenderContext(), wait);
        player.pause();
    }
};

int main(int argc, char* argv[])
{
    // Comes before the QApplication, and so before Qt can load an OpenGL driver; this order is why
    // main is written out instead of using QTEST_MAIN.
    keepGLDriverResident();
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it. The value returned is QTest's count
    // of failures, zero when all passed.
    FullscreenWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fullscreen_window.moc"
