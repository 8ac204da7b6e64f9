// The model's hot-key operations against a fake hot key: the published pair,
// the stored pair and the registration move together, a refused pair rolls
// back to the old one, the recorder's suspension keeps the pair; the
// screen-capture check and the automatic OCR switch.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"
#include "core/GlobalHotKey.h"
#include "core/ScreenCaptureAccess.h"

#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Records its registrations; refuses the pairs it is told to refuse.
class FakeHotKey : public GlobalHotKey {
public:
    using Pair = std::pair<quint32, quint32>;
    using GlobalHotKey::GlobalHotKey;

    // Logs the attempt before deciding, so a refused pair also shows up in attempts. The
    // registered pair is dropped first, so a refusal leaves nothing registered. With (40, 0x1000)
    // in refused, attempts gains that pair, registered ends empty and the result is false.
    bool registerHotKey() override
    {
        attempts << Pair(keyCode(), modifiers());
        registered.reset();
        if (refused.contains(Pair(keyCode(), modifiers())))
            return false;
        registered = Pair(keyCode(), modifiers());
        return true;
    }
    // Clears the registration alone. keyCode() and modifiers() keep their values, so the suspended
    // pair can be registered again later.
    void unregisterHotKey() override
    {
        ++unregisterCalls;
        registered.reset();
    }

    QList<Pair> attempts;
    QList<Pair> refused;
    std::optional<Pair> registered;
    // Lets a test tell a deliberate unregister from the reset inside registerHotKey(), which is
    // not counted.
    int unregisterCalls = 0;
};

// The Russian text doubles as the key that KorvanelLocalization::text() translates from.
const QString updated = QStringLiteral("Горячая клавиша обновлена.");
const QString refusedText = QStringLiteral("Не удалось зарегистрировать сочетание клавиш.");

} // namespace

class ModelHotKeyTest : public QObject {
    Q_OBJECT

private:
    // A model whose hot key holds the default pair and is registered.
    static FakeHotKey& installHotKey(KorvanelModel& model)
    {
        // 45 and 2304 (0x900) are the values a model reports when nothing is stored, so the hot
        // key and the model start out in agreement.
        auto hotKey = std::make_unique<FakeHotKey>(45, 2304);
        // Taken before the move, since hotKey can no longer be used afterwards. The reference is
        // good only as long as the model keeps this hot key.
        FakeHotKey& fake = *hotKey;
        // Set directly rather than through registerHotKey(), so attempts starts empty and later
        // holds only what the model asked for.
        fake.registered = FakeHotKey::Pair(45, 2304);
        model.setHotKey(std::move(hotKey));
        return fake;
    }

private Q_SLOTS:
    void init()
    {
        secretTool(QStringLiteral("clear"));
        removeCacheFiles();
    }
    // Runs after a failed test too. The capture test installs a lambda that refers to a local
    // variable, so leaving it in place would let a later check read a variable that is gone.
    void cleanup() { ScreenCaptureAccess::setPreflightSource({}); }

    void withoutAHotKeyTheUpdatePublishesAndStores()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QVERIFY(!model.hotKey());
        QSignalSpy keyCodeSpy(&model, &KorvanelModel::globalShortcutKeyCodeChanged);
        QSignalSpy modifiersSpy(&model, &KorvanelModel::globalShortcutModifiersChanged);

        model.beginGlobalShortcutRecording(); // nothing to suspend
        // 0x900 is 2304, the mask the model already has, so only the key code changes here, from
        // 45 to 40.
        model.updateGlobalShortcut(40, 0x900);

        QCOMPARE(model.globalShortcutKeyCode(), 40u);
        QCOMPARE(model.globalShortcutModifiers(), 0x900u);
        QCOMPARE(keyCodeSpy.count(), 1);
        QCOMPARE(modifiersSpy.count(), 0); // the mask did not change
        QCOMPARE(rig.settings->value(QStringLiteral("globalShortcutKeyCode")), QVariant(qint64(40)));
        QCOMPARE(rig.settings->value(QStringLiteral("globalShortcutModifiers")), QVariant(qint64(0x900)));
        QCOMPARE(model.status(), updated);

        // The next start reads the stored pair.
        rig.model.reset();
        // The first model was destroyed just before, so the reference to it must not be used from
        // here on. The new one is built over the same settings, and 40 instead of 45 proves the
        // value came from there.
        KorvanelModel& next = rig.make();
        QCOMPARE(next.globalShortcutKeyCode(), 40u);
        QCOMPARE(next.globalShortcutModifiers(), 0x900u);
    }

    // One condition is broken per row: an empty mask with a valid key, then 128, one past the
    // range 0 to 127, then the largest quint32, which would turn into -1 and slip under an upper
    // bound if it were compared as a signed int.
    void pairsThatCannotBeACombinationAreIgnored_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::newRow("no modifiers") << 40u << 0u;
        QTest::newRow("key code 128") << 128u << 0x900u;
        QTest::newRow("the largest key code") << 4294967295u << 0x100u;
    }
    void pairsThatCannotBeACombinationAreIgnored()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        // The pair has to be rejected before the model looks at its hot key, so the outcome must
        // be the same with and without one.
        for (const bool withHotKey : {false, true}) {
            ModelRig rig;
            KorvanelModel& model = rig.make();
            FakeHotKey* fake = withHotKey ? &installHotKey(model) : nullptr;
            // A text the model would not produce itself, so any write to the status shows.
            KorvanelModelTestPeer(model).status = QStringLiteral("before");

            model.updateGlobalShortcut(keyCode, modifiers);

            QCOMPARE(model.globalShortcutKeyCode(), 45u);
            QCOMPARE(model.globalShortcutModifiers(), 2304u);
            QVERIFY(!rig.settings->contains(QStringLiteral("globalShortcutKeyCode")));
            QVERIFY(!rig.settings->contains(QStringLiteral("globalShortcutModifiers")));
            QCOMPARE(model.status(), QStringLiteral("before"));
            if (fake) {
                QVERIFY(fake->attempts.isEmpty());
                QCOMPARE(fake->registered, FakeHotKey::Pair(45, 2304));
            }
        }
    }

    void aRecordedCombinationIsRegisteredPublishedAndStored()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        FakeHotKey& fake = installHotKey(model);

        model.beginGlobalShortcutRecording();
        QCOMPARE(fake.unregisterCalls, 1);
        QVERIFY(!fake.registered);     // the current combination no longer fires while recording
        QCOMPARE(fake.keyCode(), 45u); // the pair stays for a cancelled recording
        QCOMPARE(fake.modifiers(), 2304u);

        model.updateGlobalShortcut(40, 0x900); // Command-Option-K

        // A single attempt: the old pair is not registered again between the end of the recording
        // and the new pair.
        QCOMPARE(fake.attempts, QList<FakeHotKey::Pair>{FakeHotKey::Pair(40, 0x900)});
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 0x900));
        QCOMPARE(model.globalShortcutKeyCode(), 40u);
        QCOMPARE(rig.settings->value(QStringLiteral("globalShortcutKeyCode")), QVariant(qint64(40)));
        QCOMPARE(rig.settings->value(QStringLiteral("globalShortcutModifiers")), QVariant(qint64(0x900)));
        QCOMPARE(model.status(), updated);
    }

    void aRefusedCombinationRollsBackToTheOldOne_data()
    {
        QTest::addColumn<bool>("oldPairRegistersAgain");
        QTest::newRow("the old pair registers again") << true;
        QTest::newRow("the old pair is refused too") << false;
    }
    void aRefusedCombinationRollsBackToTheOldOne()
    {
        QFETCH(bool, oldPairRegistersAgain);
        ModelRig rig;
        // Stored before the model is made, because the model reads its pair at start-up. A pair
        // other than the default shows that the rollback returns to the current pair, not to 45
        // and 2304.
        rig.settings->set(QStringLiteral("globalShortcutKeyCode"), 12);
        rig.settings->set(QStringLiteral("globalShortcutModifiers"), 0x100);
        KorvanelModel& model = rig.make();
        auto hotKey = std::make_unique<FakeHotKey>(12, 0x100);
        FakeHotKey& fake = *hotKey;
        // Unlike installHotKey(), registered stays empty here, so a value found in it later can
        // only come from the rollback.
        model.setHotKey(std::move(hotKey));
        fake.refused << FakeHotKey::Pair(40, 0x1000);
        if (!oldPairRegistersAgain)
            fake.refused << FakeHotKey::Pair(12, 0x100);
        QSignalSpy keyCodeSpy(&model, &KorvanelModel::globalShortcutKeyCodeChanged);
        // Created after the two set() calls above, so it counts writes made by the update alone.
        QSignalSpy storeSpy(rig.settings.get(), &SettingsStore::changed);

        model.beginGlobalShortcutRecording();
        model.updateGlobalShortcut(40, 0x1000);

        // The new pair is tried first, then the old one, once each. A second refusal is not
        // retried.
        const QList<FakeHotKey::Pair> expectedAttempts{FakeHotKey::Pair(40, 0x1000), FakeHotKey::Pair(12, 0x100)};
        QCOMPARE(fake.attempts, expectedAttempts);
        QCOMPARE(fake.keyCode(), 12u);
        QCOMPARE(fake.modifiers(), 0x100u);
        // The pair returns to (12, 0x100) in both rows; only the registration depends on whether
        // the system takes it back.
        QCOMPARE(fake.registered.has_value(), oldPairRegistersAgain);
        QCOMPARE(model.globalShortcutKeyCode(), 12u);
        QCOMPARE(model.globalShortcutModifiers(), 0x100u);
        QCOMPARE(keyCodeSpy.count(), 0);
        QCOMPARE(storeSpy.count(), 0);
        QCOMPARE(rig.settings->value(QStringLiteral("globalShortcutKeyCode")), QVariant(qint64(12)));
        QCOMPARE(model.status(), refusedText);

        // A later pair that is accepted takes over.
        model.updateGlobalShortcut(46, 0x900);
        // In the second row nothing was registered before this call, so a failed rollback does not
        // block later updates.
        QCOMPARE(fake.registered, FakeHotKey::Pair(46, 0x900));
        QCOMPARE(model.globalShortcutKeyCode(), 46u);
        QCOMPARE(model.status(), updated);
    }

    void theStatusTextFollowsTheInterfaceLanguage()
    {
        ModelRig rig;
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        KorvanelModel& model = rig.make();
        model.updateGlobalShortcut(40, 0x900);
        QCOMPARE(model.status(), KorvanelLocalization::text(updated));
        // Guards the comparison above, which would also pass if text() returned its argument
        // untranslated.
        QVERIFY(model.status() != updated);
    }

    void theCaptureCheckIsPublished()
    {
        bool granted = true;
        // Captured by reference, so changing granted changes the answer of the next check without
        // installing a new source.
        ScreenCaptureAccess::setPreflightSource([&granted] { return granted; });
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QCOMPARE(model.isScreenCapturePermissionGranted(), true); // the check at start-up
        QSignalSpy spy(&model, &KorvanelModel::isScreenCapturePermissionGrantedChanged);

        // Already granted: it stays, and the status says there is no page to open.
        model.requestScreenCapturePermission();
        QCOMPARE(model.isScreenCapturePermissionGranted(), true);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.status(), QStringLiteral("Настройки записи экрана в системе недоступны."));

        granted = false;
        model.refreshScreenCapturePermission();
        QCOMPARE(model.isScreenCapturePermissionGranted(), false);
        QCOMPARE(spy.count(), 1);
        granted = true;
        // A request checks again by itself: granted went from false to true, and the second signal
        // comes without a refresh in between.
        model.requestScreenCapturePermission();
        QCOMPARE(model.isScreenCapturePermissionGranted(), true);
        QCOMPARE(spy.count(), 2);
    }

    void withoutADisplayCaptureIsNotPossible()
    {
        // This test runs without a QGuiApplication.
        QVERIFY(!ScreenCaptureAccess::preflight());
    }

    void autoOCRIsPublishedAndStored()
    {
        ModelRig rig;
        KorvanelModel& model = rig.make();
        QSignalSpy spy(&model, &KorvanelModel::isAutoOCRChanged);

        model.setAutoOCR(true);
        QCOMPARE(model.isAutoOCR(), true);
        QCOMPARE(rig.settings->value(QStringLiteral("autoOCR")), QVariant(true));
        // Setting the same value again emits nothing, so the count stays at 1.
        model.setAutoOCR(true);
        QCOMPARE(spy.count(), 1);
        model.setAutoOCR(false);
        QCOMPARE(model.isAutoOCR(), false);
        QCOMPARE(rig.settings->value(QStringLiteral("autoOCR")), QVariant(false));
        QCOMPARE(spy.count(), 2);

        // The last stored value was false, so true after the restart can only have been read from
        // the settings.
        rig.settings->set(QStringLiteral("autoOCR"), true);
        rig.model.reset();
        QCOMPARE(rig.make().isAutoOCR(), true);
    }
};

// Starts a QCoreApplication only, which the test without a display depends on.
QTEST_GUILESS_MAIN(ModelHotKeyTest)
#include "tst_model_hot_key.moc"
