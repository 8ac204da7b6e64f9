#pragma once
// The learner's choice of JLPT levels and of decks for the review, as the
// texts stored under "reviewLevelFilter" (default "all") and
// "reviewNewDeckID" (default ""). These values only read and form the texts;
// the review and its settings screen read and write the store.

#include "model/QueueRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvanel {

// "all" when no level or all five are chosen (both mean no filter), else the
// chosen levels in the order of `levels()` joined by "," ("N5,N3").
struct ReviewLevelSelection {
    QString storedValue = QStringLiteral("all");

    // The five levels in their fixed order: N5, N4, N3, N2, N1.
    static const QStringList& levels();

    // The chosen levels in the order of `levels()`; empty when none or all
    // are chosen. Pieces are split at ",", neither trimmed nor case-folded;
    // pieces that are no level are ignored.
    QStringList selected() const;

    // The stored text after switching `level` (one of `levels()`) on or off.
    QString toggling(const QString& level) const;

    // What the settings screen shows: the chosen levels joined by ", ", or
    // "Все уровни" (in the interface language) when there are none.
    QString label() const;
};

// "" when no deck is chosen (the review takes all decks), the identifier
// itself for one deck, and a compact JSON array of the identifiers for two
// or more, each once, in ascending code-point order.
struct ReviewDeckSelection {
    QString storedValue;

    // The chosen identifiers, each once, in code-point order, without empty
    // ones. A text that is no JSON array of texts is one identifier.
    QStringList selected() const;

    // The stored text restricted to the decks in `availableIDs`; "" when the
    // chosen decks are exactly the available ones (every deck is no filter).
    QString normalized(const QStringList& availableIDs) const;

    // The stored text after switching deck `id` on or off, normalised
    // against `availableIDs`.
    QString toggling(const QString& id, const QStringList& availableIDs) const;

    // The text form of a deck choice.
    static QString encoded(const QStringList& ids);

    // One queue out of per-deck queues: joined in the given order, keeping
    // only the first item of each identity (QueueItem::id); nothing re-sorted.
    static QList<QueueItem> mergingQueues(const QList<QList<QueueItem>>& queues);
};

} // namespace korvanel
