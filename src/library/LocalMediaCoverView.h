#pragma once
// The cover picture of a library card: the accent colour at 11 % opacity,
// and over it the item's cover scaled to fill, or the kind's symbol while
// there is none. Covers are decoded on the thread pool as thumbnails of at
// most 600 pixels, keyed by the cover file's path, "-" and the item's cover
// version: a result whose key is no longer the view's is dropped, the old
// picture stays until the new one arrives, and every decoded cover is kept
// in a process-wide cache by its key, so a card made again for a cover it
// showed before decodes nothing.

#include <QCache>
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvanel {

// Decoded covers by key, bounded by their bytes (the oldest go first). Main
// thread only.
class LocalMediaCoverCache {
public:
    static constexpr qint64 defaultLimitBytes = 256LL * 1024 * 1024;

    static LocalMediaCoverCache& shared();

    std::optional<QImage> image(const QString& key) const;
    void insert(const QString& key, const QImage& image);
    bool contains(const QString& key) const { return m_images.contains(key); }
    void clear() { m_images.clear(); }
    qsizetype count() const { return m_images.count(); }

private:
    LocalMediaCoverCache();
    // Costs in KiB, so that the limit fits QCache's int.
    QCache<QString, QImage> m_images;
};

class LocalMediaCoverView : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbnailSize = 600;
    static constexpr qreal cornerRadius = 10;

    // `symbol` is the kind's symbol name, the placeholder.
    explicit LocalMediaCoverView(const QString& symbol, QWidget* parent = nullptr);
    ~LocalMediaCoverView() override;

    // The cover file and the item's cover version. A new key shows the
    // cached cover at once, or starts a decode; the same key does nothing.
    void setCover(const QString& path, qint64 version);
    static QString keyOf(const QString& path, qint64 version);
    // The cover at `path` as the view shows it: a thumbnail of at most 600
    // pixels in a format the raster engine draws directly; null when the
    // file is missing or no picture. Any thread.
    static QImage decode(const QString& path);

    QString key() const { return m_key; }
    const std::optional<QImage>& image() const { return m_image; }
    // A decode runs for the current key.
    bool isLoading() const { return m_watcher != nullptr; }
    // Decodes started by this view (cache hits start none).
    int decodeCount() const { return m_decodes; }

Q_SIGNALS:
    // A decode for the current key ended (with a picture or without one).
    void coverLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setImage(std::optional<QImage> image);
    QPixmap filledPixmap(const QSize& size, qreal ratio, const QColor& tint);

    QString m_symbol;
    QString m_key;
    std::optional<QImage> m_image;
    QPixmap m_scaled;
    QString m_scaledKey;
    // The run of the current key; a new key drops the old run's watcher, so
    // its result is never applied.
    QFutureWatcher<QImage>* m_watcher = nullptr;
    int m_decodes = 0;
};

} // namespace korvanel
