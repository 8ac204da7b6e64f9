// The video screen's keys, sent to its window as the platform sends them
// (with the key's X11 key code): the key table, what passes on (no video,
// text being edited, Ctrl/Alt/Meta, keys it has no use for, Esc outside full
// screen), held keys, mute and un-mute, and presses of another window.

#include "video/VideoKeyboardMonitor.h"

#include "ScreenRig.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <cmath>

using namespace korvanel;
using korvanel::test::ScreenRig;

namespace {

// The key presses that reach a widget.
class KeyLog : public QWidget {
public:
    // Key events go to the focus widget, so the log must be able to hold focus; a plain QWidget
    // takes none by click or Tab.
    KeyLog() { setFocusPolicy(Qt::StrongFocus); }
    // Stays 0 when the screen consumed the key and rises by one when the key was passed on.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        // The press ends here. QWidget's own handler would ignore the event and let it travel on
        // to the parent widgets.
        event->accept();
    }
};

// What the platform sends for one press: the key code and, on a Russian
// layout, a Cyrillic key; the screen reads only the key code.
void press(QWidget* window, quint32 code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    // The code goes in as the native scan code. Key and text are the same Cyrillic letter for each
    // code, so a lookup by key() could not tell Space from K.
    QKeyEvent event(QEvent::KeyPress, Qt::Key(0x043E), modifiers, code, 0, 0, QStringLiteral("о"), autoRepeat);
    // The event enters at the QWindow, as platform input does, and is handled before sendEvent
    // returns, so callers can check the result at once. windowHandle() is null until the native
    // window exists, so the window has to be shown first.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A shown window with the focus on a KeyLog, so a key the screen leaves alone has somewhere to be
// counted. Adding the log to the layout makes the window its parent and owner.
struct Shown {
    ScreenRig rig;
    KeyLog* log = new KeyLog;
    explicit Shown(bool withVideo = true) : rig(withVideo)
    {
        rig.window->layout()->addWidget(log);
        rig.window->show();
        rig.window->activateWindow();
        log->setFocus();
    }
};

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actsOnTheKeyTable_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expectedTime");
        QTest::addColumn<bool>("expectedPlaying");
        QTest::addColumn<double>("expectedVolume");
        using namespace videokeys;
        // The step is the float 0.1 widened to double, about 0.1000000015. QCOMPARE allows doubles
        // a relative difference of only about 1e-12, so a plain 0.6 would not match 0.5 plus this
        // step.
        const double step = double(0.1F);
        QTest::newRow("Space plays") << space << false << 4.0 << false << 0.5 << 4.0 << true << 0.5;
        QTest::newRow("Shift-Space pauses") << space << true << 4.0 << true << 0.5 << 4.0 << false << 0.5;
        QTest::newRow("K plays") << k << false << 4.0 << false << 0.5 << 4.0 << true << 0.5;
        // 4 - 10 would be -6, so the seek is held at 0; the next row has room and lands on 11 - 10
        // = 1.
        QTest::newRow("J at 4 lands on 0, playing") << j << false << 4.0 << true << 0.5 << 0.0 << true << 0.5;
        QTest::newRow("J paused stays paused") << j << false << 11.0 << false << 0.5 << 1.0 << false << 0.5;
        QTest::newRow("L") << l << false << 1.5 << true << 0.5 << 11.5 << true << 0.5;
        QTest::newRow("Left seeks 5 back") << left << false << 7.0 << false << 0.5 << 2.0 << false << 0.5;
        QTest::newRow("Right seeks 5 on") << right << false << 4.0 << true << 0.5 << 9.0 << true << 0.5;
        // From 5.5 this goes to 1.0 and not to 5.0, the line start that the next row reaches. Both
        // line jumps also start playback from a pause, which plain Left does not.
        QTest::newRow("Shift-Left: previous line") << left << true << 5.5 << false << 0.5 << 1.0 << true << 0.5;
        QTest::newRow("Shift-Right: next line") << right << true << 1.5 << false << 0.5 << 5.0 << true << 0.5;
        QTest::newRow("Up by the float step") << up << false << 4.0 << false << 0.5 << 4.0 << false << 0.5 + step;
        // 0.95 + 0.1 would pass the top of the range, so the volume stops at 1; the next row stops
        // at 0 in the same way.
        QTest::newRow("Up at 0.95 gives 1") << up << false << 4.0 << false << 0.95 << 4.0 << false << 1.0;
        QTest::newRow("Down at 0.05 gives 0") << down << false << 4.0 << false << 0.05 << 4.0 << false << 0.0;
        QTest::newRow("M mutes") << m << false << 4.0 << false << 0.6 << 4.0 << false << 0.0;
        QTest::newRow("Home pauses at 0") << home << false << 7.0 << true << 0.5 << 0.0 << false << 0.5;
        QTest::newRow("End pauses at the end") << end << false << 3.0 << true << 0.5 << 12.0 << false << 0.5;
    }

    void actsOnTheKeyTable()
    {
        QFETCH(quint32, code);
        QFETCH(bool, shift);
        QFETCH(double, time);
        QFETCH(bool, playing);
        QFETCH(double, volume);
        QFETCH(double, expectedTime);
        QFETCH(bool, expectedPlaying);
        QFETCH(double, expectedVolume);
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.player->setVolume(volume);
        rig.at(time, playing);
        // Makes sure the starting state holds, or a row that expects a pause could pass without
        // the key doing anything.
        QCOMPARE(rig.player->isPlaying(), playing);
        press(rig.window.get(), code, shift ? Qt::ShiftModifier : Qt::NoModifier);
        rig.backend->land();
        QCOMPARE(rig.player->currentTime(), expectedTime);
        QCOMPARE(rig.player->isPlaying(), expectedPlaying);
        // With an expected 0 the fuzzy comparison has no tolerance, so muting must give exactly 0.
        QCOMPARE(rig.player->volume(), expectedVolume);
        QCOMPARE(shown.log->presses, 0); // consumed
    }

    void passesOtherKeysOn_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl-Space") << videokeys::space << int(Qt::ControlModifier);
        QTest::newRow("Alt-Left") << videokeys::left << int(Qt::AltModifier);
        QTest::newRow("Ctrl-K") << videokeys::k << int(Qt::ControlModifier);
        QTest::newRow("Meta-Space") << videokeys::space << int(Qt::MetaModifier);
        QTest::newRow("A") << quint32(38) << int(Qt::NoModifier);
        QTest::newRow("Esc outside full screen") << videokeys::escape << int(Qt::NoModifier);
    }

    void passesOtherKeysOn()
    {
        QFETCH(quint32, code);
        QFETCH(int, modifiers);
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.at(4.0, false);
        const qsizetype seeks = rig.backend->seeks.size();
        press(rig.window.get(), code, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shown.log->presses, 1);
        QCOMPARE(rig.player->currentTime(), 4.0);
        QVERIFY(!rig.player->isPlaying());
        QCOMPARE(rig.backend->seeks.size(), seeks);
    }

    // Without a video, with a text field being edited, or in another
    // window, every key goes where it would go without the screen.
    void leavesKeysAlone()
    {
        Shown empty(false);
        press(empty.rig.window.get(), videokeys::space);
        QCOMPARE(empty.log->presses, 1);
        QVERIFY(!empty.rig.player->isPlaying());

        Shown shown;
        ScreenRig& rig = shown.rig;
        auto* field = new QLineEdit;
        rig.window->layout()->addWidget(field);
        field->show();
        field->setFocus();
        // The key goes to whichever widget has the focus when it is sent, so the move to the field
        // must be complete.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Built by hand because press() sends a Cyrillic letter as text; here the space itself
        // must show up in the field.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, videokeys::space, 0, 0, QStringLiteral(" "));
        QCoreApplication::sendEvent(rig.window->windowHandle(), &space);
        QCOMPARE(field->text(), QStringLiteral(" "));
        QVERIFY(!rig.player->isPlaying());

        KeyLog other;
        other.show();
        press(&other, videokeys::space);
        QCOMPARE(other.presses, 1);
        QVERIFY(!rig.player->isPlaying());
    }

    // A held key repeats; the seeks add up before the player reports the time.
    void repeatsHeldKeys()
    {
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.at(1.0, false);
        press(rig.window.get(), videokeys::right);
        for (int repeat = 0; repeat < 2; ++repeat)
            press(rig.window.get(), videokeys::right, Qt::NoModifier, true);
        // 1 + 3 × 5 = 16. No land() comes between the presses, so each step starts from the time
        // the previous one asked for, not from one the backend reported.
        QCOMPARE(rig.player->currentTime(), 16.0);
        QCOMPARE(shown.log->presses, 0);
    }

    void unmutesToTheLastVolume_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("restored");
        QTest::newRow("0.6") << 0.6 << 0.6;
        // Muting at 0.05 and un-muting gives 0.1, the least volume that M brings back.
        QTest::newRow("never below 0.1") << 0.05 << 0.1;
    }

    void unmutesToTheLastVolume()
    {
        QFETCH(double, volume);
        QFETCH(double, restored);
        Shown shown;
        ScreenRig& rig = shown.rig;
        rig.player->setVolume(volume);
        press(rig.window.get(), videokeys::m);
        QCOMPARE(rig.player->volume(), 0.0);
        press(rig.window.get(), videokeys::m);
        QCOMPARE(rig.player->volume(), restored);
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
