/*
 * Merges the entries of a dictionary search that belong to one word and builds the short
 * translation of a hit. Grouping collects indices into the caller's list by word key, then turns
 * each index group into one new hit, leaving the input untouched. The merged hit carries its
 * distinct glosses as a list, which the display text reads in preference to `ru`.
 */
#include "model/DictionaryHit.h"

#include "base/UnicodeText.h"
#include "model/DictionaryTextCleaner.h"
#include "model/SearchResultWordKey.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {
namespace {

// `texts` without repeats (under canonical equivalence), first occurrence kept.
QList<QString> distinct(const QList<QString>& texts)
{
    if (texts.size() < 2)
        return texts; // most words have one gloss: nothing to compare
    QList<QString> result;
    QSet<QString> seen;
    for (const QString& text : texts) {
        // The NFC form is only the comparison key; the text kept is the spelling that came first.
        const QString key = text::nfc(text);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(text);
    }
    return result;
}

// `members` must not be empty, as its first index is read unchecked. The frequency fields all come
// from one member, so they agree with each other: the first that has a `jitenRank`, or the first
// member when none has. Ranks absent, 500, 20 take the second member, not the lowest rank.
DictionaryHit merged(const QList<DictionaryHit>& hits, const QList<qsizetype>& members)
{
    const DictionaryHit& first = hits[members.first()];
    const DictionaryHit* ranked = &first;
    QList<QString> glosses;
    glosses.reserve(members.size());
    bool rankFound = false;
    for (const qsizetype index : members) {
        const DictionaryHit& hit = hits[index];
        glosses.append(hit.ru);
        if (!rankFound && hit.jitenRank) {
            ranked = &hit;
            rankFound = true;
        }
    }
    glosses = distinct(glosses);

    DictionaryHit result;
    result.jp = first.jp;
    result.kana = first.kana;
    result.pos = first.pos;
    result.tags = first.tags;
    result.ru = glosses.join(u'\n');
    result.groupedDefinitions = glosses;
    result.frequency = ranked->frequency;
    result.freq = ranked->freq;
    result.frequencyRank = ranked->frequencyRank;
    result.isCommon = ranked->isCommon;
    result.jitenRank = ranked->jitenRank;
    return result;
}

} // namespace

QString DictionaryHit::id() const
{
    return jp + u'-' + kana + u'-' + ru;
}

std::optional<FrequencyInfo> DictionaryHit::frequencyInfo() const
{
    return FrequencyInfo::fromJitenRank(jitenRank);
}

QString DictionaryHit::displayTranslation() const
{
    const QList<QString> sources = groupedDefinitions ? *groupedDefinitions : QList<QString>{ru};
    QList<QString> translations;
    translations.reserve(sources.size());
    for (const QString& source : sources) {
        QString translation = DictionaryTextCleaner::primaryTranslation(source);
        // A gloss of nothing but codes, such as "n vs", has an empty primary translation; the
        // cleaned gloss then shows the codes instead.
        if (translation.isEmpty())
            translation = DictionaryTextCleaner::clean(source, DictionaryTextCleaner::displayLimit);
        if (!translation.isEmpty())
            translations.append(translation);
    }
    // Glosses that differ can shorten to the same translation, so repeats are dropped again here.
    return distinct(translations).join(u"; "_s);
}

QList<DictionaryHit> DictionaryHit::groupedByWord(const QList<DictionaryHit>& hits)
{
    // One pass to gather the members of each word, in first-occurrence order.
    QHash<QString, qsizetype> groupOfKey;
    QList<QList<qsizetype>> groups;
    groupOfKey.reserve(hits.size());
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const QString key = SearchResultWordKey::make(hits[i].jp, hits[i].kana);
        const auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            // The map stores a position in `groups`, which stays valid as the list grows. Keys A,
            // B, A give the groups {0, 2} and {1}.
            groupOfKey.insert(key, groups.size());
            groups.append(QList<qsizetype>{i});
        } else {
            groups[*found].append(i);
        }
    }

    QList<DictionaryHit> result;
    result.reserve(groups.size());
    for (const QList<qsizetype>& members : groups)
        result.append(merged(hits, members));
    return result;
}

} // namespace korvanel
