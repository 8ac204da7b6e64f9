#pragma once
// What every view reads from the appearance of the window it is in: the
// themed palette (or none), the accent colour, the effective colour scheme
// and the system's own colours that the styles fall back to without a palette.

#include "ui/ColorScheme.h"
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelPalette.h"

#include <QColor>
#include <QEvent>
#include <QPalette>

#include <optional>

class QWidget;

namespace korvanel {

struct KorvanelEnvironment {
    std::optional<KorvanelPalette> korvanelPalette;
    QColor korvanelAccent = korvanelOrange();
    ColorScheme colorScheme = ColorScheme::light;
    // The system's colours for `colorScheme` (window, text, separators).
    QPalette systemColors;

    // The environment of `widget`: that of the appearance modifier applied
    // to it or to its nearest ancestor. Outside every modifier: no palette,
    // the brand colour and the application's colours.
    static KorvanelEnvironment of(const QWidget* widget);

    // The event every widget inside an appearance modifier receives (sent,
    // not posted) after its environment changed; widgets that keep colours
    // of their own take them again.
    static QEvent::Type changeEventType();

    bool operator==(const KorvanelEnvironment& other) const
    {
        return korvanelPalette == other.korvanelPalette && korvanelAccent == other.korvanelAccent
            && colorScheme == other.colorScheme && systemColors == other.systemColors;
    }
    bool operator!=(const KorvanelEnvironment& other) const { return !(*this == other); }
};

} // namespace korvanel
