#pragma once
// The appearance of one window: follows "themeMode", "accentMode",
// "customAccentHex" and the desktop's scheme and accent, works out the
// effective scheme, the themed palette and the accent colour, publishes them
// as the environment of every view inside `root`, and applies them to the
// application's style and palette.

#include "ui/KorvanelEnvironment.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvanel {

class KorvanelSystemAppearance;
class SettingsStore;

class KorvanelAppearanceModifier : public QObject {
    Q_OBJECT
public:
    // Applies at once; lives as a child of `root`. `settings` and `system`
    // must outlive it.
    KorvanelAppearanceModifier(QWidget* root, SettingsStore& settings, KorvanelSystemAppearance& system);

    const KorvanelEnvironment& environment() const { return m_environment; }
    QWidget* root() const { return m_root; }

    // The modifier applied to `widget` or its nearest ancestor, if any.
    static KorvanelAppearanceModifier* of(const QWidget* widget);

    // The effective scheme, palette and accent for the stored texts and the
    // system's state: a tanabata accent is always dark, an explicit theme
    // forces its scheme, else the system's scheme holds. A text that names
    // no theme counts as system, one that names no accent as brand.
    struct Evaluation {
        std::optional<KorvanelPalette> palette;
        QColor accent;
        ColorScheme colorScheme = ColorScheme::light;
    };
    static Evaluation evaluate(const QString& themeModeRawValue, const QString& accentModeRawValue,
                               const QString& customAccentHex, ColorScheme systemScheme, const SystemAccent& systemAccent);

Q_SIGNALS:
    // After the environment changed and the views inside `root` were asked to repaint.
    void environmentChanged();

private:
    void reevaluate();

    QPointer<QWidget> m_root;
    SettingsStore& m_settings;
    KorvanelSystemAppearance& m_system;
    KorvanelEnvironment m_environment;
    bool m_applied = false;
};

} // namespace korvanel
