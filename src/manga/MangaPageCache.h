#pragma once
// The decoded pages the manga reader keeps: at most four images and at most
// 96 MiB of pixel buffers, the least recently used going first. An image
// larger than the whole budget is not kept. Main thread only.

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

class MangaPageCache {
public:
    static constexpr qsizetype countLimit = 4;
    static constexpr qint64 costLimit = 100'663'296;

    // The archive's path, a NUL and the page's path inside it.
    static QString key(const QString& archivePath, const QString& pagePath);
    // The size of the image's pixel buffer.
    static qint64 cost(const QImage& image);

    // The image under `key`, which becomes the most recently used.
    std::optional<QImage> find(const QString& key);
    // Keeps `image` under `key`, replacing an earlier one, then drops the
    // least recently used until both limits hold.
    void insert(const QString& key, const QImage& image);

    qsizetype count() const { return m_entries.size(); }
    qint64 totalCost() const { return m_totalCost; }
    bool contains(const QString& key) const;

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost = 0;
    };
    // Most recently used last.
    QList<Entry> m_entries;
    qint64 m_totalCost = 0;
};

} // namespace korvanel
