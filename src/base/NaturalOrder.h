#pragma once
// The order of the desktop's file browser for names and titles: runs of
// digits compare by their value ("p2" before "p10"), case and width are
// ignored first and only break ties afterwards, in the user's locale (ICU's
// root order under the C and POSIX locales, where QCollator ignores numeric
// mode). Sorting is stable: texts that compare equal keep their order.
//
//   text::NaturalOrder order;
//   order.sort(paths);
//   order.sort(decks, [](const Deck& d) { return d.path.value_or(d.name); });
//
// An instance keeps its collators; use one per thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace korvanel::text {

class NaturalOrder {
public:
    // The process's locale (QLocale::system()); root under C or POSIX.
    NaturalOrder();
    // An ICU locale name such as "ru_RU" or "en"; empty, "C" or "POSIX" is root.
    explicit NaturalOrder(const QByteArray& localeName);
    ~NaturalOrder();
    NaturalOrder(const NaturalOrder&) = delete;
    NaturalOrder& operator=(const NaturalOrder&) = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b`:
    // numeric at secondary strength, then at tertiary strength (case).
    int compare(const QString& a, const QString& b) const;
    bool less(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // Bytes whose plain byte order is the order of compare().
    QByteArray sortKey(const QString& text) const;

    // Stable sorts in this order.
    void sort(QStringList& texts) const
    {
        sort(texts, [](const QString& t) -> const QString& { return t; });
    }

    template<typename T, typename KeyOf>
    void sort(QList<T>& items, KeyOf keyOf) const
    {
        // One secondary key per text; the case decides only between texts
        // whose keys are equal, which is rare.
        std::vector<QByteArray> keys;
        keys.reserve(size_t(items.size()));
        for (const T& item : std::as_const(items))
            keys.push_back(secondaryKey(keyOf(item)));
        std::vector<qsizetype> order(size_t(items.size()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int byKey = keys[size_t(a)].compare(keys[size_t(b)]);
            if (byKey != 0)
                return byKey < 0;
            return tertiaryCompare(keyOf(items[a]), keyOf(items[b])) < 0;
        });
        QList<T> sorted;
        sorted.reserve(items.size());
        for (qsizetype index : order)
            sorted.append(std::move(items[index]));
        items = std::move(sorted);
    }

private:
    QByteArray secondaryKey(const QString& text) const;
    int tertiaryCompare(const QString& a, const QString& b) const;

    std::unique_ptr<icu::Collator> m_secondary;
    std::unique_ptr<icu::Collator> m_tertiary;
};

} // namespace korvanel::text
