#pragma once
// The disk side of the model's deck-cards cache: for one API token, a JSON
// object of deck id to that deck's cards in the model's order, in one file
// of the application's data folder named after the SHA-256 of the token (the
// token itself is never written). Belongs to the decks subsystem; it lives
// here because the model reads it at start-up and the decks build on core.

#include "model/DeckCard.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvanel {

class DeckCardsCacheStore {
public:
    DeckCardsCacheStore() = delete;

    using Cache = QMap<QString, QList<DeckCard>>;

    // The file of `token`'s cache: "deck-cards-v2-" + the SHA-256 of the
    // token's UTF-8 bytes in 64 lowercase hexadecimal digits + ".json" in
    // QStandardPaths::AppDataLocation. None for the empty token or when the
    // system names no data folder.
    static std::optional<QUrl> fileURL(const QString& token);

    // Writes the whole map to `token`'s file, replacing it in one step (a
    // reader sees the old file or the new one, never a part), creating the
    // folder when it is missing. Reports nothing: a failure leaves the file
    // as it was, and the next save writes the whole map again.
    static void save(const Cache& cards, const QString& token);
    // How many files save() has written in this process (for measurements).
    static quint64 saveCount() { return savedFiles(); }

    // `token`'s cache as stored: empty when there is no file name, the file
    // cannot be read, or its content is not, as a whole, an object of deck
    // id to card lists (one bad card empties all).
    static Cache load(const QString& token);
    // The cache in the file at `url`, by the same rules; safe on any thread.
    static Cache read(const QUrl& url);

private:
    static quint64& savedFiles();
};

} // namespace korvanel
