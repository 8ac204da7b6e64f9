// The hot-key recorder on a real X server with the Russian keyboard layout:
// a real key press (through the XTEST extension) of Ctrl+Alt and the key
// that reads "Т" there is recorded as the key at the position of N, the
// default hot key's key, and Escape still cancels.

#include "shell/GlobalShortcutRecorder.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <initializer_list>

using namespace korvanel;

namespace {

constexpr xcb_keycode_t leftCtrl = 37;
constexpr xcb_keycode_t leftAlt = 64;
constexpr xcb_keycode_t keyN = 57; // "Т" in the Russian layout
constexpr xcb_keycode_t escape = 9;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Presses the keys in order and releases them in reverse, as a person does.
void pressChord(std::initializer_list<xcb_keycode_t> keys)
{
    xcb_connection_t* c = connection();
    for (const xcb_keycode_t key : keys)
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

bool setLayout(const QString& layout)
{
    QProcess tool;
    tool.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Keeps the Qt key of every key press that reaches the recorder.
class PressLog : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

} // namespace

class ShortcutRecorderLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        QVERIFY(setLayout(QStringLiteral("ru")));
    }
    void cleanupTestCase() { setLayout(QStringLiteral("us")); }

    void aRussianKeyIsRecordedByItsPosition()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* recorder = new GlobalShortcutRecorder;
        layout->addWidget(recorder);
        window.resize(200, 100);
        window.show();
        window.activateWindow(); // Xvfb has no window manager to do it
        QVERIFY(QTest::qWaitForWindowActive(&window));
        PressLog log;
        recorder->installEventFilter(&log);
        QSignalSpy captured(recorder, &GlobalShortcutRecorder::captured);
        QSignalSpy cancelled(recorder, &GlobalShortcutRecorder::cancelled);

        recorder->setRecording(true);
        QTRY_VERIFY(recorder->hasFocus());
        pressChord({leftCtrl, leftAlt, keyN});
        QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, 10000);
        QCOMPARE(captured.constFirst().at(0).value<quint32>(), 45u);
        QCOMPARE(captured.constFirst().at(1).value<quint32>(), 2304u);
        // The layout really was Russian: the key read as the letter Т.
        QVERIFY2(log.keys.contains(0x0422), qPrintable(QString::number(log.keys.value(log.keys.size() - 1), 16)));

        pressChord({escape});
        QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, 10000);
        QCOMPARE(captured.size(), 1);
    }
};

QTEST_MAIN(ShortcutRecorderLayoutTest)
#include "tst_shortcut_recorder_layout.moc"
