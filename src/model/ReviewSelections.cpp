/*
 * Turns the stored filter texts for levels and decks into lists and back, and joins per-deck
 * queues into one. Each selection is parsed by selected(), changed as a list and written out again
 * in one fixed order, so the same choice gives the same text. An empty list stands for no filter
 * in both. Deck identifiers and queue items are compared through IdentifierSet, so canonically
 * equivalent texts count as one.
 */
#include "model/ReviewSelections.h"

#include "base/UnicodeText.h"
#include "model/JSONCodec.h"
#include "model/KorvanelLocalization.h"

#include <QSet>

#include <algorithm>

namespace korvanel {

namespace {

const QString allLevels = QStringLiteral("all");

// Identifiers are the same when their texts are canonically equivalent; each
// is kept under its composed form.
class IdentifierSet {
public:
    IdentifierSet() = default;
    explicit IdentifierSet(const QStringList& ids)
    {
        for (const QString& id : ids)
            insert(id);
    }

    bool contains(const QString& id) const { return m_keys.contains(text::nfc(id)); }
    // False when an equivalent identifier was there already.
    bool insert(const QString& id)
    {
        // "é" as one code point and "e" with a combining accent get the same key, so the second
        // insert returns false.
        const QString key = text::nfc(id);
        if (m_keys.contains(key))
            return false;
        m_keys.insert(key);
        return true;
    }
    bool operator==(const IdentifierSet& other) const { return m_keys == other.m_keys; }

private:
    QSet<QString> m_keys;
};

// `ids` without later equivalents of an earlier identifier.
QStringList withoutDuplicates(const QStringList& ids)
{
    IdentifierSet seen;
    QStringList result;
    result.reserve(ids.size());
    for (const QString& id : ids) {
        // The first spelling met is kept as it was given; the composed form serves only for the
        // comparison.
        if (seen.insert(id))
            result.append(id);
    }
    return result;
}

void sortByCodePoint(QStringList& ids)
{
    std::stable_sort(ids.begin(), ids.end(), text::codePointLess);
}

} // namespace

// ---- Levels ----------------------------------------------------------------

const QStringList& ReviewLevelSelection::levels()
{
    static const QStringList fixed{QStringLiteral("N5"), QStringLiteral("N4"), QStringLiteral("N3"), QStringLiteral("N2"),
                                   QStringLiteral("N1")};
    return fixed;
}

QStringList ReviewLevelSelection::selected() const
{
    // The default "all" needs no case of its own: it matches no level and so ends as an empty
    // list.
    const QStringList pieces = storedValue.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& level : levels()) {
        if (pieces.contains(level))
            kept.append(level);
    }
    // All five levels become the same empty list as none, so callers have one case for "no
    // filter".
    if (kept.size() == levels().size())
        return {};
    return kept;
}

QString ReviewLevelSelection::toggling(const QString& level) const
{
    // With "all" stored this list is empty, so switching N3 gives "N3" alone, not the other four
    // levels.
    QStringList chosen = selected();
    if (chosen.contains(level))
        chosen.removeAll(level);
    else
        chosen.append(level);

    // Walking levels() restores the fixed order: "N5,N3" with N4 switched on becomes "N5,N4,N3".
    QStringList ordered;
    for (const QString& candidate : levels()) {
        if (chosen.contains(candidate))
            ordered.append(candidate);
    }
    if (ordered.isEmpty() || ordered.size() == levels().size())
        return allLevels;
    return ordered.join(QLatin1Char(','));
}

QString ReviewLevelSelection::label() const
{
    const QStringList chosen = selected();
    if (chosen.isEmpty())
        return KorvanelLocalization::text(QStringLiteral("Все уровни"));
    return chosen.join(QStringLiteral(", "));
}

// ---- Decks -----------------------------------------------------------------

QStringList ReviewDeckSelection::selected() const
{
    if (storedValue.isEmpty())
        return {};
    QStringList ids;
    // A single deck is stored as its bare identifier, which normally does not decode as an array;
    // the handler then takes the whole text as that identifier.
    try {
        ids = json::decode<QList<QString>>(storedValue.toUtf8());
    } catch (const json::DecodeError&) {
        ids = {storedValue};
    }
    ids.removeAll(QString());
    ids = withoutDuplicates(ids);
    sortByCodePoint(ids);
    return ids;
}

QString ReviewDeckSelection::encoded(const QStringList& ids)
{
    QStringList unique = withoutDuplicates(ids);
    sortByCodePoint(unique);
    if (unique.isEmpty())
        return {};
    if (unique.size() == 1)
        return unique.first();
    return QString::fromUtf8(json::encode(unique));
}

QString ReviewDeckSelection::normalized(const QStringList& availableIDs) const
{
    const IdentifierSet available(availableIDs);
    QStringList kept;
    for (const QString& id : selected()) {
        if (available.contains(id))
            kept.append(id);
    }
    // Compared as sets, so order and spelling do not matter. With no deck available both sets are
    // empty and the result is "" too.
    if (IdentifierSet(kept) == available)
        return {};
    return encoded(kept);
}

QString ReviewDeckSelection::toggling(const QString& id, const QStringList& availableIDs) const
{
    QStringList chosen = selected();
    const auto found = std::find_if(chosen.begin(), chosen.end(),
                                    [&id](const QString& candidate) { return text::canonicallyEqual(candidate, id); });
    // Erasing one entry is enough, because selected() holds no two equivalent identifiers.
    if (found != chosen.end())
        chosen.erase(found);
    else
        chosen.append(id);
    // With decks A and B available, switching A on from "" gives "A"; switching B on as well
    // covers every deck and gives "" again.
    return ReviewDeckSelection{encoded(chosen)}.normalized(availableIDs);
}

QList<QueueItem> ReviewDeckSelection::mergingQueues(const QList<QList<QueueItem>>& queues)
{
    qsizetype total = 0;
    for (const QList<QueueItem>& queue : queues)
        total += queue.size();

    IdentifierSet seen;
    QList<QueueItem> merged;
    merged.reserve(total);
    for (const QList<QueueItem>& queue : queues) {
        for (const QueueItem& item : queue) {
            if (seen.insert(item.id()))
                merged.append(item);
        }
    }
    return merged;
}

} // namespace korvanel
