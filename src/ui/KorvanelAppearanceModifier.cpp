/*
 * Keeps one window's appearance in step with its settings and the desktop. A change of either
 * leads to reevaluate, which builds a fresh environment, compares it with the stored one and, if
 * they differ, restyles the application and then notifies the widgets under the root. Widgets find
 * the result by climbing their parents to the nearest modifier. The environment is stored before
 * anything is told of it, so handlers already read the new values.
 */
#include "ui/KorvanelAppearanceModifier.h"

#include "base/SettingsStore.h"
#include "ui/KorvanelApplicationStyle.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace korvanel {

namespace {

const QString themeModeKey = QStringLiteral("themeMode");
const QString accentModeKey = QStringLiteral("accentMode");
const QString customAccentHexKey = QStringLiteral("customAccentHex");

} // namespace

KorvanelAppearanceModifier::KorvanelAppearanceModifier(QWidget* root, SettingsStore& settings, KorvanelSystemAppearance& system)
    : QObject(root)
    , m_root(root)
    , m_settings(settings)
    , m_system(system)
{
    connect(&settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == themeModeKey || key == accentModeKey || key == customAccentHexKey)
            reevaluate();
    });
    connect(&system, &KorvanelSystemAppearance::changed, this, &KorvanelAppearanceModifier::reevaluate);
    // This first run emits environmentChanged before anyone can connect to it, so the creator
    // reads environment() for the initial state.
    reevaluate();
}

KorvanelAppearanceModifier* KorvanelAppearanceModifier::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // Looking at direct children alone keeps a modifier deeper in the tree from answering for
        // widgets outside its own root.
        if (auto* modifier = w->findChild<KorvanelAppearanceModifier*>(QString(), Qt::FindDirectChildrenOnly))
            return modifier;
    }
    return nullptr;
}

KorvanelAppearanceModifier::Evaluation
KorvanelAppearanceModifier::evaluate(const QString& themeModeRawValue, const QString& accentModeRawValue,
                                     const QString& customAccentHex, ColorScheme systemScheme, const SystemAccent& systemAccent)
{
    const AccentMode accent = fromRawValue<AccentMode>(accentModeRawValue).value_or(AccentMode::brand);
    const ThemeMode theme = fromRawValue<ThemeMode>(themeModeRawValue).value_or(ThemeMode::system);
    Evaluation result;
    // The scheme comes first because the palette and accent are built from it: a light theme with
    // the tanabata accent gives dark, and both then use dark.
    result.colorScheme = KorvanelAppearance::preferredColorScheme(theme, accent).value_or(systemScheme);
    result.palette = KorvanelPalette::create(accent, result.colorScheme);
    result.accent = KorvanelAppearance::activeAccent(accentModeRawValue, customAccentHex, result.colorScheme, systemAccent);
    return result;
}

void KorvanelAppearanceModifier::reevaluate()
{
    const Evaluation evaluation = evaluate(m_settings.text(themeModeKey).value_or(QStringLiteral("system")),
                                           m_settings.text(accentModeKey).value_or(QStringLiteral("brand")),
                                           m_settings.text(customAccentHexKey).value_or(QStringLiteral("#D94322")),
                                           m_system.colorScheme(), m_system.accent());
    KorvanelEnvironment environment;
    environment.korvanelPalette = evaluation.palette;
    environment.korvanelAccent = evaluation.accent;
    environment.colorScheme = evaluation.colorScheme;
    environment.systemColors = KorvanelApplicationStyle::systemPalette(evaluation.colorScheme);
    // The flag makes the first run apply even if the result equals the default-constructed
    // environment.
    if (m_applied && environment == m_environment)
        return;
    m_environment = environment;
    m_applied = true;
    KorvanelApplicationStyle::apply(m_environment);
    if (m_root) {
        QList<QWidget*> widgets = m_root->findChildren<QWidget*>();
        widgets.prepend(m_root);
        // A handler may delete other widgets in this list, so guarded pointers are held and those
        // that have become null are skipped.
        for (const QPointer<QWidget>& widget : QList<QPointer<QWidget>>(widgets.begin(), widgets.end())) {
            if (!widget)
                continue;
            // A new event for each widget keeps one receiver's accepted state from reaching the
            // next.
            QEvent change(KorvanelEnvironment::changeEventType());
            QCoreApplication::sendEvent(widget, &change);
            widget->update();
        }
    }
    Q_EMIT environmentChanged();
}

QEvent::Type KorvanelEnvironment::changeEventType()
{
    // Each registration hands out another number, so the type is kept; otherwise receivers
    // comparing against it would never match.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

KorvanelEnvironment KorvanelEnvironment::of(const QWidget* widget)
{
    if (const auto* modifier = KorvanelAppearanceModifier::of(widget))
        return modifier->environment();
    KorvanelEnvironment fallback;
    fallback.systemColors = QGuiApplication::palette();
    // A window colour of lightness 36 counts as dark, one of 240 as light.
    fallback.colorScheme = fallback.systemColors.color(QPalette::Active, QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                                                             : ColorScheme::light;
    return fallback;
}

} // namespace korvanel
