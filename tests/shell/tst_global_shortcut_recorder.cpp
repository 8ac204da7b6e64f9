// The hot-key recorder: key events with native scan codes (X11 key codes)
// become key codes by position and modifier masks; Escape cancels, a key
// without a counted modifier or without a position is refused with a beep,
// modifier keys alone do nothing, and nothing happens while not recording.
// It takes the focus on the next turn of the event loop, only in a shown
// window, and says when it loses it.

#include "core/GlobalHotKey.h"
#include "shell/GlobalShortcutRecorder.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace korvanel;

namespace {

enum class Outcome { captured, cancelled, refused, nothing };

// X11 key codes (evdev + 8) of a few keys.
constexpr quint32 x11Escape = 9;
constexpr quint32 x11N = 57;
constexpr quint32 x11A = 38;
constexpr quint32 x11One = 10;
constexpr quint32 x11F5 = 71;
constexpr quint32 x11Tab = 23;
constexpr quint32 x11LeftShift = 50;
constexpr quint32 x11LeftCtrl = 37;
constexpr quint32 x11CapsLock = 66;
constexpr quint32 x11Keypad5 = 84;
constexpr quint32 x11ScrollLock = 78; // no key code of its own

} // namespace

Q_DECLARE_METATYPE(Outcome)

class GlobalShortcutRecorderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyPresses_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("mask");

        const auto ctrlAlt = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("ctrl-alt-N") << true << int(Qt::Key_N) << ctrlAlt << x11N << Outcome::captured << 45u << 2304u;
        // The Russian layout gives "Т" on the same key: the position counts.
        QTest::newRow("ctrl-alt-Т (Russian layout)")
            << true << int(Qt::Key_unknown) << ctrlAlt << x11N << Outcome::captured << 45u << 2304u;
        QTest::newRow("shift-A") << true << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << x11A
                                 << Outcome::captured << 0u << 512u;
        QTest::newRow("shift-1 gives !") << true << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ShiftModifier) << x11One
                                         << Outcome::captured << 18u << 512u;
        QTest::newRow("super-F5") << true << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::MetaModifier) << x11F5
                                  << Outcome::captured << 96u << 4096u;
        QTest::newRow("all four") << true << int(Qt::Key_A)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier
                                                           | Qt::MetaModifier)
                                  << x11A << Outcome::captured << 0u << (256u + 512u + 2048u + 4096u);
        QTest::newRow("keypad flag counts for nothing")
            << true << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << x11Keypad5
            << Outcome::captured << 87u << 256u;
        QTest::newRow("ctrl-tab") << true << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ControlModifier) << x11Tab
                                  << Outcome::captured << 48u << 256u;
        QTest::newRow("escape") << true << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << x11Escape << Outcome::cancelled << 0u
                                << 0u;
        QTest::newRow("ctrl-escape cancels") << true << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                             << x11Escape << Outcome::cancelled << 0u << 0u;
        QTest::newRow("letter alone") << true << int(Qt::Key_A) << Qt::KeyboardModifiers() << x11A << Outcome::refused << 0u
                                      << 0u;
        QTest::newRow("keypad key alone") << true << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << x11Keypad5
                                          << Outcome::refused << 0u << 0u;
        QTest::newRow("key without position") << true << int(Qt::Key_ScrollLock) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                              << x11ScrollLock << Outcome::refused << 0u << 0u;
        QTest::newRow("no scan code") << true << int(Qt::Key_N) << ctrlAlt << 0u << Outcome::refused << 0u << 0u;
        QTest::newRow("shift alone") << true << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier) << x11LeftShift
                                     << Outcome::nothing << 0u << 0u;
        QTest::newRow("ctrl alone") << true << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << x11LeftCtrl
                                    << Outcome::nothing << 0u << 0u;
        QTest::newRow("caps lock alone") << true << int(Qt::Key_CapsLock) << Qt::KeyboardModifiers() << x11CapsLock
                                         << Outcome::nothing << 0u << 0u;
        // A layout switch (Alt+Shift) arrives as a group key on the Shift position.
        QTest::newRow("group switch on shift") << true << int(Qt::Key_unknown) << Qt::KeyboardModifiers(Qt::AltModifier)
                                               << x11LeftShift << Outcome::nothing << 0u << 0u;
        QTest::newRow("not recording") << false << int(Qt::Key_N) << ctrlAlt << x11N << Outcome::nothing << 0u << 0u;
        QTest::newRow("escape while not recording")
            << false << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << x11Escape << Outcome::nothing << 0u << 0u;
    }
    void keyPresses()
    {
        QFETCH(bool, recording);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(Outcome, outcome);
        QFETCH(quint32, keyCode);
        QFETCH(quint32, mask);

        GlobalShortcutRecorder recorder;
        recorder.setRecording(recording);
        QSignalSpy captured(&recorder, &GlobalShortcutRecorder::captured);
        QSignalSpy cancelled(&recorder, &GlobalShortcutRecorder::cancelled);
        QSignalSpy refused(&recorder, &GlobalShortcutRecorder::refused);

        QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        QCoreApplication::sendEvent(&recorder, &press);
        QVERIFY(press.isAccepted()); // never passed on

        QCOMPARE(captured.size(), outcome == Outcome::captured ? 1 : 0);
        QCOMPARE(cancelled.size(), outcome == Outcome::cancelled ? 1 : 0);
        QCOMPARE(refused.size(), outcome == Outcome::refused ? 1 : 0);
        if (outcome == Outcome::captured) {
            QCOMPARE(captured.constFirst().at(0).value<quint32>(), keyCode);
            QCOMPARE(captured.constFirst().at(1).value<quint32>(), mask);
        }
        // The recorder never ends a recording itself.
        QCOMPARE(recorder.isRecording(), recording);
    }

    // Every position of the table gives a key code below 128 that the
    // display text names, and no key code comes from two positions.
    void thePositionTableIsOneToOne()
    {
        QSet<quint32> seen;
        for (quint32 x11 = 0; x11 < 256; ++x11) {
            const std::optional<quint32> code = GlobalHotKey::keyCodeForX11KeyCode(x11);
            if (!code)
                continue;
            QVERIFY2(*code < 128, qPrintable(QString::number(x11)));
            QVERIFY2(!seen.contains(*code), qPrintable(QString::number(*code)));
            seen.insert(*code);
        }
        QVERIFY(seen.size() > 100);
        QCOMPARE(GlobalHotKey::displayString(*GlobalHotKey::keyCodeForX11KeyCode(x11N), 2304), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(GlobalHotKey::displayString(*GlobalHotKey::keyCodeForX11KeyCode(x11Escape), 256), QStringLiteral("Ctrl+Esc"));
        QVERIFY(!GlobalHotKey::keyCodeForX11KeyCode(x11LeftShift));
        QVERIFY(!GlobalHotKey::keyCodeForX11KeyCode(x11CapsLock));
    }

    void theFocusComesOnTheNextTurnInAShownWindow()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        auto* recorder = new GlobalShortcutRecorder;
        layout->addWidget(field);
        layout->addWidget(recorder);
        QCOMPARE(recorder->size(), QSize(1, 1));
        // Nothing to see: Tab and clicks pass it by; only a recording focuses it.
        QCOMPARE(recorder->focusPolicy(), Qt::NoFocus);

        // Not shown: the request is dropped.
        recorder->setRecording(true);
        QCoreApplication::processEvents();
        QVERIFY(window.focusWidget() != recorder);

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        recorder->setRecording(true);
        QVERIFY(!recorder->hasFocus()); // not yet: on the next turn
        QTRY_VERIFY(recorder->hasFocus());

        // Tab is a key like any other while recording.
        QSignalSpy captured(recorder, &GlobalShortcutRecorder::captured);
        QSignalSpy refused(recorder, &GlobalShortcutRecorder::refused);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, x11Tab, 0, 0);
        QCoreApplication::sendEvent(recorder, &tab);
        QVERIFY(recorder->hasFocus());
        QCOMPARE(refused.size(), 1);

        // A shortcut does not take the keys while recording.
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, 32, 0, 0);
        shortcut.ignore();
        QCoreApplication::sendEvent(recorder, &shortcut);
        QVERIFY(shortcut.isAccepted());

        // Losing the focus while recording is reported; after the end it is not.
        QSignalSpy lost(recorder, &GlobalShortcutRecorder::focusLost);
        field->setFocus();
        QCOMPARE(lost.size(), 1);
        recorder->setRecording(false);
        recorder->setFocus();
        field->setFocus();
        QCOMPARE(lost.size(), 1);
        // A request made while recording is dropped when recording ended first.
        recorder->setRecording(true);
        recorder->setRecording(false);
        QCoreApplication::processEvents();
        QVERIFY(field->hasFocus());
        QCOMPARE(captured.size(), 0);
    }
};

QTEST_MAIN(GlobalShortcutRecorderTest)
#include "tst_global_shortcut_recorder.moc"
