#include "core/GlobalHotKey.h"

#include <QKeySequence>

namespace korvanel {

namespace {

// The Qt key of each key code, named as the key of that position reads on a
// Latin (US) layout; keypad keys carry Qt's keypad flag. Codes that are not
// here have no name and read "Key <code>".
struct KeyNaming {
    quint8 keyCode;
    int qtKey;
};

constexpr int keypad = int(Qt::KeypadModifier);

constexpr KeyNaming keyNamings[] = {
    {0, Qt::Key_A},
    {1, Qt::Key_S},
    {2, Qt::Key_D},
    {3, Qt::Key_F},
    {4, Qt::Key_H},
    {5, Qt::Key_G},
    {6, Qt::Key_Z},
    {7, Qt::Key_X},
    {8, Qt::Key_C},
    {9, Qt::Key_V},
    {11, Qt::Key_B},
    {12, Qt::Key_Q},
    {13, Qt::Key_W},
    {14, Qt::Key_E},
    {15, Qt::Key_R},
    {16, Qt::Key_Y},
    {17, Qt::Key_T},
    {18, Qt::Key_1},
    {19, Qt::Key_2},
    {20, Qt::Key_3},
    {21, Qt::Key_4},
    {22, Qt::Key_6},
    {23, Qt::Key_5},
    {24, Qt::Key_Equal},
    {25, Qt::Key_9},
    {26, Qt::Key_7},
    {27, Qt::Key_Minus},
    {28, Qt::Key_8},
    {29, Qt::Key_0},
    {30, Qt::Key_BracketRight},
    {31, Qt::Key_O},
    {32, Qt::Key_U},
    {33, Qt::Key_BracketLeft},
    {34, Qt::Key_I},
    {35, Qt::Key_P},
    {36, Qt::Key_Return},
    {37, Qt::Key_L},
    {38, Qt::Key_J},
    {39, Qt::Key_Apostrophe},
    {40, Qt::Key_K},
    {41, Qt::Key_Semicolon},
    {42, Qt::Key_Backslash},
    {43, Qt::Key_Comma},
    {44, Qt::Key_Slash},
    {45, Qt::Key_N},
    {46, Qt::Key_M},
    {47, Qt::Key_Period},
    {48, Qt::Key_Tab},
    {49, Qt::Key_Space},
    {50, Qt::Key_QuoteLeft},
    {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},
    {64, Qt::Key_F17},
    {65, Qt::Key_Period | keypad},
    {67, Qt::Key_Asterisk | keypad},
    {69, Qt::Key_Plus | keypad},
    {72, Qt::Key_VolumeUp},
    {73, Qt::Key_VolumeDown},
    {74, Qt::Key_VolumeMute},
    {75, Qt::Key_Slash | keypad},
    {76, Qt::Key_Enter | keypad},
    {78, Qt::Key_Minus | keypad},
    {79, Qt::Key_F18},
    {80, Qt::Key_F19},
    {81, Qt::Key_Equal | keypad},
    {82, Qt::Key_0 | keypad},
    {83, Qt::Key_1 | keypad},
    {84, Qt::Key_2 | keypad},
    {85, Qt::Key_3 | keypad},
    {86, Qt::Key_4 | keypad},
    {87, Qt::Key_5 | keypad},
    {88, Qt::Key_6 | keypad},
    {89, Qt::Key_7 | keypad},
    {90, Qt::Key_F20},
    {91, Qt::Key_8 | keypad},
    {92, Qt::Key_9 | keypad},
    {93, Qt::Key_yen},
    {95, Qt::Key_Comma | keypad},
    {96, Qt::Key_F5},
    {97, Qt::Key_F6},
    {98, Qt::Key_F7},
    {99, Qt::Key_F3},
    {100, Qt::Key_F8},
    {101, Qt::Key_F9},
    {102, Qt::Key_Eisu_toggle},
    {103, Qt::Key_F11},
    {104, Qt::Key_Kana_Lock},
    {105, Qt::Key_F13},
    {106, Qt::Key_F16},
    {107, Qt::Key_F14},
    {109, Qt::Key_F10},
    {110, Qt::Key_Menu},
    {111, Qt::Key_F12},
    {113, Qt::Key_F15},
    {114, Qt::Key_Insert},
    {115, Qt::Key_Home},
    {116, Qt::Key_PageUp},
    {117, Qt::Key_Delete},
    {118, Qt::Key_F4},
    {119, Qt::Key_End},
    {120, Qt::Key_F2},
    {121, Qt::Key_PageDown},
    {122, Qt::Key_F1},
    {123, Qt::Key_Left},
    {124, Qt::Key_Right},
    {125, Qt::Key_Down},
    {126, Qt::Key_Up},
};

// The name of a key code as the desktop writes it (Qt's own key names:
// "N", "Space", "Esc", "F1", "Left", "Num+7"); "Key <code>" for a code
// without one.
QString keyName(quint32 keyCode)
{
    for (const KeyNaming& naming : keyNamings) {
        if (naming.keyCode == keyCode)
            return QKeySequence(naming.qtKey).toString(QKeySequence::NativeText);
    }
    return QStringLiteral("Key ") + QString::number(keyCode);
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
    // The stored bits keep their old meaning: Command is the Ctrl key,
    // Option is Alt and Control is Super.
    QString text;
    if (modifiers & commandKey)
        text += QStringLiteral("Ctrl+");
    if (modifiers & optionKey)
        text += QStringLiteral("Alt+");
    if (modifiers & shiftKey)
        text += QStringLiteral("Shift+");
    if (modifiers & controlKey)
        text += QStringLiteral("Super+");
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
