// The global hot key on a real X server: real key presses (XTEST) of the
// grabbed combination call the handler once each, with the lock keys on and
// under a Cyrillic layout, after NumLock moves to another modifier and after
// a layout switch; a combination another client holds is refused
// with nothing of ours left grabbed; the model's hot-key operations with the
// real grab, including the rollback of a refused combination.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "mining/X11GlobalHotKey.h"
#include "model/KorvanelLocalization.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace korvanel;

namespace {

constexpr xcb_keycode_t leftCtrl = 37;
constexpr xcb_keycode_t leftAlt = 64;
constexpr xcb_keycode_t leftShift = 50;
constexpr xcb_keycode_t capsLock = 66;
constexpr xcb_keycode_t numLock = 77;
constexpr xcb_keycode_t keyN = 57;
constexpr xcb_keycode_t keyM = 58;
constexpr xcb_keycode_t keyK = 45;
constexpr xcb_keycode_t keyJ = 44;

constexpr quint32 ctrlAlt = GlobalHotKey::commandKey | GlobalHotKey::optionKey;
constexpr quint32 ctrlShift = GlobalHotKey::commandKey | GlobalHotKey::shiftKey;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void tap(std::initializer_list<xcb_keycode_t> keys)
{
    xcb_connection_t* c = connection();
    for (const xcb_keycode_t key : keys)
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// The modifier and lock state the server reports for the pointer.
quint16 serverModifierState()
{
    xcb_connection_t* c = connection();
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr);
    const quint16 mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

bool setLayout(const QString& layout)
{
    QProcess tool;
    tool.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Moves `key` to modifier `to` (0 Shift … 7 Mod5) in the server's modifier
// mapping, out of every other modifier; true when the server took it.
bool moveKeyToModifier(xcb_keycode_t key, int to)
{
    xcb_connection_t* c = connection();
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return false;
    const int perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    // One slot more per modifier leaves room for the moved key.
    const int slots = perModifier + 1;
    std::vector<xcb_keycode_t> mapping(8 * slots, 0);
    for (int modifier = 0; modifier < 8; ++modifier) {
        int used = 0;
        for (int slot = 0; slot < perModifier; ++slot) {
            const xcb_keycode_t code = codes[modifier * perModifier + slot];
            if (code != 0 && code != key)
                mapping[modifier * slots + used++] = code;
        }
        if (modifier == to)
            mapping[modifier * slots + used] = key;
    }
    std::free(reply);
    xcb_set_modifier_mapping_reply_t* set =
        xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, static_cast<uint8_t>(slots), mapping.data()), nullptr);
    const bool done = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
    std::free(set);
    return done;
}

// Another X client: its own connection, grabbing keys on the same root.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }
    // True when the server gave the grab (no other client held it).
    bool grab(xcb_keycode_t key, quint16 mask)
    {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 1, rootOf(m_connection), mask, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(xcb_keycode_t key, quint16 mask)
    {
        xcb_ungrab_key(m_connection, key, rootOf(m_connection), mask);
        xcb_flush(m_connection);
    }
    // True when this client can take every lock variant of the combination,
    // that is when nobody else holds any of them; it lets them go again.
    bool canGrabEveryVariant(xcb_keycode_t key, quint16 mask)
    {
        bool all = true;
        for (const quint16 lock :
             {quint16(0), quint16(XCB_MOD_MASK_LOCK), quint16(XCB_MOD_MASK_2), quint16(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            if (grab(key, mask | lock))
                ungrab(key, mask | lock);
            else
                all = false;
        }
        return all;
    }

private:
    xcb_connection_t* m_connection;
};

// Counts the presses of a hot key.
struct Counter {
    int presses = 0;
    std::function<void()> callback()
    {
        return [this] { ++presses; };
    }
};

} // namespace

class GlobalHotKeyTest : public QObject {
    Q_OBJECT

private:
    // Ctrl+Alt+M, pressed after a key under test: once it has fired, the
    // presses before it have been handled too.
    Counter m_sentinelCount;
    std::unique_ptr<X11GlobalHotKey> m_sentinel;

    bool pressSentinel()
    {
        const int before = m_sentinelCount.presses;
        tap({leftCtrl, leftAlt, keyM});
        return QTest::qWaitFor([&] { return m_sentinelCount.presses == before + 1; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        m_sentinel = std::make_unique<X11GlobalHotKey>(46, ctrlAlt, m_sentinelCount.callback());
        QVERIFY(m_sentinel->registerHotKey());
    }
    void cleanupTestCase()
    {
        m_sentinel.reset();
        setLayout(QStringLiteral("us"));
    }

    void keyPositionsMapBack_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<int>("x11KeyCode");
        QTest::newRow("N") << quint32(45) << 57;
        QTest::newRow("A") << quint32(0) << 38;
        QTest::newRow("Space") << quint32(49) << 65;
        QTest::newRow("F1") << quint32(122) << 67;
        QTest::newRow("Esc") << quint32(53) << 9;
        QTest::newRow("no position") << quint32(127) << -1;
    }
    void keyPositionsMapBack()
    {
        QFETCH(quint32, keyCode);
        QFETCH(int, x11KeyCode);
        const std::optional<quint8> found = X11GlobalHotKey::x11KeyCodeForKeyCode(keyCode);
        QCOMPARE(found ? int(*found) : -1, x11KeyCode);
    }

    void aPressCallsTheHandlerOnce_data()
    {
        QTest::addColumn<int>("lockKey");
        QTest::addColumn<quint16>("lockMask");
        QTest::addColumn<QString>("layout");
        QTest::newRow("plain") << 0 << quint16(0) << QStringLiteral("us");
        QTest::newRow("NumLock on") << int(numLock) << quint16(XCB_MOD_MASK_2) << QStringLiteral("us");
        QTest::newRow("CapsLock on") << int(capsLock) << quint16(XCB_MOD_MASK_LOCK) << QStringLiteral("us");
        QTest::newRow("Russian layout") << 0 << quint16(0) << QStringLiteral("ru");
    }
    void aPressCallsTheHandlerOnce()
    {
        QFETCH(int, lockKey);
        QFETCH(quint16, lockMask);
        QFETCH(QString, layout);
        QVERIFY(setLayout(layout));
        Counter count;
        X11GlobalHotKey hotKey(45, ctrlAlt, count.callback());
        QVERIFY(hotKey.registerHotKey());
        QVERIFY(hotKey.isRegistered());
        if (lockKey) {
            tap({xcb_keycode_t(lockKey)});
            QTRY_VERIFY_WITH_TIMEOUT((serverModifierState() & lockMask) == lockMask, 10000);
        }

        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);
        // Another modifier set is not the combination.
        tap({leftCtrl, leftShift, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);

        if (lockKey) {
            tap({xcb_keycode_t(lockKey)});
            QTRY_VERIFY_WITH_TIMEOUT((serverModifierState() & lockMask) == 0, 10000);
        }
        QVERIFY(setLayout(QStringLiteral("us")));
    }

    // NumLock is whatever modifier holds its key, read again when the
    // mapping changes after the grab.
    void numLockFollowsTheModifierMapping()
    {
        Counter count;
        X11GlobalHotKey hotKey(45, ctrlAlt, count.callback());
        QVERIFY(hotKey.registerHotKey());
        QCOMPARE(hotKey.grabbedNumLockMask(), quint16(XCB_MOD_MASK_2));

        QVERIFY(moveKeyToModifier(numLock, 5));
        QTRY_COMPARE_WITH_TIMEOUT(hotKey.grabbedNumLockMask(), quint16(XCB_MOD_MASK_3), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_sentinel->grabbedNumLockMask(), quint16(XCB_MOD_MASK_3), 10000);
        tap({numLock});
        QTRY_VERIFY_WITH_TIMEOUT((serverModifierState() & XCB_MOD_MASK_3) != 0, 10000);
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);
        tap({numLock});
        QTRY_VERIFY_WITH_TIMEOUT((serverModifierState() & XCB_MOD_MASK_3) == 0, 10000);

        // Put back: Mod2 again, and no grab of the Mod3 variants left.
        QVERIFY(moveKeyToModifier(numLock, 4));
        QTRY_COMPARE_WITH_TIMEOUT(hotKey.grabbedNumLockMask(), quint16(XCB_MOD_MASK_2), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_sentinel->grabbedNumLockMask(), quint16(XCB_MOD_MASK_2), 10000);
        OtherClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.grab(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_3));
        other.ungrab(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_3);
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 2);
    }

    // A layout switched after the grab: the N position still starts it, and
    // the grab made anew leaves nothing behind once released.
    void aLayoutChangeAfterTheGrabKeepsTheKey()
    {
        Counter count;
        auto hotKey = std::make_unique<X11GlobalHotKey>(45, ctrlAlt, count.callback());
        QVERIFY(hotKey->registerHotKey());
        QVERIFY(setLayout(QStringLiteral("ru")));
        QVERIFY(pressSentinel());
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);
        QVERIFY(setLayout(QStringLiteral("us")));
        QVERIFY(pressSentinel());
        QVERIFY(hotKey->isRegistered());
        hotKey.reset();
        OtherClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.canGrabEveryVariant(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    }

    void registeringTwiceLeavesOneGrab()
    {
        Counter count;
        auto hotKey = std::make_unique<X11GlobalHotKey>(45, ctrlAlt, count.callback());
        QVERIFY(hotKey->registerHotKey());
        QVERIFY(hotKey->registerHotKey());
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);

        OtherClient other;
        QVERIFY(other.isConnected());
        QVERIFY(!other.canGrabEveryVariant(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        hotKey->unregisterHotKey();
        QVERIFY(!hotKey->isRegistered());
        QVERIFY(other.canGrabEveryVariant(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 1);

        // Registering again restores the same pair; releasing the object
        // lets it go.
        QVERIFY(hotKey->registerHotKey());
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 2);
        hotKey.reset();
        QVERIFY(other.canGrabEveryVariant(keyN, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    }

    void aCombinationAnotherClientHoldsIsRefused_data()
    {
        QTest::addColumn<quint16>("heldLock");
        QTest::newRow("plain variant held") << quint16(0);
        QTest::newRow("NumLock variant held") << quint16(XCB_MOD_MASK_2);
    }
    void aCombinationAnotherClientHoldsIsRefused()
    {
        QFETCH(quint16, heldLock);
        constexpr quint16 mask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        OtherClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.grab(keyN, mask | heldLock));

        Counter count;
        X11GlobalHotKey hotKey(45, ctrlAlt, count.callback());
        QVERIFY(!hotKey.registerHotKey());
        QVERIFY(!hotKey.isRegistered());
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QCOMPARE(count.presses, 0);

        // None of the variants it could take is left grabbed.
        other.ungrab(keyN, mask | heldLock);
        QVERIFY(other.canGrabEveryVariant(keyN, mask));
    }

    void theModelRollsBackARefusedCombination()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(&settings);
        KeychainTokenStore tokenStore;
        auto model = std::make_unique<KorvanelModel>(settings, Clock::system(), tokenStore);
        KorvanelModel* modelPointer = model.get();
        model->setHotKey(std::make_unique<X11GlobalHotKey>(model->globalShortcutKeyCode(), model->globalShortcutModifiers(),
                                                           [modelPointer] { modelPointer->handleHotKeyPress(); }));
        QSignalSpy mined(model.get(), &KorvanelModel::miningHotKeyPressed);
        model->start();
        QVERIFY(model->hotKey());

        // The stored default, Ctrl+Alt+N, works once the model has started.
        tap({leftCtrl, leftAlt, keyN});
        QVERIFY(pressSentinel());
        QTRY_COMPARE_WITH_TIMEOUT(mined.count(), 1, 10000);

        // Ctrl+Alt+K replaces it.
        model->updateGlobalShortcut(40, ctrlAlt);
        QCOMPARE(model->status(), KorvanelLocalization::text(QStringLiteral("Горячая клавиша обновлена.")));
        QCOMPARE(model->globalShortcutKeyCode(), quint32(40));
        tap({leftCtrl, leftAlt, keyN});
        tap({leftCtrl, leftAlt, keyK});
        QVERIFY(pressSentinel());
        QTRY_COMPARE_WITH_TIMEOUT(mined.count(), 2, 10000);

        // Ctrl+Shift+J is held by another client: the old pair stays
        // registered, published and stored.
        OtherClient other;
        QVERIFY(other.isConnected());
        QVERIFY(other.grab(keyJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
        model->updateGlobalShortcut(38, ctrlShift);
        QCOMPARE(model->status(), KorvanelLocalization::text(QStringLiteral("Не удалось зарегистрировать сочетание клавиш.")));
        QCOMPARE(model->globalShortcutKeyCode(), quint32(40));
        QCOMPARE(model->globalShortcutModifiers(), ctrlAlt);
        QCOMPARE(settings.value(QStringLiteral("globalShortcutKeyCode")).toLongLong(), 40);
        QCOMPARE(settings.value(QStringLiteral("globalShortcutModifiers")).toLongLong(), qint64(ctrlAlt));
        QCOMPARE(model->hotKey()->keyCode(), quint32(40));
        tap({leftCtrl, leftAlt, keyK});
        QVERIFY(pressSentinel());
        QTRY_COMPARE_WITH_TIMEOUT(mined.count(), 3, 10000);
        other.ungrab(keyJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
        QVERIFY(other.canGrabEveryVariant(keyJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));

        // Recording suspends the grab; registering again restores the pair.
        model->beginGlobalShortcutRecording();
        QVERIFY(other.canGrabEveryVariant(keyK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        tap({leftCtrl, leftAlt, keyK});
        QVERIFY(pressSentinel());
        QCoreApplication::sendPostedEvents(); // a press handled before the sentinel has announced itself
        QCOMPARE(mined.count(), 3);
        QVERIFY(model->hotKey()->registerHotKey());
        tap({leftCtrl, leftAlt, keyK});
        QVERIFY(pressSentinel());
        QTRY_COMPARE_WITH_TIMEOUT(mined.count(), 4, 10000);

        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        QVERIFY(other.canGrabEveryVariant(keyK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    }
};

QTEST_MAIN(GlobalHotKeyTest)
#include "tst_global_hot_key.moc"
