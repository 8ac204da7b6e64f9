// The video screen's keys pressed for real (XTEST) on the US and on the
// Russian layout under openbox: a key acts by its position, so J, which
// reads "О" on the Russian layout, still seeks back, and a consumed key
// never reaches the focused widget.

#include "video/VideoKeyboardMonitor.h"

#include "../../ScreenRig.h"
#include "XPress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

using namespace korvanel;
using korvanel::test::ScreenRig;

namespace {

// The Qt keys of the presses the window receives, and the presses that reach its focus.
class KeyLog : public QWidget {
public:
    KeyLog() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> windowKeys;
    int reached = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched == window()->windowHandle())
            windowKeys.append(static_cast<QKeyEvent*>(event)->key());
        return false;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++reached;
        event->accept();
    }
};

} // namespace

class KeysByPositionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenRig> m_rig;
    KeyLog* m_log = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(test::xConnection());
        m_rig = std::make_unique<ScreenRig>();
        m_log = new KeyLog;
        m_rig->window->layout()->addWidget(m_log);
        m_rig->window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->window.get()));
        m_log->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_log);
        qApp->installEventFilter(m_log); // after the screen's monitor: it sees every press first
    }

    void cleanupTestCase()
    {
        test::setLayout(QStringLiteral("us"));
        m_rig.reset();
    }

    void actsByPosition_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("qtKey"); // what the layout reads the key as
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expectedTime");
        QTest::addColumn<bool>("expectedPlaying");
        QTest::addColumn<double>("expectedVolume");
        const int shift = test::leftShift;
        const auto us = QStringLiteral("us");
        const auto ru = QStringLiteral("ru");
        QTest::newRow("us Space") << us << QList<int>{65} << int(Qt::Key_Space) << 4.0 << false << 1.0 << 4.0 << true << 1.0;
        QTest::newRow("us J") << us << QList<int>{44} << int(Qt::Key_J) << 14.0 << true << 1.0 << 4.0 << true << 1.0;
        QTest::newRow("ru Space") << ru << QList<int>{65} << int(Qt::Key_Space) << 4.0 << true << 1.0 << 4.0 << false << 1.0;
        QTest::newRow("ru J (О)") << ru << QList<int>{44} << 0x041E << 14.0 << true << 1.0 << 4.0 << true << 1.0;
        QTest::newRow("ru K (Л)") << ru << QList<int>{45} << 0x041B << 4.0 << false << 1.0 << 4.0 << true << 1.0;
        QTest::newRow("ru L (Д)") << ru << QList<int>{46} << 0x0414 << 1.0 << false << 1.0 << 11.0 << false << 1.0;
        QTest::newRow("ru M (Ь)") << ru << QList<int>{58} << 0x042C << 4.0 << false << 0.6 << 4.0 << false << 0.0;
        QTest::newRow("ru Shift-Right") << ru << QList<int>{shift, 114} << int(Qt::Key_Right) << 1.5 << false << 1.0 << 5.0
                                        << true << 1.0;
        QTest::newRow("ru Down") << ru << QList<int>{116} << int(Qt::Key_Down) << 4.0 << false << 0.05 << 4.0 << false << 0.0;
        QTest::newRow("ru End") << ru << QList<int>{115} << int(Qt::Key_End) << 3.0 << true << 1.0 << 12.0 << false << 1.0;
    }

    void actsByPosition()
    {
        QFETCH(QString, layout);
        QFETCH(QList<int>, keys);
        QFETCH(int, qtKey);
        QFETCH(double, time);
        QFETCH(bool, playing);
        QFETCH(double, volume);
        QFETCH(double, expectedTime);
        QFETCH(bool, expectedPlaying);
        QFETCH(double, expectedVolume);
        QVERIFY(test::setLayout(layout));
        ScreenRig& rig = *m_rig;
        rig.player->setVolume(volume);
        rig.at(time, playing);
        m_log->windowKeys.clear();
        m_log->reached = 0;
        if (keys.size() == 1)
            test::pressKeys({xcb_keycode_t(keys[0])});
        else
            test::pressKeys({xcb_keycode_t(keys[0]), xcb_keycode_t(keys[1])});
        QTRY_VERIFY_WITH_TIMEOUT(m_log->windowKeys.contains(qtKey), 10000);
        rig.backend->land();
        QCOMPARE(rig.player->currentTime(), expectedTime);
        QCOMPARE(rig.player->isPlaying(), expectedPlaying);
        QCOMPARE(rig.player->volume(), expectedVolume);
        // Only Shift itself reaches the focus: the screen has no use for it.
        QCOMPARE(m_log->reached, keys.size() - 1);
    }

    // Esc outside full screen reaches the window on either layout.
    void passesEscOn()
    {
        QVERIFY(test::setLayout(QStringLiteral("ru")));
        m_log->reached = 0;
        test::pressKeys({9});
        QTRY_COMPARE_WITH_TIMEOUT(m_log->reached, 1, 10000);
    }
};

QTEST_MAIN(KeysByPositionTest)
#include "tst_keys_by_position.moc"
