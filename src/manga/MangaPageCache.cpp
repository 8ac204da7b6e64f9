/*
 * Keeps decoded pages in one list ordered by use: a hit moves its entry to the end, an insert
 * appends there, and eviction takes from the front. m_totalCost changes with each entry added or
 * dropped, so the limits are checked without walking the list.
 */
#include "manga/MangaPageCache.h"

namespace korvanel {

// The NUL keeps pairs apart that would join to the same text, such as "a" + "bc" and "ab" + "c".
QString MangaPageCache::key(const QString& archivePath, const QString& pagePath)
{
    return archivePath + QChar(0) + pagePath;
}

qint64 MangaPageCache::cost(const QImage& image)
{
    return qint64(image.bytesPerLine()) * image.height();
}

std::optional<QImage> MangaPageCache::find(const QString& key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key == key) {
            Entry entry = m_entries.takeAt(i);
            QImage image = entry.image;
            m_entries.append(std::move(entry));
            return image;
        }
    }
    return std::nullopt;
}

bool MangaPageCache::contains(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key)
            return true;
    }
    return false;
}

void MangaPageCache::insert(const QString& key, const QImage& image)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key == key) {
            m_totalCost -= m_entries[i].cost;
            m_entries.removeAt(i);
            break;
        }
    }
    const qint64 size = cost(image);
    // An older entry under this key is already gone here, so an oversized image leaves the key
    // absent.
    if (size > costLimit)
        return;
    m_entries.append(Entry{key, image, size});
    m_totalCost += size;
    while (m_entries.size() > countLimit || m_totalCost > costLimit) {
        m_totalCost -= m_entries.first().cost;
        m_entries.removeFirst();
    }
}

} // namespace korvanel
