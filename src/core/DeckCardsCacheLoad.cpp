#include "core/DeckCardsCacheLoad.h"

#include <QtConcurrent/QtConcurrentRun>

namespace korvanel {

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
        m_cards = m_reading->result();
        m_reading.reset();
    }
    return m_cards;
}

void DeckCardsCacheLoad::clear()
{
    m_reading.reset();
    m_cards.clear();
}

} // namespace korvanel
