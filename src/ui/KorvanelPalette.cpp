/*
 * Holds the colours of the themed accents as compile-time rows and turns the one that fits into a
 * KorvanelPalette. create() picks the row by accent and colour scheme, and fromRow() converts it
 * and chooses the button fill.
 */
#include "ui/KorvanelPalette.h"

namespace korvanel {

namespace {

// One row of the tables, as 0xRRGGBB. `darkButton` is the button fill of the
// dark row; the light rows fill buttons with `primary`.
struct Row {
    // The rows are filled by position, so a field added or moved here must be moved in each row
    // too.
    QRgb background, surface, card, foreground, secondary, primary, primaryForeground, darkButton;
};

// The closing 0 of the light rows is never read, because create() passes false for `darkButton`
// with them.
constexpr Row sakuraLight{0xFDF5F7, 0xF8EBF1, 0xF3E0E9, 0x2A1820, 0x6B4856, 0xBF225E, 0xFFF5F8, 0};
constexpr Row sakuraDark{0x1D1318, 0x241820, 0x34222D, 0xF1DCE5, 0xB3949F, 0xF068A0, 0x2A0D18, 0xD2286A};
constexpr Row matchaLight{0xF5F8F3, 0xECF2E7, 0xE3EDD9, 0x1C2419, 0x4F5D49, 0x3E712E, 0xF3FBEF, 0};
constexpr Row matchaDark{0x131711, 0x181D16, 0x263020, 0xE1ECDB, 0x9BADAB, 0x7EB866, 0x131711, 0x4C833B};
constexpr Row winterLight{0xF3F6FB, 0xEAF0F9, 0xE1EAF7, 0x161E2C, 0x4D5A72, 0x295FA3, 0xF1F6FC, 0};
constexpr Row winterDark{0x10141C, 0x151A24, 0x232D40, 0xD8E0EB, 0x93A0B6, 0x65A3E3, 0x0C121B, 0x3977BF};
constexpr Row sunsetLight{0xFFF3E8, 0xFFF0E0, 0xF9E3CD, 0x2A1D12, 0x6F5644, 0xAB431C, 0xFFF5EC, 0};
constexpr Row sunsetDark{0x1C1410, 0x221812, 0x37261C, 0xEEDCCC, 0xAD9482, 0xEF8657, 0x1C0E07, 0xBD5227};
constexpr Row tanabata{0x14122E, 0x1B1740, 0x211C4A, 0xECE9FF, 0xB4AFE0, 0x9678F5, 0x100A2E, 0x7957D2};

KorvanelPalette fromRow(const Row& row, bool darkButton)
{
    // Also by position, in the order of KorvanelPalette's fields. QColor::fromRgb ignores the
    // alpha byte, so rows without one still give opaque colours.
    return KorvanelPalette{
        QColor::fromRgb(row.background),
        QColor::fromRgb(row.surface),
        QColor::fromRgb(row.card),
        QColor::fromRgb(row.foreground),
        QColor::fromRgb(row.secondary),
        QColor::fromRgb(row.primary),
        QColor::fromRgb(row.primaryForeground),
        QColor::fromRgb(darkButton ? row.darkButton : row.primary),
    };
}

} // namespace

std::optional<KorvanelPalette> KorvanelPalette::create(AccentMode mode, ColorScheme colorScheme)
{
    const bool dark = colorScheme == ColorScheme::dark;
    switch (mode) {
    case AccentMode::automatic:
    case AccentMode::brand:
    case AccentMode::system:
    case AccentMode::custom: return std::nullopt;
    case AccentMode::sakura: return fromRow(dark ? sakuraDark : sakuraLight, dark);
    case AccentMode::matcha: return fromRow(dark ? matchaDark : matchaLight, dark);
    case AccentMode::winter: return fromRow(dark ? winterDark : winterLight, dark);
    case AccentMode::sunset: return fromRow(dark ? sunsetDark : sunsetLight, dark);
    // The scheme is ignored, and true selects the row's own button fill: 0x7957D2, not the primary
    // 0x9678F5.
    case AccentMode::tanabata: return fromRow(tanabata, true);
    }
    // Reached only by a value outside the cases above.
    return std::nullopt;
}

} // namespace korvanel
