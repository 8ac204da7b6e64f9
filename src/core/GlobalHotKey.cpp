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

// Key codes by position: the evdev code of a key (X11 key code minus 8) and
// the key code of the key at the same place. Modifier and lock keys are not
// here: they never make a combination on their own.
struct KeyPosition {
    quint16 evdevCode;
    quint8 keyCode;
};

constexpr KeyPosition keyPositions[] = {
    {1, 53},    // Escape
    {2, 18},    // 1
    {3, 19},    // 2
    {4, 20},    // 3
    {5, 21},    // 4
    {6, 23},    // 5
    {7, 22},    // 6
    {8, 26},    // 7
    {9, 28},    // 8
    {10, 25},   // 9
    {11, 29},   // 0
    {12, 27},   // minus
    {13, 24},   // equal
    {14, 51},   // Backspace ("Delete")
    {15, 48},   // Tab
    {16, 12},   // Q
    {17, 13},   // W
    {18, 14},   // E
    {19, 15},   // R
    {20, 17},   // T
    {21, 16},   // Y
    {22, 32},   // U
    {23, 34},   // I
    {24, 31},   // O
    {25, 35},   // P
    {26, 33},   // left bracket
    {27, 30},   // right bracket
    {28, 36},   // Return
    {30, 0},    // A
    {31, 1},    // S
    {32, 2},    // D
    {33, 3},    // F
    {34, 5},    // G
    {35, 4},    // H
    {36, 38},   // J
    {37, 40},   // K
    {38, 37},   // L
    {39, 41},   // semicolon
    {40, 39},   // apostrophe
    {41, 50},   // grave
    {43, 42},   // backslash
    {44, 6},    // Z
    {45, 7},    // X
    {46, 8},    // C
    {47, 9},    // V
    {48, 11},   // B
    {49, 45},   // N
    {50, 46},   // M
    {51, 43},   // comma
    {52, 47},   // period
    {53, 44},   // slash
    {55, 67},   // keypad *
    {57, 49},   // Space
    {59, 122},  // F1
    {60, 120},  // F2
    {61, 99},   // F3
    {62, 118},  // F4
    {63, 96},   // F5
    {64, 97},   // F6
    {65, 98},   // F7
    {66, 100},  // F8
    {67, 101},  // F9
    {68, 109},  // F10
    {71, 89},   // keypad 7
    {72, 91},   // keypad 8
    {73, 92},   // keypad 9
    {74, 78},   // keypad -
    {75, 86},   // keypad 4
    {76, 87},   // keypad 5
    {77, 88},   // keypad 6
    {78, 69},   // keypad +
    {79, 83},   // keypad 1
    {80, 84},   // keypad 2
    {81, 85},   // keypad 3
    {82, 82},   // keypad 0
    {83, 65},   // keypad .
    {86, 10},   // the extra key beside the left Shift (ISO)
    {87, 103},  // F11
    {88, 111},  // F12
    {89, 94},   // Japanese Ro
    {96, 76},   // keypad Enter
    {98, 75},   // keypad /
    {102, 115}, // Home
    {103, 126}, // Up
    {104, 116}, // Page Up
    {105, 123}, // Left
    {106, 124}, // Right
    {107, 119}, // End
    {108, 125}, // Down
    {109, 121}, // Page Down
    {110, 114}, // Insert (Help)
    {111, 117}, // forward Delete
    {113, 74},  // Mute
    {114, 73},  // Volume Down
    {115, 72},  // Volume Up
    {117, 81},  // keypad =
    {121, 95},  // keypad comma
    {122, 104}, // Kana
    {123, 102}, // Eisu
    {124, 93},  // Yen
    {127, 110}, // Menu
    {183, 105}, // F13
    {184, 107}, // F14
    {185, 113}, // F15
    {186, 106}, // F16
    {187, 64},  // F17
    {188, 79},  // F18
    {189, 80},  // F19
    {190, 90},  // F20
};

constexpr quint32 x11KeyCodeOffset = 8;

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

std::optional<quint32> GlobalHotKey::keyCodeForX11KeyCode(quint32 x11KeyCode)
{
    if (x11KeyCode < x11KeyCodeOffset)
        return std::nullopt;
    const quint32 evdevCode = x11KeyCode - x11KeyCodeOffset;
    for (const KeyPosition& position : keyPositions) {
        if (position.evdevCode == evdevCode)
            return position.keyCode;
    }
    return std::nullopt;
}

} // namespace korvanel
