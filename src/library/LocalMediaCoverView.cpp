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
        watcher->deleteLater();
        if (watcher != m_watcher)
            return;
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
    watcher->setFuture(QtConcurrent::run([path] {
        try {
            return LocalMediaFiles::thumbnailFromFile(path, thumbnailSize);
        } catch (...) {
            return QImage();
        }
    }));
}

void LocalMediaCoverView::setImage(std::optional<QImage> image)
{
    if (!image && !m_image)
        return;
    m_image = std::move(image);
    m_scaled = QPixmap();
    update();
}

QPixmap LocalMediaCoverView::filledPixmap(const QSize& size, qreal ratio)
{
    if (!m_scaled.isNull() && m_scaled.size() == size)
        return m_scaled;
    const QString shared = scaledKey(m_key, size);
    if (QPixmapCache::find(shared, &m_scaled) && m_scaled.size() == size) {
        m_scaled.setDevicePixelRatio(ratio);
        return m_scaled;
    }
    // Scaled to fill the square, centred, the overflow cut off.
    const QImage filled = m_image->scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2, size.width(), size.height());
    m_scaled = QPixmap::fromImage(filled.copy(middle));
    QPixmapCache::insert(shared, m_scaled);
    m_scaled.setDevicePixelRatio(ratio);
    return m_scaled;
}

void LocalMediaCoverView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    const QRectF area = rect();
    QPainterPath clip;
    clip.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    QColor tint = accent;
    tint.setAlphaF(0.11);
    painter.fillRect(area, tint);
    if (m_image && !m_image->isNull()) {
        const qreal ratio = devicePixelRatioF();
        painter.drawPixmap(QPointF(0, 0), filledPixmap((QSizeF(size()) * ratio).toSize(), ratio));
        return;
    }
    KorvanelSymbol::paint(painter, area, m_symbol, accent, KorvanelSymbol::pixelSizeFor(38));
}

} // namespace korvanel
