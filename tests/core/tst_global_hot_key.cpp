// How a hot-key combination reads and how Qt's modifier flags become its
// mask.

#include "core/GlobalHotKey.h"

#include <QHash>
#include <QTest>

using namespace korvanel;

// Checks by table how a key code and modifier mask become display text and how Qt's flags become
// that same mask, then sweeps the X11 codes to see that recordable keys can be told apart by name.
// Both tables share one set of bits: 0x100 is Ctrl, 0x200 Shift, 0x800 Alt and 0x1000 Super. A
// mask made by carbonModifiers() can therefore go straight into displayString().
class GlobalHotKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayString_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("expected");
        // Modifiers in the order Ctrl, Alt, Shift, Super: Command is Ctrl,
        // Option is Alt, Control is Super.
        QTest::newRow("the default") << 45u << 0x900u << QStringLiteral("Ctrl+Alt+N");
        QTest::newRow("Ctrl and Shift") << 40u << 0x300u << QStringLiteral("Ctrl+Shift+K");
        QTest::newRow("Super alone") << 49u << 0x1000u << QStringLiteral("Super+Space");
        // 0x1300 is 0x1000 + 0x200 + 0x100. Super has the highest bit and is written last, while
        // Alt (0x800) comes before Shift (0x200), so the order is not simply that of the bits.
        QTest::newRow("fixed order") << 49u << 0x1300u << QStringLiteral("Ctrl+Shift+Super+Space");
        // Key code 0 is a real key, A, so zero cannot be used to mean that no key is set.
        QTest::newRow("all four") << 0u << 0x1B00u << QStringLiteral("Ctrl+Alt+Shift+Super+A");
        QTest::newRow("no modifiers") << 49u << 0u << QStringLiteral("Space");
        // Only the 0x100 bit is known here; the other four must neither add text nor disturb the
        // name.
        QTest::newRow("unknown bits ignored")
            << 40u << (0x100u | 0x1u | 0x400u | 0x10000u | 0x80000000u) << QStringLiteral("Ctrl+K");
        QTest::newRow("letters by position") << 12u << 0x100u << QStringLiteral("Ctrl+Q");
        QTest::newRow("digits by position") << 22u << 0u << QStringLiteral("6");
        QTest::newRow("the digit 0") << 29u << 0x800u << QStringLiteral("Alt+0");
        QTest::newRow("punctuation by its Latin key") << 50u << 0x100u << QStringLiteral("Ctrl+`");
        QTest::newRow("minus") << 27u << 0x900u << QStringLiteral("Ctrl+Alt+-");
        QTest::newRow("Backspace") << 51u << 0u << QStringLiteral("Backspace");
        QTest::newRow("forward Delete") << 117u << 0u << QStringLiteral("Del");
        QTest::newRow("Escape") << 53u << 0x100u << QStringLiteral("Ctrl+Esc");
        QTest::newRow("Return") << 36u << 0u << QStringLiteral("Return");
        QTest::newRow("F1") << 122u << 0u << QStringLiteral("F1");
        QTest::newRow("F12") << 111u << 0x200u << QStringLiteral("Shift+F12");
        QTest::newRow("F20") << 90u << 0u << QStringLiteral("F20");
        QTest::newRow("arrow up") << 126u << 0x100u << QStringLiteral("Ctrl+Up");
        QTest::newRow("arrow left") << 123u << 0u << QStringLiteral("Left");
        QTest::newRow("Page Down") << 121u << 0u << QStringLiteral("PgDown");
        // The plus belongs to the key's own name, so the text cannot be split at plus signs to get
        // the parts back.
        QTest::newRow("a keypad digit") << 89u << 0x100u << QStringLiteral("Ctrl+Num+7");
        QTest::newRow("no name: the ISO key") << 10u << 0u << QStringLiteral("Key 10");
        QTest::newRow("no name, with Alt") << 10u << 0x800u << QStringLiteral("Alt+Key 10");
        QTest::newRow("no name: a gap") << 52u << 0u << QStringLiteral("Key 52");
        QTest::newRow("127") << 127u << 0u << QStringLiteral("Key 127");
        // The largest quint32: the lookup must check its range first and fall back to the decimal
        // number.
        QTest::newRow("beyond the table") << 4294967295u << 0u << QStringLiteral("Key 4294967295");
    }
    void displayString()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        // QTEST fetches the "expected" column of the current row itself, which is why it is not
        // fetched above.
        QTEST(GlobalHotKey::displayString(keyCode, modifiers), "expected");
    }

    // Every key the recorder can take has a name of its own, except the two
    // keys a Latin layout has no letter for.
    void everyRecordableKeyHasOneName()
    {
        QHash<QString, quint32> seen;
        // X11 key codes fit in one byte, so this covers them all; those without a recordable key
        // give nullopt and are skipped.
        for (quint32 x11 = 0; x11 < 256; ++x11) {
            const std::optional<quint32> code = GlobalHotKey::keyCodeForX11KeyCode(x11);
            if (!code)
                continue;
            const QString name = GlobalHotKey::displayString(*code, 0);
            // These two must show exactly the numbered fallback, and they skip the checks below,
            // which would reject it.
            if (*code == 10 || *code == 94) {
                QCOMPARE(name, QStringLiteral("Key ") + QString::number(*code));
                continue;
            }
            QVERIFY2(!name.startsWith(QStringLiteral("Key ")), qPrintable(name));
            // Also fails when two X11 codes lead to the same key code, since both would then give
            // the same name.
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name, *code);
        }
        // Without this the test would pass if the mapping returned nothing at all, as the loop
        // would then check no key.
        QVERIFY(seen.size() > 100);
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
        // The keypad flag is dropped because a keypad key has a code of its own, such as 89 for
        // Num+7 above.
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
