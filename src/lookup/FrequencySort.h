#pragma once
// The frequency-stable order of result lists: items with a priority key
// first, by bucket (0 common, 1 ranked, 2 labelled without a rank), then
// rank, then input position; then the items without a key in input order.

#include <QList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace korvanel {

// A priority key: bucket and rank.
using FrequencyPriority = std::pair<int, qint64>;

// `items` reordered by `key`, which is evaluated once per item.
template<typename Item, typename Key>
QList<Item> stableFrequencySort(const QList<Item>& items, Key&& key)
{
    struct Entry {
        std::optional<FrequencyPriority> key;
        qsizetype position;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        entries.push_back({key(items[i]), i});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!a.key && !b.key)
            return a.position < b.position;
        if (!a.key || !b.key)
            return bool(a.key);
        if (a.key->first != b.key->first)
            return a.key->first < b.key->first;
        if (a.key->second != b.key->second)
            return a.key->second < b.key->second;
        return a.position < b.position;
    });
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (const Entry& entry : entries)
        sorted.append(items[entry.position]);
    return sorted;
}

} // namespace korvanel
