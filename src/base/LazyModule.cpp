/*
 * Loads engine modules on demand and remembers the outcome of each attempt in one registry for the
 * whole process. A request for a table takes the registry's lock, looks the name up, and on the
 * first request finds the library file, loads it and calls its exported entry. The two query
 * methods read the same records and load nothing.
 */
#include "base/LazyModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace korvanel {

namespace {

struct Opened {
    // Null marks a failed open; the record is stored all the same, and that is what stops a second
    // attempt.
    const void* table = nullptr;
    QString failure;
};

struct Registry {
    QMutex mutex;
    QHash<QByteArray, Opened> modules;
};

Registry& registry()
{
    static Registry* const shared = new Registry; // lives as long as the loaded modules
    return *shared;
}

// The module's file: beside the executable, else in the build's module folder.
QString modulePath(const QString& fileName)
{
    // applicationDirPath() needs an application object; before one exists only the build folder is
    // used.
    if (QCoreApplication::instance()) {
        QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    return QDir(QStringLiteral(KORVANEL_ENGINE_MODULE_DIR)).filePath(fileName);
}

Opened open(const char* name, int version, std::size_t size)
{
    const QString fileName = QStringLiteral("lib%1.so").arg(QString::fromLatin1(name));
    QLibrary library(modulePath(fileName));
    if (!library.load())
        return {nullptr, library.errorString()};
    using Entry = const void* (*)(int, std::size_t);
    const auto entry = reinterpret_cast<Entry>(library.resolve("korvanel_engine_table"));
    if (!entry)
        return {nullptr, QStringLiteral("%1: no engine table").arg(fileName)};
    // The entry returns null unless both numbers match its own table, so no function is called
    // through a different layout.
    const void* table = entry(version, size);
    if (!table)
        return {nullptr, QStringLiteral("%1: built for another version").arg(fileName)};
    // Kept open for the rest of the process: the table's functions are used
    // from any thread until the end.
    return {table, {}};
}

} // namespace

const void* LazyModule::table(const char* name, int version, std::size_t size)
{
    Registry& shared = registry();
    // Held across open(), so two threads asking for one module load it once. The mutex is not
    // recursive: a module that calls back into this class while loading would deadlock.
    QMutexLocker lock(&shared.mutex);
    const QByteArray key(name);
    auto found = shared.modules.find(key);
    if (found == shared.modules.end())
        found = shared.modules.insert(key, open(name, version, size));
    return found->table;
}

QString LazyModule::failure(const char* name)
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    return shared.modules.value(QByteArray(name)).failure;
}

bool LazyModule::isOpen(const char* name)
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    return shared.modules.value(QByteArray(name)).table != nullptr;
}

} // namespace korvanel
