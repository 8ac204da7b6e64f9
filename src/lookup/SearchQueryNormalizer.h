#pragma once
// Turns what the learner typed, clicked or recognised into the query forms
// the dictionary is asked for (kana from romaji, vowel completions, a repair
// of text typed on the Russian keyboard layout), judges results against a
// query, filters lists by a search text, finds the words of recognised text
// and splits result lists into sections. Pure functions; the transforms and
// the tokenizer are the only data they read.

#include "lookup/JapaneseWordTokenizer.h"
#include "model/SearchResultSection.h"
#include "model/SettingsEnumerations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvanel::SearchQueryNormalizer {

// The text as it would read had it been typed on the Latin layout (lower
// case); nothing when no letter was remapped.
std::optional<QString> latinKeyboardLayoutCandidate(const QString& text);

// The hiragana reading of a romaji text (final consonants other than n
// dropped, then the longest prefix that transliterates to pure hiragana);
// nothing when the text is not romaji or no prefix works.
std::optional<QString> hiraganaCandidate(const QString& romaji);

// The hiragana forms of a text ending in a consonant completed with a, i, u,
// e and o, those that transliterate to pure hiragana, in vowel order.
QStringList completedKanaCandidates(const QString& romaji);

// The ordered, duplicate-free query forms to look up one by one (never empty).
QStringList lookupCandidates(const QString& query);

// The ordered, duplicate-free word forms of one batched lookup (never empty).
QStringList batchLookupCandidates(const QString& query);

// A test over a result's fields: whether any is an exact match of the query.
using ExactMatch = std::function<bool(const QStringList& fields)>;
ExactMatch exactMatchPredicate(const QString& query);

// The comparison form of the exact test: trimmed, case and width folded, NFC.
QString exactMatchForm(const QString& text);

// The text filter of lists: true for no non-empty candidate, else when a
// field contains a candidate, ignoring case.
bool matches(const QStringList& fields, const QStringList& candidates);

// The ranges of the words of `text` that contain a letter, in text order.
QList<TextRange> ocrTokenRanges(const QString& text);

// Whether `text` holds a Han, Hiragana or Katakana character (by script, so
// 。 and ー do not count, while 々 and ｶ do).
bool containsJapaneseScript(const QString& text);

// The sections of a result list: exact matches, frequent words, the rest;
// each only when it has items. `exactQueries` absent: the query's exact
// test; empty: none. Items are ordered with `prioritize`, filtered by
// `filter`, and each word key is listed once (its first item).
template<typename Item>
QList<SearchResultSection<Item>>
resultSections(const QList<Item>& items, const QString& query, SearchFrequencyFilter filter,
               const std::function<QStringList(const Item&)>& fields, const std::function<QString(const Item&)>& wordKey,
               const std::function<bool(const Item&)>& isFrequent,
               const std::function<QList<Item>(const QList<Item>&)>& prioritize, const std::optional<QStringList>& exactQueries)
{
    QList<ExactMatch> tests;
    if (exactQueries) {
        for (const QString& exact : *exactQueries)
            tests.append(exactMatchPredicate(exact));
    } else {
        tests.append(exactMatchPredicate(query));
    }
    QSet<QString> seen;
    seen.reserve(items.size());
    QList<Item> exact;
    QList<Item> frequent;
    QList<Item> other;
    frequent.reserve(items.size()); // no regrowth of the long lists while they fill
    other.reserve(items.size());
    for (const Item& item : prioritize(items)) {
        const bool isItemFrequent = isFrequent(item);
        if (filter == SearchFrequencyFilter::onlyFrequent && !isItemFrequent)
            continue;
        if (filter == SearchFrequencyFilter::hideFrequent && isItemFrequent)
            continue;
        const QString key = wordKey(item);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QStringList itemFields = fields(item);
        bool isExact = false;
        for (const ExactMatch& test : tests) {
            if (test(itemFields)) {
                isExact = true;
                break;
            }
        }
        if (isExact)
            exact.append(item);
        else if (isItemFrequent)
            frequent.append(item);
        else
            other.append(item);
    }
    QList<SearchResultSection<Item>> sections;
    if (!exact.isEmpty())
        sections.append({SearchResultSectionKind::exact, std::move(exact)});
    if (!frequent.isEmpty())
        sections.append({SearchResultSectionKind::frequent, std::move(frequent)});
    if (!other.isEmpty())
        sections.append({SearchResultSectionKind::other, std::move(other)});
    return sections;
}

} // namespace korvanel::SearchQueryNormalizer
