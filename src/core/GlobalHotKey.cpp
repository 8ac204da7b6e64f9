#include "core/GlobalHotKey.h"

namespace korvanel {

namespace {

// The names of the positional key codes; every other code is "Key <code>".
QString keyName(quint32 keyCode)
{
    switch (keyCode) {
    case 0: return QStringLiteral("A");
    case 1: return QStringLiteral("S");
    case 2: return QStringLiteral("D");
    case 3: return QStringLiteral("F");
    case 4: return QStringLiteral("H");
    case 5: return QStringLiteral("G");
    case 6: return QStringLiteral("Z");
    case 7: return QStringLiteral("X");
    case 8: return QStringLiteral("C");
    case 9: return QStringLiteral("V");
    case 11: return QStringLiteral("B");
    case 12: return QStringLiteral("Q");
    case 13: return QStringLiteral("W");
    case 14: return QStringLiteral("E");
    case 15: return QStringLiteral("R");
    case 16: return QStringLiteral("Y");
    case 17: return QStringLiteral("T");
    case 18: return QStringLiteral("1");
    case 19: return QStringLiteral("2");
    case 20: return QStringLiteral("3");
    case 21: return QStringLiteral("4");
    case 22: return QStringLiteral("6");
    case 23: return QStringLiteral("5");
    case 25: return QStringLiteral("9");
    case 26: return QStringLiteral("7");
    case 28: return QStringLiteral("8");
    case 29: return QStringLiteral("0");
    case 31: return QStringLiteral("O");
    case 32: return QStringLiteral("U");
    case 34: return QStringLiteral("I");
    case 35: return QStringLiteral("P");
    case 36: return QStringLiteral("Return");
    case 37: return QStringLiteral("L");
    case 38: return QStringLiteral("J");
    case 40: return QStringLiteral("K");
    case 45: return QStringLiteral("N");
    case 46: return QStringLiteral("M");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Space");
    case 51: return QStringLiteral("Delete");
    case 53: return QStringLiteral("Esc");
    case 96: return QStringLiteral("F5");
    case 97: return QStringLiteral("F6");
    case 98: return QStringLiteral("F7");
    case 99: return QStringLiteral("F3");
    case 100: return QStringLiteral("F8");
    case 101: return QStringLiteral("F9");
    case 103: return QStringLiteral("F11");
    case 109: return QStringLiteral("F10");
    case 111: return QStringLiteral("F12");
    case 118: return QStringLiteral("F4");
    case 120: return QStringLiteral("F2");
    case 122: return QStringLiteral("F1");
    case 123: return QStringLiteral("\u2190");
    case 124: return QStringLiteral("\u2192");
    case 125: return QStringLiteral("\u2193");
    case 126: return QStringLiteral("\u2191");
    default: return QStringLiteral("Key ") + QString::number(keyCode);
    }
}

} // namespace

QString GlobalHotKey::displayString(quint32 keyCode, quint32 modifiers)
{
    QString text;
    if (modifiers & controlKey)
        text += QChar(0x2303); // ⌃
    if (modifiers & optionKey)
        text += QChar(0x2325); // ⌥
    if (modifiers & shiftKey)
        text += QChar(0x21E7); // ⇧
    if (modifiers & commandKey)
        text += QChar(0x2318); // ⌘
    return text + keyName(keyCode);
}

quint32 GlobalHotKey::carbonModifiers(Qt::KeyboardModifiers flags)
{
    quint32 mask = 0;
    if (flags & Qt::ControlModifier)
        mask |= commandKey;
    if (flags & Qt::ShiftModifier)
        mask |= shiftKey;
    if (flags & Qt::AltModifier)
        mask |= optionKey;
    if (flags & Qt::MetaModifier)
        mask |= controlKey;
    return mask;
}

} // namespace korvanel
