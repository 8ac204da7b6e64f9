/*
 * Maps the section kinds of a search result to their raw texts and back; the reverse look-up tries
 * each kind through rawValue, so the texts are spelled only once.
 */
#include "model/SearchResultSection.h"

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

QString rawValue(SearchResultSectionKind kind)
{
    switch (kind) {
    case SearchResultSectionKind::exact: return u"exact"_s;
    case SearchResultSectionKind::frequent: return u"frequent"_s;
    case SearchResultSectionKind::other: return u"other"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<SearchResultSectionKind> searchResultSectionKind(const QString& raw)
{
    for (const SearchResultSectionKind kind : allSearchResultSectionKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

} // namespace korvanel
