#pragma once
// The model's copy of one token's deck-cards cache, read off the main thread:
// `start` names the file on the calling thread and reads and decodes it on
// the thread pool, so the window is built while the file is read; the first
// use of `cards` waits for that read. A cache that is dropped (`clear`,
// `start`) is freed on the thread pool too. Used on the main thread only.

#include "core/DeckCardsCacheStore.h"

#include <QFuture>

#include <optional>

namespace korvanel {

class DeckCardsCacheLoad {
public:
    DeckCardsCacheLoad() = default;
    DeckCardsCacheLoad(const DeckCardsCacheLoad&) = delete;
    DeckCardsCacheLoad& operator=(const DeckCardsCacheLoad&) = delete;
    // A read still running is abandoned, not waited for: it touches nothing
    // but its own copies.
    ~DeckCardsCacheLoad() = default;

    // Drops what is held (and any read still running) and starts reading
    // `token`'s cache; nothing is read for a token without a file name.
    void start(const QString& token);

    // The cards of the last `start`, waiting for its read if it still runs.
    DeckCardsCacheStore::Cache& cards();

    // Drops what is held and any read still running; both are freed on the
    // thread pool.
    void clear();

private:
    std::optional<QFuture<DeckCardsCacheStore::Cache>> m_reading;
    DeckCardsCacheStore::Cache m_cards;
};

} // namespace korvanel
