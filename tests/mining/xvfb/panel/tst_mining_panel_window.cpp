// The mining panel's window under openbox: where it appears, that showing
// it leaves the keyboard with the application being read, that it stays on
// every desktop and above other windows, that it keeps the user's size but
// comes back to the corner on the next show with new content, that closing
// it ends the monitors and the word boxes, and which keys quit a process
// whose panel has the keyboard; and that screen grabs, which unmap our
// windows, leave the panel and a main window where they were.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "base/TaskOutcome.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "mining/MiningHUDView.h"
#include "mining/MiningPanel.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/PhraseTranslation.h"
#include "support/ScreenPictures.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelSheet.h"
#include "mining/X11ScreenCapture.h"
#include "model/KorvanelLocalization.h"

#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

using namespace korvanel;

namespace {

constexpr xcb_keycode_t leftCtrl = 37;
constexpr xcb_keycode_t leftShift = 50;
constexpr xcb_keycode_t leftAlt = 64;
constexpr xcb_keycode_t leftSuper = 133;
constexpr xcb_keycode_t keyQ = 24;
constexpr xcb_keycode_t keyX = 53;

// A connection of its own, as another application has.
class Connection {
public:
    Connection() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    // The 32-bit values of a window's property.
    QList<quint32> property(xcb_window_t window, const char* name, xcb_atom_t type) const
    {
        QList<quint32> values;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, 1024), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        std::free(reply);
        return values;
    }
    xcb_window_t activeWindow() const
    {
        const QList<quint32> values = property(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return values.isEmpty() ? XCB_NONE : values.constFirst();
    }
    bool isViewable(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    // Asks the window manager to show another desktop.
    void switchDesktop(quint32 desktop) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root();
        event.type = atom("_NET_CURRENT_DESKTOP");
        event.data.data32[0] = desktop;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }
    // A managed window's frame in root coordinates, as the X server has it:
    // the window's own origin and size grown by the window manager's
    // _NET_FRAME_EXTENTS (left, right, top, bottom).
    QRect frameOf(xcb_window_t window) const
    {
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        QRect frame;
        if (origin && geometry)
            frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(origin);
        std::free(geometry);
        const QList<quint32> extents = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        if (extents.size() == 4)
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        return frame;
    }
    // Moves a window's frame as a pager (or the user's drag) does: through
    // the window manager, so the window's own size hints name no position.
    void moveFrame(xcb_window_t window, QPoint topLeft) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_MOVERESIZE_WINDOW");
        constexpr quint32 northWestGravity = 1;
        constexpr quint32 xAndY = (1u << 8) | (1u << 9);
        constexpr quint32 fromPager = 2u << 12;
        event.data.data32[0] = northWestGravity | xAndY | fromPager;
        event.data.data32[1] = quint32(topLeft.x());
        event.data.data32[2] = quint32(topLeft.y());
        xcb_send_event(m_connection, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }
    xcb_window_t inputFocus() const
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
        std::free(reply);
        return focus;
    }

private:
    xcb_connection_t* m_connection;
};

// An ordinary window of another application, managed (and focused) by the
// window manager like any new window.
class ManagedWindow {
public:
    ManagedWindow()
    {
        xcb_connection_t* c = m_connection.get();
        m_window = xcb_generate_id(c);
        const uint32_t values[] = {0xffffff, XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection.root(), 100, 200, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const char title[] = "reader";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
        xcb_map_window(c, m_window);
        xcb_flush(c);
    }
    ~ManagedWindow()
    {
        xcb_destroy_window(m_connection.get(), m_window);
        xcb_flush(m_connection.get());
    }
    ManagedWindow(const ManagedWindow&) = delete;
    ManagedWindow& operator=(const ManagedWindow&) = delete;

    xcb_window_t id() const { return m_window; }

private:
    Connection m_connection;
    xcb_window_t m_window = 0;
};

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void tap(std::initializer_list<xcb_keycode_t> keys)
{
    xcb_connection_t* c = qtConnection();
    for (const xcb_keycode_t key : keys)
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// A left click at `point` of the root window.
void click(QPoint point)
{
    xcb_connection_t* c = qtConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(point.x()), int16_t(point.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

bool setLayout(const QString& layout)
{
    QProcess tool;
    tool.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QRect expectedFrame(const QRect& available, const QSize& frameSize)
{
    return QRect(QPoint(available.x() + available.width() - frameSize.width() - 24, available.y() + 24), frameSize);
}

// The panel helper process and the lines it writes.
class PanelProcess {
public:
    PanelProcess()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KORVANEL_PANEL_HELPER), {});
    }
    ~PanelProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QProcess& process() { return m_process; }
    // Waits for a line that starts with `prefix`; returns it (empty after 20 s).
    QByteArray waitFor(const QByteArray& prefix)
    {
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    const QByteArray line = m_process.readLine().trimmed();
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning && !m_process.canReadLine();
            },
            20000);
        return found;
    }

private:
    QProcess m_process;
};

} // namespace

class MiningPanelWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<KeychainTokenStore> m_tokenStore;
    std::unique_ptr<KorvanelModel> m_model;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Connection connection;
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection.get(), xcb_get_selection_owner(connection.get(), connection.atom("WM_S0")), nullptr);
        QVERIFY(owner && owner->owner != XCB_NONE); // openbox manages the screen
        std::free(owner);
        // The pictures' folder, which no other test may have made yet.
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(m_settings.get());
        m_tokenStore = std::make_unique<KeychainTokenStore>();
        m_model = std::make_unique<KorvanelModel>(*m_settings, Clock::system(), *m_tokenStore);
    }
    void cleanupTestCase()
    {
        m_model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    void thePanelAppearsInTheCornerWithoutTakingTheFocus()
    {
        Connection x;
        ManagedWindow reader;
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), reader.id(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(x.inputFocus(), reader.id(), 10000);

        DesktopMiningPanelController controller(*m_model, *m_settings);
        controller.show();
        MiningPanel* panel = controller.window();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const xcb_window_t id = xcb_window_t(panel->winId());
        // Managed: the window manager has framed it and taken its states.
        QTRY_COMPARE_WITH_TIMEOUT(x.property(id, "WM_STATE", x.atom("WM_STATE")).value(0), quint32(1), 10000);
        QVERIFY(x.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(x.atom("_NET_WM_STATE_ABOVE")));
        QCOMPARE(x.property(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM).value(0), x.atom("_NET_WM_WINDOW_TYPE_UTILITY"));
        // On every desktop: it stays on the screen when the desktop changes, the reader does not.
        QCOMPARE(x.property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
        x.switchDesktop(1);
        QTRY_COMPARE_WITH_TIMEOUT(x.property(x.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL).value(0), quint32(1), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!x.isViewable(reader.id()), 10000);
        QVERIFY(x.isViewable(id));
        x.switchDesktop(0);
        QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(reader.id()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), reader.id(), 10000);

        // 700×720 at first, its frame 24 pixels inside the top right corner.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel->size(), QSize(700, 720));
        QTRY_COMPARE_WITH_TIMEOUT(panel->frameGeometry(), expectedFrame(available, panel->frameGeometry().size()), 10000);
        // The reader keeps the keyboard, and stays the active window.
        QCOMPARE(x.activeWindow(), reader.id());
        QCOMPARE(x.inputFocus(), reader.id());
        QVERIFY(!panel->isActiveWindow());

        // No smaller than 620×520, also for the window manager.
        QCOMPARE(panel->minimumSize(), QSize(620, 520));
        const QList<quint32> hints = x.property(id, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
        QVERIFY(hints.size() >= 7);
        QVERIFY(hints.at(0) & 16); // PMinSize
        QCOMPARE(hints.at(5), quint32(620));
        QCOMPARE(hints.at(6), quint32(520));

        // The user moves and resizes it; the next show keeps the size, puts
        // it back in the corner and shows new content.
        const QPointer<MiningHUDView> firstView = controller.view();
        panel->resize(820, 640);
        panel->move(150, 300);
        QTRY_COMPARE_WITH_TIMEOUT(panel->size(), QSize(820, 640), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(panel->frameGeometry().topLeft(), QPoint(150, 300), 10000);
        panel->resize(300, 200);
        QTRY_COMPARE_WITH_TIMEOUT(panel->size(), QSize(620, 520), 10000);
        panel->resize(820, 640);
        QTRY_COMPARE_WITH_TIMEOUT(panel->size(), QSize(820, 640), 10000);
        controller.show();
        QCOMPARE(controller.window(), panel);
        QVERIFY(controller.view() != firstView.data());
        QTRY_VERIFY(!firstView);
        QTRY_COMPARE_WITH_TIMEOUT(panel->frameGeometry(), expectedFrame(available, panel->frameGeometry().size()), 10000);
        QCOMPARE(panel->size(), QSize(820, 640));
        QCOMPARE(x.activeWindow(), reader.id());

        // Closed (its native window goes) and shown again: the same panel,
        // on every desktop again, in the corner.
        panel->close();
        QVERIFY(!panel->isVisible());
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const xcb_window_t again = xcb_window_t(panel->winId());
        QTRY_COMPARE_WITH_TIMEOUT(x.property(again, "WM_STATE", x.atom("WM_STATE")).value(0), quint32(1), 10000);
        QCOMPARE(x.property(again, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
        QTRY_COMPARE_WITH_TIMEOUT(panel->frameGeometry(), expectedFrame(available, panel->frameGeometry().size()), 10000);
        QCOMPARE(panel->size(), QSize(820, 640));
        QCOMPARE(x.activeWindow(), reader.id());

        // A click into it gives it the keyboard.
        click(panel->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(panel->isActiveWindow(), 10000);
        panel->close();
    }

    // Without a compositing manager a screen grab unmaps our windows over the
    // region, and the window manager withdraws them: they come back at the
    // frame they had, with the panel's states and desktop, after the whole
    // screen's grab of a region selection and after a region's grab of an
    // OCR tick.
    void ourWindowsStayPutThroughScreenGrabs()
    {
        Connection x;
        QWidget main;
        main.setWindowTitle(QStringLiteral("Korvanel"));
        main.resize(900, 700);
        main.show(); // placed by the window manager, then moved by the user
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        DesktopMiningPanelController controller(*m_model, *m_settings);
        controller.show();
        MiningPanel* panel = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(panel->frameGeometry(), expectedFrame(available, panel->frameGeometry().size()), 10000);
        const xcb_window_t mainID = xcb_window_t(main.winId());
        const xcb_window_t panelID = xcb_window_t(panel->winId());
        QTRY_VERIFY_WITH_TIMEOUT(x.property(mainID, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(x.property(panelID, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4, 10000);
        // The user's place for the main window: its frame at (251, 167).
        QTRY_VERIFY_WITH_TIMEOUT(x.property(mainID, "WM_STATE", x.atom("WM_STATE")).value(0) == 1, 10000);
        x.moveFrame(mainID, QPoint(251, 167));
        QTRY_COMPARE_WITH_TIMEOUT(x.frameOf(mainID).topLeft(), QPoint(251, 167), 10000);
        const QRect mainFrame = x.frameOf(mainID);
        const QRect panelFrame = x.frameOf(panelID);
        QCOMPARE(panelFrame, expectedFrame(available, panelFrame.size()));

        X11ScreenCapture capture(Clock::system());
        const QScreen* screen = QGuiApplication::primaryScreen();
        const ScreenCaptureRegion overBoth{ScreenCaptureRegion::displayIDOf(screen), QRectF(200, 100, 1000, 500)};
        const QList<std::optional<ScreenCaptureRegion>> grabs{std::nullopt, overBoth, std::nullopt, overBoth};
        for (const std::optional<ScreenCaptureRegion>& region : grabs) {
            auto outcome = watch(capture.captureImage(region, true));
            QVERIFY(QTest::qWaitFor([&] { return outcome->finished; }, 60000));
            QVERIFY(outcome->succeeded());
            QTRY_VERIFY_WITH_TIMEOUT(x.isViewable(mainID) && x.isViewable(panelID), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(x.property(mainID, "WM_STATE", x.atom("WM_STATE")).value(0), quint32(1), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(x.property(panelID, "WM_STATE", x.atom("WM_STATE")).value(0), quint32(1), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(x.property(mainID, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(x.property(panelID, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(x.frameOf(mainID), mainFrame, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(x.frameOf(panelID), panelFrame, 10000);
            // Qt's windows hear of the same places (what the capture reads to
            // find our windows over a region). A widget's own frame strut is
            // only refreshed by a move or resize, which a frame put back at its
            // old place never sends, so it is not what is compared.
            QTRY_COMPARE_WITH_TIMEOUT(main.windowHandle()->frameGeometry(), mainFrame, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(panel->windowHandle()->frameGeometry(), panelFrame, 10000);
            // The panel stays above the others and on every desktop.
            QVERIFY(x.property(panelID, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(x.atom("_NET_WM_STATE_ABOVE")));
            QCOMPARE(x.property(panelID, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
        }
        panel->close();
    }

    // The sheets as the screen shows them under openbox: the phrase
    // translation in the panel at its least width, and the deck chooser
    // with a long deck name and note. Each sits inside its window with its
    // buttons; the pictures are kept and fail when blank.
    void sheetsFitOnTheScreen()
    {
        DesktopMiningPanelController controller(*m_model, *m_settings);
        controller.show();
        MiningPanel* panel = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        panel->resize(panel->minimumSize());
        QTRY_COMPARE_WITH_TIMEOUT(panel->width(), 620, 10000);
        auto* translation = new PhraseTranslationSheet(*m_model, QStringLiteral("今日はいい天気ですね。"));
        translation->present(panel);
        const auto keeps = [](const QWidget* outer, const QWidget* sheet, const QWidget* button) {
            const QRect frame(sheet->mapTo(outer, QPoint(0, 0)), sheet->size());
            const QRect buttonFrame(button->mapTo(outer, QPoint(0, 0)), button->size());
            return outer->rect().contains(frame) && frame.contains(buttonFrame)
                && std::abs(frame.center().x() - outer->rect().center().x()) <= 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(keeps(panel, translation, translation->closeButton()), 10000);
        // Saved once the screen shows the sheet's button drawn (its label on
        // its fill), not only the window beneath.
        const auto save = [](const QWidget& window, const QString& name, const QWidget* button) {
            QImage frame;
            const bool painted = QTest::qWaitFor(
                [&] {
                    frame = grabFromScreen(window);
                    const QRect shown(button->mapTo(&window, QPoint(0, 0)) * window.devicePixelRatio(),
                                      button->size() * window.devicePixelRatio());
                    return distinctColours(frame, 32) >= 32 && distinctColours(frame.copy(shown), 8) >= 8;
                },
                10000);
            const QString path = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/") + name;
            return frame.save(path) && painted;
        };
        QVERIFY(save(*panel, QStringLiteral("mining-panel-translation.png"), translation->closeButton()));
        translation->dismiss();
        translation->deleteLater();
        panel->close();

        // A deck of a long name, beside a short one.
        KorvanelModelTestPeer peer(*m_model);
        Deck longDeck;
        longDeck.id = QStringLiteral("long");
        longDeck.name = QStringLiteral("Базовая лексика N5 для ежедневного повторения по дороге на работу и обратно");
        longDeck.description =
            QStringLiteral("Слова первого уровня, которые встречаются в учебниках, объявлениях и меню каждый день.");
        longDeck.cardCount = 120;
        longDeck.newCount = 14;
        longDeck.dueCount = 3;
        Deck shortDeck;
        shortDeck.id = QStringLiteral("food");
        shortDeck.name = QStringLiteral("Еда");
        shortDeck.cardCount = 9;
        const QList<Deck> keptDecks = peer.decks;
        peer.decks = {longDeck, shortDeck};
        const auto restore = qScopeGuard([&] { peer.decks = keptDecks; });
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LookupHit hit;
        hit.jp = QStringLiteral("天気");
        hit.kana = QStringLiteral("てんき");
        hit.ru = QStringLiteral("погода");
        std::unique_ptr<KorvanelSheet> chooser(AddVocabularyToDeckSheet::makeSheet(*m_model, hit));
        chooser->present(&window);
        auto* view = qobject_cast<AddVocabularyToDeckSheet*>(chooser->content());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(keeps(&window, chooser.get(), view->cancelButton()), 10000);
        // The long name takes more than one line: its row is higher.
        const QRect longRow = view->deckList()->visualRect(view->deckModel()->index(0));
        const QRect shortRow = view->deckList()->visualRect(view->deckModel()->index(1));
        QVERIFY2(longRow.height() > shortRow.height(),
                 qPrintable(QStringLiteral("%1 %2").arg(longRow.height()).arg(shortRow.height())));
        QVERIFY(save(window, QStringLiteral("add-to-deck-long-name.png"), view->cancelButton()));
        chooser->dismiss();
    }

    void closingThePanelEndsTheMonitorsAndTheWordBoxes()
    {
        DesktopMiningPanelController controller(*m_model, *m_settings);
        controller.show();
        MiningPanel* panel = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        KorvanelModelTestPeer peer(*m_model);
        peer.miningOCRTokens = {OCROverlayToken{QStringLiteral("猫-10-10"), QStringLiteral("猫"), QRectF(10, 10, 20, 20)}};
        QSignalSpy tokens(m_model.get(), &KorvanelModel::miningOCRTokensChanged);
        panel->close();
        QVERIFY(!panel->isVisible());
        QCOMPARE(tokens.count(), 1);
        QVERIFY(m_model->miningOCRTokens().isEmpty());
        QCOMPARE(controller.window(), panel); // kept for the next show
    }

    void theQuitKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("quits");
        QTest::newRow("Ctrl+Q") << QList<int>{leftCtrl, keyQ} << QStringLiteral("us") << true;
        QTest::newRow("Ctrl and the Q position under a Russian layout")
            << QList<int>{leftCtrl, keyQ} << QStringLiteral("ru") << true;
        QTest::newRow("Ctrl+Shift+Q") << QList<int>{leftCtrl, leftShift, keyQ} << QStringLiteral("us") << false;
        QTest::newRow("Ctrl+Alt+Q") << QList<int>{leftCtrl, leftAlt, keyQ} << QStringLiteral("us") << false;
        QTest::newRow("Super+Q") << QList<int>{leftSuper, keyQ} << QStringLiteral("us") << false;
        QTest::newRow("Q alone") << QList<int>{keyQ} << QStringLiteral("us") << false;
    }
    void theQuitKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, layout);
        QFETCH(bool, quits);
        QVERIFY(setLayout(layout));
        PanelProcess helper;
        const QList<QByteArray> frame = helper.waitFor("panel ").split(' ');
        QCOMPARE(frame.size(), 5);
        const QRect geometry(frame.at(1).toInt(), frame.at(2).toInt(), frame.at(3).toInt(), frame.at(4).toInt());
        // The user clicks into the panel to type.
        click(geometry.center());
        QVERIFY(!helper.waitFor("active").isEmpty());

        xcb_connection_t* c = qtConnection();
        for (const int key : keys)
            xcb_test_fake_input(c, XCB_KEY_PRESS, uint8_t(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, uint8_t(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        if (quits) {
            QVERIFY(helper.process().waitForFinished(20000));
            QCOMPARE(helper.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(helper.process().exitCode(), 0);
        } else {
            // A key typed after them arrives: the process went on.
            tap({keyX});
            QCOMPARE(helper.waitFor("key " + QByteArray::number(keyX)), "key " + QByteArray::number(keyX));
            QCOMPARE(helper.process().state(), QProcess::Running);
        }
        QVERIFY(setLayout(QStringLiteral("us")));
    }
};

QTEST_MAIN(MiningPanelWindowTest)
#include "tst_mining_panel_window.moc"
