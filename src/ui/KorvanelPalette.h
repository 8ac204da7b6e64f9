#pragma once
// The eight colours of a themed accent (sakura, matcha, winter, sunset,
// tanabata) for one colour scheme. The other accents have no palette: the
// views keep the system's own colours and only the accent colour changes.

#include "model/SettingsEnumerations.h"
#include "ui/ColorScheme.h"

#include <QColor>

#include <optional>

namespace korvanel {

struct KorvanelPalette {
    QColor background;        // canvas of the window content, screens and sheets
    QColor surface;           // the window's own background behind its title area
    QColor card;              // default background of the content and fill of cards
    QColor foreground;        // primary text and symbols
    QColor secondary;         // secondary text
    QColor primary;           // the accent colour of the themed accents
    QColor primaryForeground; // text and symbols on an accent-coloured fill
    QColor buttonBackground;  // fill of buttons whose colour is the accent

    // The palette of a themed accent in `colorScheme` (tanabata has one,
    // always dark); none for automatic, brand, system and custom.
    static std::optional<KorvanelPalette> create(AccentMode mode, ColorScheme colorScheme);

    bool operator==(const KorvanelPalette&) const = default;
};

} // namespace korvanel
