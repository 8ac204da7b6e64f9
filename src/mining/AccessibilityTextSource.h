#pragma once
// The text selected in the focused element of whatever application the user
// works in, read over the accessibility bus (AT-SPI): the element's text
// selection, else its whole text cut at the selection's character offsets.
// Password fields are never read. A capture has the source `accessibility`
// and the focused application's name as its title (this application's
// display name for its own windows, whose selection is read in process:
// asking our own bridge over the bus would wait on our own main thread).
//
// Applications are seen only when they expose accessibility (GTK, Firefox;
// Qt with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; Chromium with
// --force-renderer-accessibility). The bus calls are synchronous and bounded
// by a short timeout.

#include "core/TextSource.h"

namespace korvanel {

class AccessibilityTextSource : public TextSource {
public:
    AccessibilityTextSource();
    ~AccessibilityTextSource() override;

    // Fails with KorvanelError::permission("Accessibility") while the bus
    // does not answer, before it asks anything else.
    QCoro::Task<std::optional<CapturedText>> extract() override;
    bool needsAccessibility() const override { return true; }

    // Whether the accessibility bus answers (the mining command's trust
    // check). Never starts a bus: false without a D-Bus session.
    static bool isBusAvailable();
};

} // namespace korvanel
