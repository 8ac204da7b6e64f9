#pragma once
// What the sections of a dictionary hit list keep between redraws: the
// merged words, their word keys and exact flags, which only the hits and the
// query decide. While frequencies arrive a redraw reads only the ranks, sorts
// the positions and splits them (KorvanelModel::searchResultSections).

#include "model/DictionaryHit.h"

#include <QList>
#include <QString>

#include <vector>

namespace korvanel {

class PreparedResultSections {
public:
    // Whether this was made from exactly these hits (the same shared list)
    // and this query; anything else is rebuilt.
    bool isFor(const QList<DictionaryHit>& hits, const QString& query) const
    {
        return m_valid && m_source.isSharedWith(hits) && m_source.size() == hits.size() && m_query == query;
    }

private:
    friend class KorvanelModel;

    bool m_valid = false;
    QList<DictionaryHit> m_source;
    QString m_query;
    QList<DictionaryHit> m_merged;   // DictionaryHit::groupedByWord(m_source)
    std::vector<qsizetype> m_keyIds; // the word key of each merged hit, as a number
    std::vector<bool> m_exact;       // the query's exact test of each merged hit
    QStringList m_pairKeys;          // the cache key of written form and reading, empty when one is missing
    qsizetype m_keyCount = 0;
};

} // namespace korvanel
