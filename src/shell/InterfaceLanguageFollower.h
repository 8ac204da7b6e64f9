#pragma once
// Makes the interface follow "interfaceLanguage" at once: the default locale
// becomes the resolved language, and every top-level widget receives
// QEvent::LanguageChange, which Qt hands down to every child, so each view
// sets its texts again in place. No widget is rebuilt, so the state below
// them (an open book, a playing video) survives the switch.

#include <QObject>
#include <QString>

namespace korvanel {

class SettingsStore;

class InterfaceLanguageFollower : public QObject {
    Q_OBJECT
public:
    // Applies the stored language's locale at once and follows its changes.
    explicit InterfaceLanguageFollower(SettingsStore& settings, QObject* parent = nullptr);

    // The locale identifier for a stored "interfaceLanguage" text: "ru", "en"
    // or "ja"; "system" and any other text give the system's default
    // language, never "system".
    static QString localeIdentifier(const QString& storedLanguage);

    // The identifier applied last.
    QString currentIdentifier() const { return m_identifier; }

Q_SIGNALS:
    // After the locale changed and the widgets were told.
    void languageChanged();

private:
    void apply(bool notify);

    SettingsStore& m_settings;
    QString m_identifier;
};

} // namespace korvanel
