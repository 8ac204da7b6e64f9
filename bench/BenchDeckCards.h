/*
 * Builds a deterministic in-memory cache for benchmarks: one list of cards per deck, filed under
 * the deck's key. Most fields follow from the card's index, while the word and the rank come from
 * one generator shared by all decks, so equal arguments give equal contents. Zero decks give an
 * empty cache, and zero cards per deck give keys with empty lists.
 */
#pragma once
// A deck-cards cache shaped like the service's, for the start-up benchmarks.

#include "core/DeckCardsCacheStore.h"
#include "model/DeckCard.h"
#include "model/JSONValue.h"

#include <QStringList>

#include <random>

namespace korvanel::bench {

// Cards shaped like the service's: texts in three scripts, a level and part
// of speech, examples, a due date, a frequency rank, and for some a saved
// scene context.
inline DeckCardsCacheStore::Cache makeDeckCardsCache(int deckCount, int cardsPerDeck)
{
    const QStringList fronts = {QStringLiteral("勉強"),     QStringLiteral("静か"),     QStringLiteral("食べる"),
                                QStringLiteral("カタカナ"), QStringLiteral("ゆっくり"), QStringLiteral("図書館")};
    // Parallel to fronts: one index picks both, so the lists must keep the same length and order.
    const QStringList backs = {QStringLiteral("учёба, занятия"),     QStringLiteral("тихий, спокойный"),
                               QStringLiteral("есть, кушать"),       QStringLiteral("катакана"),
                               QStringLiteral("медленно, не спеша"), QStringLiteral("библиотека")};
    // The fixed seed makes runs comparable. Each card draws twice, word then rank, so an added or
    // reordered draw changes the cards that follow.
    std::mt19937 random(20250101);
    DeckCardsCacheStore::Cache cache;
    for (int d = 0; d < deckCount; ++d) {
        QList<DeckCard> cards;
        cards.reserve(cardsPerDeck);
        for (int i = 0; i < cardsPerDeck; ++i) {
            const int w = int(random() % fronts.size());
            DeckCard card;
            // The deck number keeps ids unique across decks, as in card-0-7 and card-1-7.
            card.cardId = QStringLiteral("card-%1-%2").arg(d).arg(i);
            card.front = fronts[w];
            card.back = backs[w];
            card.reading = QStringLiteral("よみかた");
            card.state = i % 3 ? QStringLiteral("review") : QStringLiteral("new");
            // The day stays within 01 to 28, valid in any February: i = 27 gives 28, i = 28 gives
            // 01 again.
            card.due = QStringLiteral("2025-02-%1T09:30:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            card.createdAt = QStringLiteral("2024-11-03T18:04:12.517Z");
            card.suspended = false;
            card.level = JSONValue::fromString(QStringLiteral("N%1").arg(1 + i % 5));
            card.partOfSpeech = JSONValue::fromString(QStringLiteral("noun"));
            card.exampleJp = JSONValue::fromString(QStringLiteral("図書館で日本語を静かに勉強します。"));
            card.exampleRu = JSONValue::fromString(QStringLiteral("Я тихо изучаю японский в библиотеке."));
            card.jitenRank = qint64(1 + random() % 20000);
            // Cards 0, 4, 8 and so on get a scene; the others keep the field's default.
            if (i % 4 == 0)
                card.scene = JSONValue::fromObject({
                    {QStringLiteral("kind"), JSONValue::fromString(QStringLiteral("reading"))},
                    {QStringLiteral("title"), JSONValue::fromString(QStringLiteral("ノルウェイの森 · 12"))},
                    {QStringLiteral("snippet"), JSONValue::fromString(QStringLiteral("彼女は静かに本を読んでいた。"))},
                });
            cards.append(std::move(card));
        }
        cache.insert(QStringLiteral("deck-%1").arg(d), std::move(cards));
    }
    return cache;
}

} // namespace korvanel::bench
