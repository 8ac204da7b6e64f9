/*
 * Picks the interface language from the first entry of the preferred languages, which come from
 * the system or from a replacement function guarded by a mutex.
 */
#include "model/SettingsEnumerations.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace korvanel {

namespace {

QMutex sourceMutex;

std::function<QStringList()>& preferredLanguagesSource()
{
    // A function-local static is built on first use, so it is ready even for calls made during
    // static initialisation.
    static std::function<QStringList()> source;
    return source;
}

} // namespace

InterfaceLanguage interfaceLanguageSystemDefault(const QStringList& preferredLanguages)
{
    // Later entries are not looked at: "de-DE" followed by "en-US" gives Russian.
    const QString first = preferredLanguages.isEmpty() ? QString() : preferredLanguages.first().toLower();
    if (first.startsWith(u"ja"))
        return InterfaceLanguage::japanese;
    if (first.startsWith(u"en"))
        return InterfaceLanguage::english;
    return InterfaceLanguage::russian;
}

InterfaceLanguage interfaceLanguageSystemDefault()
{
    return interfaceLanguageSystemDefault(systemPreferredLanguages());
}

QStringList systemPreferredLanguages()
{
    std::function<QStringList()> source;
    {
        // The function is copied under the lock and called after its release, so a source that
        // itself calls setPreferredLanguagesSource does not deadlock.
        QMutexLocker lock(&sourceMutex);
        source = preferredLanguagesSource();
    }
    // Without LANG and LANGUAGE the system locale is "C", which is no
    // language tag and so falls to Russian.
    return source ? source() : QLocale::system().uiLanguages();
}

void setPreferredLanguagesSource(std::function<QStringList()> source)
{
    QMutexLocker lock(&sourceMutex);
    preferredLanguagesSource() = std::move(source);
}

} // namespace korvanel
