/*
 * Hashes a token into a file path and keeps a whole card map there as JSON. Saving and loading
 * both get the path from fileURL, so they agree on the file. A failed read gives an empty map,
 * which a caller cannot tell from an empty cache.
 */
#include "core/DeckCardsCacheStore.h"

#include "model/JSONCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvanel {

std::optional<QUrl> DeckCardsCacheStore::fileURL(const QString& token)
{
    const QByteArray bytes = token.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("deck-cards-v2-%1.json").arg(QString::fromLatin1(digest))));
}

void DeckCardsCacheStore::save(const Cache& cards, const QString& token)
{
    const auto url = fileURL(token);
    if (!url)
        return;
    const QString path = url->toLocalFile();
    // QSaveFile creates no folders, so without this the open below would fail while the data
    // folder is missing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The result needs no check here: QSaveFile remembers a write error, and commit then returns
    // false, so the counter rises only for a finished replacement.
    file.write(json::encode(cards));
    if (file.commit())
        ++savedFiles();
}

quint64& DeckCardsCacheStore::savedFiles()
{
    static quint64 count = 0;
    return count;
}

DeckCardsCacheStore::Cache DeckCardsCacheStore::load(const QString& token)
{
    const auto url = fileURL(token);
    return url ? read(*url) : Cache();
}

DeckCardsCacheStore::Cache DeckCardsCacheStore::read(const QUrl& url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    try {
        return json::decode<Cache>(file.readAll());
    } catch (const std::exception&) {
        return {}; // not JSON, or not an object of card lists
    }
}

} // namespace korvanel
