#pragma once
// The blocks of a dictionary search result: exact matches, frequent words and
// the rest.

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace korvanel {

enum class SearchResultSectionKind {
    exact,
    frequent,
    other,
};

inline constexpr std::array<SearchResultSectionKind, 3> allSearchResultSectionKinds = {
    SearchResultSectionKind::exact,
    SearchResultSectionKind::frequent,
    SearchResultSectionKind::other,
};

// "exact", "frequent" or "other".
QString rawValue(SearchResultSectionKind kind);

// The kind whose raw value is `raw` exactly; nothing for any other text.
std::optional<SearchResultSectionKind> searchResultSectionKind(const QString& raw);

template<typename Item>
struct SearchResultSection {
    SearchResultSectionKind id;
    QList<Item> items;
};

} // namespace korvanel
