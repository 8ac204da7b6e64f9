#pragma once
// The entries of a dictionary search and the merging of all entries of one
// word into one hit, as the search screen shows them.

#include "model/DictionaryFrequency.h"
#include "model/FrequencyInfo.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvanel {

// One entry of a dictionary search (decoded only). Identified by `id`; not
// comparable.
struct DictionaryHit {
    QString jp;
    QString kana;
    QString ru; // may hold markup
    std::optional<QString> pos;
    std::optional<QString> tags;
    std::optional<DictionaryFrequency> frequency;
    std::optional<DictionaryFrequency> freq;
    std::optional<DictionaryFrequency> frequencyRank;
    std::optional<bool> isCommon;
    std::optional<qint64> jitenRank;
    std::optional<QList<QString>> groupedDefinitions; // separate glosses, each like `ru`

    // jp + "-" + kana + "-" + ru
    QString id() const;

    // The label of `jitenRank` in 1…100000.
    std::optional<FrequencyInfo> frequencyInfo() const;

    // One short translation per gloss, each cut at 180 characters, "; " between.
    QString displayTranslation() const;

    // One merged hit per word (SearchResultWordKey), in order of first occurrence.
    static QList<DictionaryHit> groupedByWord(const QList<DictionaryHit>& hits);

    static constexpr auto jsonFields = std::tuple{
        json::required("jp", &DictionaryHit::jp),
        json::required("kana", &DictionaryHit::kana),
        json::required("ru", &DictionaryHit::ru),
        json::optional("pos", &DictionaryHit::pos),
        json::optional("tags", &DictionaryHit::tags),
        json::optional("frequency", &DictionaryHit::frequency),
        json::optional("freq", &DictionaryHit::freq),
        json::optional("frequencyRank", &DictionaryHit::frequencyRank),
        json::optional("isCommon", &DictionaryHit::isCommon),
        json::optional("jitenRank", &DictionaryHit::jitenRank),
        json::optional("groupedDefinitions", &DictionaryHit::groupedDefinitions),
    };
};

// The answer of a dictionary search.
struct DictResponse {
    QString query;
    QList<DictionaryHit> hits;

    static constexpr auto jsonFields = std::tuple{
        json::required("query", &DictResponse::query),
        json::required("hits", &DictResponse::hits),
    };
};

} // namespace korvanel
