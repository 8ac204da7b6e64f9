#pragma once
// Small pieces the media library's tests share: a manifest item as JSON, a
// store over a temporary root, and waiting for a store's task.

#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaManifest.h"
#include "base/SettingsStore.h"
#include "support/LocalizationStore.h"
#include "base/TaskOutcome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace korvanel::test {

// The interface in Russian, whatever the machine's language, while it lives.
struct RussianInterface {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    LocalizationStore scope{settings};
    RussianInterface() { settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru")); }
};

// Runs a task to its end through the event loop and hands over its value
// or throws its exception (also when it ended before its first suspension).
template<typename T>
T completed(QCoro::Task<T>&& task)
{
    const auto outcome = watch(std::move(task));
    if (!QTest::qWaitFor([&outcome] { return outcome->finished; }, 120'000))
        throw std::runtime_error("the task did not finish");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

inline LocalMediaItem sampleItem(LocalMediaKind kind, const QString& title, qint64 pageCount = 0)
{
    LocalMediaItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.title = title;
    item.fileName = kind == LocalMediaKind::video ? QStringLiteral("media.mp4")
        : kind == LocalMediaKind::book            ? QStringLiteral("media.epub")
                                                  : QStringLiteral("media.cbz");
    item.addedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    item.pageCount = pageCount;
    return item;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a manifest of `items` under `root`, each with its folder.
inline bool writeLibrary(const QString& root, const QList<LocalMediaItem>& items)
{
    LocalMediaManifest manifest;
    manifest.items = items;
    for (const LocalMediaItem& item : items) {
        if (!QDir().mkpath(QDir(root).filePath(item.idText())))
            return false;
    }
    return QDir().mkpath(root) && writeFile(QDir(root).filePath(QStringLiteral("library.json")), manifest.encode());
}

} // namespace korvanel::test
