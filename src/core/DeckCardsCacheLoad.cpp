#include "core/DeckCardsCacheLoad.h"

#include <QRunnable>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace korvanel {

namespace {

// Drops a cache and a read of one on the thread pool: a large cache takes
// longer to free than to read, and the main thread must not wait for it.
class Release : public QRunnable {
public:
    Release(std::optional<QFuture<DeckCardsCacheStore::Cache>> reading, DeckCardsCacheStore::Cache cards)
        : m_reading(std::move(reading))
        , m_cards(std::move(cards))
    {
    }
    void run() override
    {
        // A read still running frees its own result when it ends.
        m_reading.reset();
        m_cards = {};
    }

private:
    std::optional<QFuture<DeckCardsCacheStore::Cache>> m_reading;
    DeckCardsCacheStore::Cache m_cards;
};

} // namespace

void DeckCardsCacheLoad::start(const QString& token)
{
    clear();
    // Named here: the data folder comes from the application's name.
    const std::optional<QUrl> url = DeckCardsCacheStore::fileURL(token);
    if (!url)
        return;
    m_reading = QtConcurrent::run([file = *url] { return DeckCardsCacheStore::read(file); });
}

DeckCardsCacheStore::Cache& DeckCardsCacheLoad::cards()
{
    if (m_reading) {
        DeckCardsCacheStore::Cache previous = std::exchange(m_cards, m_reading->result());
        m_reading.reset();
        if (!previous.isEmpty()) // (never after start, which clears)
            QThreadPool::globalInstance()->start(new Release(std::nullopt, std::move(previous)));
    }
    return m_cards;
}

void DeckCardsCacheLoad::clear()
{
    if (!m_reading && m_cards.isEmpty())
        return;
    QThreadPool::globalInstance()->start(new Release(std::exchange(m_reading, std::nullopt), std::exchange(m_cards, {})));
}

} // namespace korvanel
