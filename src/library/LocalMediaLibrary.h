#pragma once
// The one store of the local media library: the imported videos, books and
// manga, each a folder of its own under the root named by its upper-case id,
// listed in "library.json". One instance lives as long as the window's
// module container; main thread only.
//
// A manifest that cannot be read or fails its checks is never written over:
// `canWrite` stays false for the life of the store and every writer checks
// it. Every write goes through QSaveFile.

#include "base/SharedFlight.h"
#include "library/LocalMediaItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvanel {

class LocalMediaLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<korvanel::LocalMediaItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)

public:
    // Touches no file. An empty root is the default one.
    explicit LocalMediaLibrary(const QString& rootPath = QString(), QObject* parent = nullptr);
    ~LocalMediaLibrary() override;

    // AppDataLocation followed by "Korvanel/MediaLibrary".
    static QString defaultRootPath();

    const QList<LocalMediaItem>& items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    bool isImporting() const { return m_isImporting; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);

    const QString& rootPath() const { return m_rootPath; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool canWrite() const { return m_canWrite; }

    // An item's folder, media file, cover and subtitles file.
    QString folderPath(const LocalMediaItem& item) const;
    QString mediaPath(const LocalMediaItem& item) const;
    QString coverPath(const LocalMediaItem& item) const;
    std::optional<QString> subtitlesPath(const LocalMediaItem& item) const;

    // Reads the manifest once per store, on the thread pool. Returns at once
    // after a load and while one runs (without waiting for it).
    QCoro::Task<void> load();

    std::optional<LocalMediaItem> item(const std::optional<QUuid>& id) const;

    // Changes one item through `change`, brings it into range and, when it
    // changed and `persistChanges` is set, writes the manifest at once.
    void update(const QUuid& id, bool persistChanges, const std::function<void(LocalMediaItem&)>& change);

    // Writes the manifest from `items` when the store may write.
    void save();

    // Removes the item from the manifest and its folder from the disk.
    void remove(const LocalMediaItem& item);

    // Copies a file into a new item folder, probes it and makes its cover;
    // the item is listed in "library.json" before it is published. Nothing
    // when the store may not write, another import runs, or it failed (the
    // failure goes to errorMessage and the folder is deleted).
    QCoro::Task<std::optional<LocalMediaItem>> importFile(QString sourcePath, LocalMediaKind kind);

    // Makes the item's "cover.jpg" from an image file and raises its
    // coverVersion; a failure goes to errorMessage.
    QCoro::Task<void> replaceCover(LocalMediaItem item, QString imagePath);

    // Stores a UTF-8 subtitles file (srt, vtt or txt) of at most 10 MiB for
    // the item as "subtitles.<extension>" in its folder, never over its
    // media file, and returns its text; throws MediaFailure.
    QCoro::Task<QString> importSubtitles(QString sourcePath, QUuid id);

Q_SIGNALS:
    void itemsChanged();
    void isLoadingChanged();
    void isImportingChanged();
    void errorMessageChanged();

private:
    QCoro::Task<void> runLoad();
    // Waits for the first load, joining one that runs.
    QCoro::Task<void> loaded();
    void setItems(QList<LocalMediaItem> items);
    void setLoading(bool loading);
    void setImporting(bool importing);
    void writeManifest(const QList<LocalMediaItem>& items) const;
    QString manifestPath() const;

    QString m_rootPath;
    QList<LocalMediaItem> m_items;
    bool m_isLoading = false;
    bool m_isImporting = false;
    std::optional<QString> m_errorMessage;
    bool m_hasLoaded = false;
    bool m_canWrite = false;
    SharedFlight<void> m_loadFlight;
};

} // namespace korvanel
