#include "model/KorvanelLocalization.h"

#include "base/SettingsStore.h"
#include "model/SettingsEnumerations.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTranslator>

#include <atomic>
#include <optional>
#include <map>
#include <memory>

namespace korvanel {

namespace {

// The one context of the tables: the Russian source text alone is the key.
constexpr const char* tableContext = "Localizable";

std::atomic<SettingsStore*> injectedStore{nullptr};

// Each language's table is loaded on first use and only read afterwards; a
// language without a table keeps a null entry so it is not looked for again.
class Tables {
public:
    QString translate(const QString& language, const QString& key)
    {
        QMutexLocker lock(&mutex);
        auto found = byLanguage.find(language);
        if (found == byLanguage.end())
            found = byLanguage.emplace(language, load(language)).first;
        if (!found->second)
            return key;
        const QByteArray utf8 = key.toUtf8();
        const QString translation = found->second->translate(tableContext, utf8.constData());
        return translation.isEmpty() ? key : translation;
    }

    void setDirectory(const QString& newDirectory)
    {
        QMutexLocker lock(&mutex);
        directory = newDirectory.isEmpty() ? builtInDirectory() : newDirectory;
        byLanguage.clear();
    }

private:
    static QString builtInDirectory() { return QStringLiteral(":/i18n"); }

    std::unique_ptr<QTranslator> load(const QString& language) const
    {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(directory + QStringLiteral("/korvanel_") + language + QStringLiteral(".qm")))
            return nullptr;
        return translator;
    }

    QMutex mutex;
    QString directory = builtInDirectory();
    std::map<QString, std::unique_ptr<QTranslator>> byLanguage;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

// The language folder name for the stored setting: "ru", "en" or "ja".
QString languageFolder(const std::optional<QString>& stored)
{
    std::optional<InterfaceLanguage> language;
    if (stored)
        language = fromRawValue<InterfaceLanguage>(*stored);
    if (!language || *language == InterfaceLanguage::system)
        language = interfaceLanguageSystemDefault();
    return rawValue(*language);
}

} // namespace

QString KorvanelLocalization::text(const QString& russian)
{
    SettingsStore* store = injectedStore.load();
    const SettingsStore& settings = store ? *store : SettingsStore::shared();
    const QString folder = languageFolder(settings.text(interfaceLanguageKey));
    // The tables take C strings: a key with a NUL would be cut short and could
    // match another entry.
    if (russian.contains(QChar(u'\0')))
        return russian;
    return tables().translate(folder, russian);
}

void KorvanelLocalization::setSettingsStore(SettingsStore* store)
{
    injectedStore.store(store);
}

void KorvanelLocalization::setTableDirectory(const QString& directory)
{
    tables().setDirectory(directory);
}

} // namespace korvanel
