#pragma once
// The application-wide style: Fusion with one QPalette built from the
// window's appearance, so menus, tooltips and dialogs follow it too. The
// palette the platform gave before the first change is kept and comes back
// whenever no themed palette is active and the scheme matches it.

#include "ui/ColorScheme.h"

#include <QPalette>

namespace korvanel {

struct KorvanelEnvironment;

class KorvanelApplicationStyle {
public:
    // Sets the Fusion style once and the application palette for
    // `environment`; writes nothing when the palette is already the one wanted.
    static void apply(const KorvanelEnvironment& environment);

    // The application palette for `environment`: the themed palette's colours,
    // or the system's colours for its scheme, with the accent as highlight and link colour.
    static QPalette applicationPalette(const KorvanelEnvironment& environment);

    // The system's own colours in `scheme`: the platform's palette when it is
    // of that scheme, else a built-in light or dark counterpart.
    static QPalette systemPalette(ColorScheme scheme);

    // The application palette as the platform gave it (taken on first use,
    // with the Fusion style in place).
    static QPalette originalPalette();

    // Puts the platform's palette back.
    static void restoreOriginal();
};

} // namespace korvanel
