#pragma once
// The appearance vocabulary: which colour scheme a window is forced to,
// which accent colour is active, the brand colour, and colours as the
// six-digit hexadecimal texts that colour settings are stored as.

#include "model/SettingsEnumerations.h"
#include "ui/ColorScheme.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvanel {

// The brand colour: sRGB red 0.85, green 0.26, blue 0.13 ("#D94221").
QColor korvanelOrange();

// The colour of a text of exactly six hexadecimal digits (0-9, a-f, A-F),
// after trimming white space and line breaks at both ends and dropping every
// "#"; nothing for any other text (colour names, three or eight digits, signs).
std::optional<QColor> colorFromHex(QStringView text);

// The colour as "#RRGGBB" with upper-case digits. Components are clamped to
// 0…1 before they are scaled to 0…255 and rounded (halves away from zero), so
// the text is always one that colorFromHex reads back; a component that is
// not a number counts as 0.
QString hexString(const QColor& color);

// What the desktop says about its accent colour.
struct SystemAccent {
    bool isCustomAccent = false; // the user chose an accent colour in the desktop's settings
    QColor color;                // the system accent colour (the chosen one, else the platform's highlight)
};

class KorvanelAppearance {
public:
    // The scheme the window is forced to: dark for tanabata whatever the
    // theme, else light or dark as the theme says; none to follow the system.
    static std::optional<ColorScheme> preferredColorScheme(ThemeMode theme, AccentMode accent);

    // The accent colour for the stored accent text and custom hex text in the
    // effective colour scheme. A text that names no accent counts as brand; a
    // custom hex text that is no colour gives the brand colour.
    static QColor activeAccent(const QString& accentModeRawValue, const QString& customAccentHex, ColorScheme colorScheme,
                               const SystemAccent& system);
};

} // namespace korvanel
