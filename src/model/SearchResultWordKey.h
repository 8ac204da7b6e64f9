#pragma once
// The key under which dictionary entries count as the same word: written forms
// that differ only in width or composition, and readings that differ only in
// width, composition or katakana against hiragana, share a key.

#include <QString>

namespace korvanel::SearchResultWordKey {

// The folded written form, U+0000, then the folded reading in hiragana (the
// written form stands in for an empty reading). Compared and hashed only.
QString make(const QString& jp, const QString& kana);

} // namespace korvanel::SearchResultWordKey
