// How a hot-key combination reads and how Qt's modifier flags become its
// mask.

#include "core/GlobalHotKey.h"

#include <QTest>

using namespace korvanel;

class GlobalHotKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayString_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the default") << 45u << 0x900u << QStringLiteral("⌥⌘N");
        QTest::newRow("glyphs in fixed order") << 49u << 0x1300u << QStringLiteral("⌃⇧⌘Space");
        QTest::newRow("all four") << 0u << 0x1B00u << QStringLiteral("⌃⌥⇧⌘A");
        QTest::newRow("no modifiers") << 49u << 0u << QStringLiteral("Space");
        QTest::newRow("other bits ignored") << 40u << (0x100u | 0x1u | 0x10000u) << QStringLiteral("⌘K");
        QTest::newRow("an unnamed code") << 50u << 0u << QStringLiteral("Key 50");
        QTest::newRow("an unnamed code with Option") << 50u << 0x800u << QStringLiteral("⌥Key 50");
        QTest::newRow("digits by position") << 22u << 0u << QStringLiteral("6");
        QTest::newRow("the gap between digits") << 24u << 0u << QStringLiteral("Key 24");
        QTest::newRow("function keys") << 122u << 0u << QStringLiteral("F1");
        QTest::newRow("arrows") << 126u << 0x100u << QStringLiteral("⌘↑");
        QTest::newRow("127") << 127u << 0u << QStringLiteral("Key 127");
        QTest::newRow("beyond the table") << 4294967295u << 0u << QStringLiteral("Key 4294967295");
    }
    void displayString()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QTEST(GlobalHotKey::displayString(keyCode, modifiers), "expected");
    }

    void carbonModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
        QTest::newRow("Ctrl is Command") << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x100u;
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0x200u;
        QTest::newRow("Alt is Option") << Qt::KeyboardModifiers(Qt::AltModifier) << 0x800u;
        QTest::newRow("Super is Control") << Qt::KeyboardModifiers(Qt::MetaModifier) << 0x1000u;
        QTest::newRow("Ctrl and Alt") << (Qt::ControlModifier | Qt::AltModifier) << 0x900u;
        QTest::newRow("keypad and group switch count for nothing")
            << (Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier) << 0x100u;
    }
    void carbonModifiers()
    {
        QFETCH(Qt::KeyboardModifiers, flags);
        QTEST(GlobalHotKey::carbonModifiers(flags), "expected");
    }
};

QTEST_GUILESS_MAIN(GlobalHotKeyTest)
#include "tst_global_hot_key.moc"
