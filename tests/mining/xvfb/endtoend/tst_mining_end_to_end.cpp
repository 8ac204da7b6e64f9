// Screen mining as a person uses it, under openbox, signed in to the sample
// account: the hot key with a selection in another application shows the
// panel with the word, and the application keeps the keyboard; without a
// selection the region selector opens, a drag over painted Japanese frames
// its words and fills the panel, and a click on a frame shows that word.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "mining/MiningHUDView.h"
#include "mining/MiningPanel.h"
#include "mining/MiningPlatform.h"
#include "mining/X11GlobalHotKey.h"
#include "mining/X11ScreenRegionSelector.h"
#include "model/KorvanelLocalization.h"
#include "presentation/LookupResultCard.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "mining/TextPictures.h"
#include "mining/xvfb/ForeignWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// X keycodes name key positions, not letters, so they hold for the usual evdev numbering (kernel
// code plus 8). Together they must form the shortcut that the model reports in initTestCase, or
// the presses reach no hot key.
constexpr xcb_keycode_t leftCtrl = 37;
constexpr xcb_keycode_t leftAlt = 64;
constexpr xcb_keycode_t keyN = 57;

// Qt owns this connection, so callers must not disconnect it. It is null on a platform other than
// X11, which is why initTestCase checks the platform name first.
xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(qtConnection())).data->root;
}

// The server treats XTest input like that of a real keyboard, so a global key grab sees it. The
// modifiers go down before N, since the grab matches on the modifiers held at that moment.
void pressHotKey()
{
    xcb_connection_t* c = qtConnection();
    for (const xcb_keycode_t key : {leftCtrl, leftAlt, keyN})
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (const xcb_keycode_t key : {keyN, leftAlt, leftCtrl})
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // xcb buffers requests; without the flush the keys could wait there while the test polls for
    // their effect.
    xcb_flush(c);
}

// The detail of 0 makes the motion absolute, in the root window's coordinates.
void movePointer(QPoint point)
{
    xcb_test_fake_input(qtConnection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootWindow(), int16_t(point.x()),
                        int16_t(point.y()), 0);
    xcb_flush(qtConnection());
}

// Presses or releases the left button wherever the pointer is, so movePointer has to come first.
void button(bool press)
{
    xcb_test_fake_input(qtConnection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(qtConnection());
}

// Reads the window that the window manager names on the root as active. XCB_NONE means that it
// names none or that a request failed, so the result can be polled.
xcb_window_t activeWindow()
{
    xcb_connection_t* c = qtConnection();
    const char name[] = "_NET_ACTIVE_WINDOW";
    // The length leaves out the terminating zero: sizeof gives 19 for these 18 characters.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    xcb_window_t active = XCB_NONE;
    if (atom) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // One 32-bit window id was asked for, so a set property has exactly 4 bytes and an absent
        // one has 0.
        if (reply && xcb_get_property_value_length(reply) == 4)
            active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        std::free(atom);
    }
    return active;
}

// Asks the server who owns the primary selection, which shows when xclip has really taken it.
xcb_window_t primaryOwner()
{
    xcb_connection_t* c = qtConnection();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

// An ordinary window of the application being read, which the window
// manager focuses.
class ReaderWindow {
public:
    // It has a connection of its own, so to the server it is another client. Override-redirect is
    // left unset, unlike in ForeignWindow, so openbox manages the window and can give it the
    // focus. The constructor does not wait for that; the test polls activeWindow().
    ReaderWindow() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_window = xcb_generate_id(m_connection);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t values[] = {0xffffff};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, 60, 600, 400, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~ReaderWindow()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    // A copy would destroy the same window and close the same connection twice.
    ReaderWindow(const ReaderWindow&) = delete;
    ReaderWindow& operator=(const ReaderWindow&) = delete;
    xcb_window_t id() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// Gives the words in card order, and an empty list while there is no panel or view, so it can be
// polled before the first lookup.
QStringList shownWords(const DesktopMiningPanelController* panel)
{
    QStringList words;
    if (panel && panel->view()) {
        for (const LookupResultCard* card : panel->view()->cards())
            words.append(card->hit().jp);
    }
    return words;
}

} // namespace

// The slots run in the order of declaration and share one model and one panel. The region test
// relies on the hot key test before it, which creates the panel and ends by giving up the
// selection.
class MiningEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<KeychainTokenStore> m_tokenStore;
    std::unique_ptr<KorvanelModel> m_model;
    // Not owned: the factory in initTestCase notes the pointer and hands the panel itself to its
    // caller. Null until the model asks for a panel.
    DesktopMiningPanelController* m_panel = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_service = std::make_unique<StandInService>();
        SampleAccount::install(*m_service);
        // The service has to be in place before the model exists, so that the model's requests go
        // to it from the start.
        ServiceEndpointTestSeam::pointAt(*m_service);
        KorvanelAPIClient::invalidateReads();
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        // Fixes the language, because a test below compares a status text in Russian.
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(m_settings.get());
        m_tokenStore = std::make_unique<KeychainTokenStore>();
        // Saved before the model starts, so that it starts signed in.
        m_tokenStore->save(SampleAccount::token());

        // The application's platform, with the panel on this test's settings.
        PlatformServices services = MiningPlatform::services();
        services.makeMiningPanel = [this](KorvanelModel& model) -> std::unique_ptr<MiningPanelController> {
            auto panel = std::make_unique<DesktopMiningPanelController>(model, *m_settings);
            m_panel = panel.get();
            return panel;
        };
        m_model = std::make_unique<KorvanelModel>(*m_settings, Clock::system(), *m_tokenStore, std::move(services));
        KorvanelModel* model = m_model.get();
        // The key and modifiers come from the model itself. The model takes ownership of the hot
        // key, whose callback leads back to the model through a plain pointer.
        m_model->setHotKey(std::make_unique<X11GlobalHotKey>(m_model->globalShortcutKeyCode(), m_model->globalShortcutModifiers(),
                                                             [model] { model->handleHotKeyPress(); }));
        m_model->start();
        QVERIFY(m_model->hotKey());
        // Registration fails when another client already holds the same grab. Checked here, that
        // shows at once rather than as a timeout in a later test.
        QVERIFY(static_cast<X11GlobalHotKey*>(m_model->hotKey())->isRegistered());
    }

    void askingForCaptureChecksTheScreenAndOpensNoPage()
    {
        // The X server lets the screen be read; no desktop has a page to open.
        m_model->requestScreenCapturePermission();
        QVERIFY(m_model->isScreenCapturePermissionGranted());
        // The text says that the system's screen recording settings are unavailable.
        QCOMPARE(m_model->status(), QStringLiteral("Настройки записи экрана в системе недоступны."));
    }
    void cleanupTestCase()
    {
        // The model goes first, while the service and settings it was built with still exist.
        // Cached connections are dropped before their service ends, and the localization lets go
        // of the settings before the fixture destroys them.
        m_model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        m_service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    void theHotKeyLooksUpASelectionIntoThePanel()
    {
        ReaderWindow reader;
        // The reader must have the focus before the hot key is pressed, or the later check that it
        // kept the focus would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), reader.id(), 10000);
        QProcess xclip;
        // With -quiet xclip stays in the foreground instead of forking, so this QProcess is the
        // selection's owner and killing it ends the selection.
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")});
        QVERIFY(xclip.waitForStarted());
        xclip.write(QStringLiteral("猫").toUtf8());
        // xclip reads up to the end of its input before it offers the text, so the channel has to
        // be closed.
        xclip.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(primaryOwner() != XCB_NONE, 10000);

        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(m_panel && m_model->miningCapturedText(), kNetworkWait);
        QCOMPARE(m_model->miningCapturedText()->value, QStringLiteral("猫"));
        QVERIFY(m_panel);
        QVERIFY(m_panel->window()->isVisible());
        // value(0) gives an empty string while there are no cards, so the comparison just goes on
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(m_panel).value(0), QStringLiteral("猫"), kNetworkWait);
        QVERIFY(QTest::qWaitForWindowExposed(m_panel->window()));
        // The application being read keeps the keyboard (and so its selection).
        QCOMPARE(activeWindow(), reader.id());
        QVERIFY(!m_panel->window()->isActiveWindow());

        // Laid out and painted before the picture is taken.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->view()->cards().value(0) && m_panel->view()->cards().value(0)->isVisible(), 10000);
        QTest::qWait(200);
        QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR));
        QVERIFY(m_panel->window()->grab().save(QStringLiteral(KORVANEL_SCREENSHOT_DIR "/mining-panel.png")));

        // Once its owner is gone the primary selection is empty, which is what sends the next
        // test's hot key to the region selector.
        xclip.kill();
        xclip.waitForFinished(10000);
    }

    void withoutASelectionADraggedRegionIsReadAndItsFramesLookWordsUp()
    {
        // Nothing selected any more: the selector opens over the screen.
        const QImage picture = paintedLines(QSize(520, 120), {{QStringLiteral("猫を食べる"), QPoint(40, 80)}}, 56);
        // The window is as large as the picture, so the text is not rescaled. It covers x from 200
        // to 720 and y from 300 to 420.
        ForeignWindow painted(0, QRect(200, 300, 520, 120), picture);
        // Lets the lookup of the previous test finish, so that this hot key press meets an idle
        // model.
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isWorking(), kNetworkWait);
        // The selector is one of this process's own top-level windows, so it can be found by its
        // object name without asking the X server.
        const auto selectorShown = [] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible() && window->objectName() == QLatin1String(X11ScreenRegionSelector::windowName))
                    return true;
            }
            return false;
        };
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(selectorShown(), 20000);

        // A drag over the painted words.
        movePointer(QPoint(190, 290));
        button(true);
        // From (190, 290) the fourth step reaches (190 + 540, 290 + 140) = (730, 430), so the
        // region surrounds the painted window by 10 pixels on each side. The steps between give
        // the selector motion to follow, as a hand would.
        for (int step = 1; step <= 4; ++step)
            movePointer(QPoint(190 + step * 135, 290 + step * 35));
        button(false);
        QTRY_VERIFY_WITH_TIMEOUT(!selectorShown(), 20000);

        // Recognised, framed, and looked up for the panel.
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->miningOCRTokens().isEmpty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isWorking(), 120000);
        QVERIFY(m_model->miningCapturedText());
        // Tells text read from the picture from text taken out of a selection.
        QCOMPARE(m_model->miningCapturedText()->source, CapturedText::Source::screenOCR);
        QVERIFY(m_panel->window()->isVisible());
        QStringList framed;
        for (const OCROverlayToken& token : m_model->miningOCRTokens())
            framed.append(token.text);
        // Asks just for this one word, since recognition may divide the rest of the line
        // differently; on failure the message lists the words that were framed.
        QVERIFY2(framed.contains(QStringLiteral("猫")), qPrintable(framed.join(u' ')));
        QTRY_VERIFY_WITH_TIMEOUT(shownWords(m_panel).contains(QStringLiteral("猫")), kNetworkWait);

        // A click on a frame looks its word up.
        OCROverlayToken eat;
        // Takes the last frame with another word, so that the click has to change what is
        // captured.
        for (const OCROverlayToken& token : m_model->miningOCRTokens()) {
            if (token.text != QStringLiteral("猫"))
                eat = token;
        }
        QVERIFY(!eat.text.isEmpty());
        // The frame's rectangle serves directly as a place on the root window, so this also checks
        // that the frames lie over the words on the screen.
        movePointer(eat.rect.center().toPoint());
        button(true);
        button(false);
        // The captured text can be null for a moment; an empty string then stands in for it and
        // the wait goes on.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->miningCapturedText() ? m_model->miningCapturedText()->value : QString(), eat.text,
                                  kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isWorking(), kNetworkWait);
        QVERIFY(m_panel->window()->isVisible());
        // The cards are those of the clicked word, no longer those of the first lookup.
        QVERIFY(!shownWords(m_panel).contains(QStringLiteral("猫")) || eat.text == QStringLiteral("猫"));
    }
};

QTEST_MAIN(MiningEndToEndTest)
#include "tst_mining_end_to_end.moc"
