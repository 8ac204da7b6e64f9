/*
 * Turns stored appearance texts into a scheme and colours. The accent depends on the scheme: the
 * themed accents take the primary colour of a palette built for it, so a caller settles the scheme
 * through preferredColorScheme before asking activeAccent. Text that can't be read falls back to
 * the brand colour there, while colorFromHex itself reports it as nothing.
 */
#include "ui/KorvanelAppearance.h"

#include "base/UnicodeText.h"
#include "ui/KorvanelPalette.h"

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

// Gives -1 for other characters, including non-ASCII digits that QChar's own digit test would
// accept.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

int byteOf(float component)
{
    // Infinity becomes 0 here, not 1. Clamping alone would let NaN through, and converting that to
    // int is undefined.
    const double value = std::isfinite(component) ? std::clamp(double(component), 0.0, 1.0) : 0.0;
    return int(std::round(value * 255.0));
}

} // namespace

QColor korvanelOrange()
{
    static const QColor orange = QColor::fromRgbF(0.85f, 0.26f, 0.13f);
    return orange;
}

std::optional<QColor> colorFromHex(QStringView text)
{
    QString digits = text::trimmed(text.toString());
    digits.remove(QChar(u'#'));
    if (digits.size() != 6)
        return std::nullopt;
    // Six digits fill 24 bits, so the int can't overflow: "D94221" splits into 217, 66 and 33.
    int value = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QString hexString(const QColor& color)
{
    // Rgb and ExtendedRgb keep their own components (ExtendedRgb may leave
    // 0…1); every other model is converted to sRGB first.
    const QColor rgb = (color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb) ? color : color.toRgb();
    // Padding to two digits keeps the length fixed, so 5 becomes "05". Alpha is dropped.
    return QStringLiteral("#%1%2%3")
        .arg(byteOf(rgb.redF()), 2, 16, QChar(u'0'))
        .arg(byteOf(rgb.greenF()), 2, 16, QChar(u'0'))
        .arg(byteOf(rgb.blueF()), 2, 16, QChar(u'0'))
        .toUpper();
}

std::optional<ColorScheme> KorvanelAppearance::preferredColorScheme(ThemeMode theme, AccentMode accent)
{
    if (accent == AccentMode::tanabata)
        return ColorScheme::dark;
    switch (theme) {
    case ThemeMode::light: return ColorScheme::light;
    case ThemeMode::dark: return ColorScheme::dark;
    case ThemeMode::system: break;
    }
    return std::nullopt;
}

QColor KorvanelAppearance::activeAccent(const QString& accentModeRawValue, const QString& customAccentHex,
                                        ColorScheme colorScheme, const SystemAccent& system)
{
    const AccentMode mode = fromRawValue<AccentMode>(accentModeRawValue).value_or(AccentMode::brand);
    switch (mode) {
    // Without a chosen desktop accent this gives the brand colour, whereas the system mode still
    // takes the system's colour.
    case AccentMode::automatic: return system.isCustomAccent ? system.color : korvanelOrange();
    case AccentMode::brand: return korvanelOrange();
    case AccentMode::system: return system.color;
    case AccentMode::custom: return colorFromHex(customAccentHex).value_or(korvanelOrange());
    case AccentMode::sakura:
    case AccentMode::matcha:
    case AccentMode::winter:
    case AccentMode::sunset:
    case AccentMode::tanabata: break;
    }
    return KorvanelPalette::create(mode, colorScheme)->primary;
}

} // namespace korvanel
