/*
 * Paints a card's cover and loads it without blocking the interface. setCover turns a path and
 * version into a key, then takes the picture from the process-wide cache or runs decode on the
 * thread pool. The finished handler passes the result to the cache and the view. paintEvent draws
 * the picture through filledPixmap, which holds on to the scaled, rounded pixmap, or draws the
 * symbol when there is no picture. The caches and the view's members have no locks, so only decode
 * may run off the main thread.
 */
#include "library/LocalMediaCoverView.h"

#include "library/LocalMediaFiles.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace korvanel {

namespace {

// The cost in whole KiB, at least 1 so that a tiny picture still counts towards the limit. A
// 600x400 picture at 4 bytes a pixel has 960000 bytes and costs 937.
int costOf(const QImage& image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

// The pictures a card paints, scaled to its square, shared by the cards
// made again for the same cover and size.
QString scaledKey(const QString& key, const QSize& size)
{
    return QStringLiteral("korvanel-cover|%1|%2x%3").arg(key).arg(size.width()).arg(size.height());
}

} // namespace

LocalMediaCoverCache::LocalMediaCoverCache() : m_images(int(defaultLimitBytes / 1024)) {}

LocalMediaCoverCache& LocalMediaCoverCache::shared()
{
    static LocalMediaCoverCache cache;
    return cache;
}

std::optional<QImage> LocalMediaCoverCache::image(const QString& key) const
{
    if (const QImage* found = m_images.object(key))
        return *found;
    return std::nullopt;
}

// The cache owns the heap copy and deletes it on eviction. The copy shares its pixels with
// `image`, so little is duplicated. A null image is ignored, so a failed decode is tried again the
// next time its key is set.
void LocalMediaCoverCache::insert(const QString& key, const QImage& image)
{
    if (!image.isNull())
        m_images.insert(key, new QImage(image), costOf(image));
}

LocalMediaCoverView::LocalMediaCoverView(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LocalMediaCoverView::~LocalMediaCoverView() = default;

QString LocalMediaCoverView::keyOf(const QString& path, qint64 version)
{
    return path + QLatin1Char('-') + QString::number(version);
}

void LocalMediaCoverView::setCover(const QString& path, qint64 version)
{
    const QString key = keyOf(path, version);
    if (key == m_key)
        return;
    m_key = key;
    // The run of the former key ends unseen.
    delete m_watcher;
    // Cleared at once, since a cache hit returns below and isLoading() must then be false.
    m_watcher = nullptr;
    if (std::optional<QImage> cached = LocalMediaCoverCache::shared().image(key)) {
        setImage(std::move(cached));
        return;
    }
    ++m_decodes;
    m_watcher = new QFutureWatcher<QImage>(this);
    QFutureWatcher<QImage>* watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        const QImage decoded = watcher->result();
        // The watcher is the sender of the signal being handled, so it may not be deleted directly
        // here.
        watcher->deleteLater();
        if (watcher != m_watcher)
            return;
        // Cleared before coverLoaded, so that a slot asking isLoading() or setting another cover
        // sees a finished view.
        m_watcher = nullptr;
        // A decode that gave nothing (no file, no picture) shows the
        // placeholder again.
        if (decoded.isNull()) {
            setImage(std::nullopt);
        } else {
            LocalMediaCoverCache::shared().insert(key, decoded);
            setImage(decoded);
        }
        Q_EMIT coverLoaded();
    });
    // Set after connecting, so that the end of the run is not missed. The task holds only its own
    // copy of the path, so the view may be destroyed while it runs.
    watcher->setFuture(QtConcurrent::run([path] { return decode(path); }));
}

QImage LocalMediaCoverView::decode(const QString& path)
{
    try {
        const QImage thumbnail = LocalMediaFiles::thumbnailFromFile(path, thumbnailSize);
        // In the raster engine's own formats, so that drawing converts nothing.
        return thumbnail.convertToFormat(thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
    } catch (...) {
        // Any failure becomes a null image. An exception leaving the task would be thrown again by
        // result() in the finished handler.
        return QImage();
    }
}

void LocalMediaCoverView::setImage(std::optional<QImage> image)
{
    if (!image && !m_image)
        return;
    m_image = std::move(image);
    m_scaled = QPixmap();
    m_scaledKey.clear();
    update();
}

QPixmap LocalMediaCoverView::filledPixmap(const QSize& size, qreal ratio, const QColor& tint)
{
    const QString shared = scaledKey(m_key + QLatin1Char('|') + tint.name(QColor::HexArgb), size);
    if (m_scaledKey == shared && !m_scaled.isNull())
        return m_scaled;
    m_scaledKey = shared;
    if (QPixmapCache::find(shared, &m_scaled)) {
        m_scaled.setDevicePixelRatio(ratio);
        return m_scaled;
    }
    // Scaled to fill the square, centred, the overflow cut off, and the
    // rounded corners drawn in once: painting the card then only copies it.
    const QImage filled = m_image->scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The centred part of the enlarged picture: a 400x600 cover for a 200x200 card becomes
    // 200x300, and the cut starts at y = 50.
    const QRect middle((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2, size.width(), size.height());
    QImage rounded(size, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        // This painter must end before the image is moved into a pixmap, hence the inner block.
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius * ratio, cornerRadius * ratio);
        // The tint lies under the picture and shows through its transparent parts. Filling the
        // path with a picture brush gives smooth corners, which a clip path would not.
        painter.fillPath(clip, tint);
        painter.fillPath(clip, QBrush(filled.copy(middle)));
    }
    m_scaled = QPixmap::fromImage(std::move(rounded));
    QPixmapCache::insert(shared, m_scaled);
    m_scaled.setDevicePixelRatio(ratio);
    return m_scaled;
}

void LocalMediaCoverView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    QColor tint = accent;
    tint.setAlphaF(0.11);
    if (m_image && !m_image->isNull()) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is made in device pixels: a 150x150 card at ratio 1.5 needs 225x225, and the
        // ratio set on it brings it back to 150x150 when drawn.
        painter.drawPixmap(QPointF(0, 0), filledPixmap((QSizeF(size()) * ratio).toSize(), ratio, tint));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath clip;
    clip.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(clip, tint);
    KorvanelSymbol::paint(painter, area, m_symbol, accent, KorvanelSymbol::pixelSizeFor(38));
}

} // namespace korvanel
