#pragma once
// The records of a headword lookup: one query's result, a batch's result, the
// hit with its groups (one written form and reading each) and their senses,
// and the readings offered for a hit. Decoded only (model/JSONCodec.h); texts
// compare under canonical equivalence.

#include "model/DictionaryFrequency.h"
#include "model/FrequencyInfo.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvanel {

// One meaning of a group.
struct LookupSense {
    QString source;
    std::optional<QString> pos;
    std::optional<QString> tags;
    QString ru; // may hold markup and reading markers

    // source + "-" + ru
    QString id() const;

    friend bool operator==(const LookupSense&, const LookupSense&);

    static constexpr auto jsonFields = std::tuple{
        json::required("source", &LookupSense::source),
        json::optional("pos", &LookupSense::pos),
        json::optional("tags", &LookupSense::tags),
        json::required("ru", &LookupSense::ru),
    };
};

// One written form with one reading and its senses.
struct LookupGroup {
    QString jp;
    QString kana;
    std::optional<qint64> accent;
    std::optional<QString> pos;
    std::optional<QString> tags;
    std::optional<DictionaryFrequency> frequency;
    std::optional<DictionaryFrequency> freq;
    std::optional<DictionaryFrequency> frequencyRank;
    std::optional<bool> isCommon;
    QList<LookupSense> senses;
    std::optional<qint64> jitenRank;

    // jp + "-" + kana + "-" + accent (-1 when absent)
    QString id() const;

    // The label of `jitenRank` in 1…100000.
    std::optional<FrequencyInfo> frequencyInfo() const;

    friend bool operator==(const LookupGroup&, const LookupGroup&);

    static constexpr auto jsonFields = std::tuple{
        json::required("jp", &LookupGroup::jp),
        json::required("kana", &LookupGroup::kana),
        json::optional("accent", &LookupGroup::accent),
        json::optional("pos", &LookupGroup::pos),
        json::optional("tags", &LookupGroup::tags),
        json::optional("frequency", &LookupGroup::frequency),
        json::optional("freq", &LookupGroup::freq),
        json::optional("frequencyRank", &LookupGroup::frequencyRank),
        json::optional("isCommon", &LookupGroup::isCommon),
        json::required("senses", &LookupGroup::senses),
        json::optional("jitenRank", &LookupGroup::jitenRank),
    };
};

// One reading offered for a hit (built, never decoded).
struct LookupReadingVariant {
    QString reading;
    std::optional<QString> headword;
    std::optional<QString> note;
    bool isKanaOnly = false;

    // reading + "-" + headword + "-" + note, absent parts empty
    QString id() const;

    friend bool operator==(const LookupReadingVariant&, const LookupReadingVariant&);
};

// One headword that the service matched.
struct LookupHit {
    QString jp;
    QString kana;
    std::optional<qint64> matchLength;
    std::optional<qint64> headGroups; // leading groups of the headword itself; absent: all
    std::optional<bool> contextual;
    QString ru;
    QList<LookupGroup> groups;
    std::optional<qint64> jitenRank;

    // jp + "-" + kana + "-" + ru
    QString id() const;

    // The leading `headGroups` of `groups` (the count clamped to the list).
    QList<LookupGroup> headwordGroups() const;

    // The head group with the hit's own written form and reading, else the
    // first head group; absent when there is none.
    std::optional<LookupGroup> primaryHeadwordGroup() const;

    // Each reading once: those of the reading markers in the senses first,
    // then those of the groups.
    QList<LookupReadingVariant> readingVariants() const;

    // The hit narrowed to one written form and reading (any reading when
    // `reading` is absent or empty); absent when it does not answer them.
    std::optional<LookupHit> matchingSpelling(const QString& spelling, const std::optional<QString>& reading,
                                              bool preservingHeadwordMatches) const;

    friend bool operator==(const LookupHit&, const LookupHit&);

    static constexpr auto jsonFields = std::tuple{
        json::required("jp", &LookupHit::jp),
        json::required("kana", &LookupHit::kana),
        json::optional("matchLength", &LookupHit::matchLength),
        json::optional("headGroups", &LookupHit::headGroups),
        json::optional("contextual", &LookupHit::contextual),
        json::required("ru", &LookupHit::ru),
        json::required("groups", &LookupHit::groups),
        json::optional("jitenRank", &LookupHit::jitenRank),
    };
};

// The answer to one lookup query.
struct LookupResult {
    QString query;
    std::optional<LookupHit> hit; // absent: nothing found

    friend bool operator==(const LookupResult&, const LookupResult&);

    static constexpr auto jsonFields = std::tuple{
        json::required("query", &LookupResult::query),
        json::optional("hit", &LookupResult::hit),
    };
};

// The answer to a batched lookup: per query word its hit, or none (null).
struct LookupBatchResponse {
    QList<QString> queries;
    QMap<QString, std::optional<LookupHit>> hits;

    static constexpr auto jsonFields = std::tuple{
        json::required("queries", &LookupBatchResponse::queries),
        json::required("hits", &LookupBatchResponse::hits),
    };
};

} // namespace korvanel
