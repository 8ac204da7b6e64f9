#include "shell/InterfaceLanguageFollower.h"

#include "base/SettingsStore.h"
#include "core/LocalAppSettings.h"
#include "model/SettingsEnumerations.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>

namespace korvanel {

InterfaceLanguageFollower::InterfaceLanguageFollower(SettingsStore& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == interfaceLanguageKey)
            apply(true);
    });
    apply(false);
}

QString InterfaceLanguageFollower::localeIdentifier(const QString& storedLanguage)
{
    std::optional<InterfaceLanguage> language = fromRawValue<InterfaceLanguage>(storedLanguage);
    if (!language || *language == InterfaceLanguage::system)
        language = interfaceLanguageSystemDefault();
    return rawValue(*language);
}

void InterfaceLanguageFollower::apply(bool notify)
{
    const QString identifier = localeIdentifier(LocalAppSettings::text(m_settings, interfaceLanguageKey));
    m_identifier = identifier;
    QLocale::setDefault(QLocale(identifier));
    if (!notify)
        return;
    // The texts are looked up when shown, so a stored change that resolves to
    // the same language still reaches the views: they simply set the same texts.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        QCoreApplication::postEvent(window, new QEvent(QEvent::LanguageChange));
    Q_EMIT languageChanged();
}

} // namespace korvanel
