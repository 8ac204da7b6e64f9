#pragma once
// The application-wide style: Fusion with one QPalette built from the
// window's appearance, so menus, tooltips and dialogs follow it too. The
// palette the platform gave before the first change is kept and comes back
// whenever no themed palette is active and the scheme matches it. Menus
// draw their check marks, radio marks and separators in colours that stand
// out at least 3:1 from what they are drawn on, in every palette (Fusion's
// own shades of the window colour vanish on dark palettes).

#include "ui/ColorScheme.h"

#include <QPalette>

namespace korvanel {

struct KorvanelEnvironment;

class KorvanelApplicationStyle {
public:
    // Sets the Fusion style once, so that the widgets made after it are
    // polished once, by it (main() calls it before the window is built).
    static void install();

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

    // The colours of a menu's marks and separators in `palette`, each with
    // what it is drawn on: the menu's background, or the highlight of the
    // item under the pointer.
    struct MenuIndicatorColors {
        QColor background;
        QColor mark;
        QColor selectedBackground;
        QColor selectedMark;
        QColor separator;
    };
    static MenuIndicatorColors menuIndicatorColors(const QPalette& palette);
    // The WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrastRatio(const QColor& a, const QColor& b);
    static constexpr double minimumIndicatorContrast = 3.0;
};

} // namespace korvanel
