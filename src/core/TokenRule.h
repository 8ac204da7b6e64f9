#pragma once
// The rule every API token passes before it is stored: the typed text without
// leading and trailing white space and line breaks, at most 4096
// user-perceived characters, and no code point of the Unicode categories Cc
// (control) or Cf (format). An acceptable empty token means signing out.

#include <QString>

namespace korvanel {

class TokenRule {
public:
    TokenRule() = delete;

    static constexpr qsizetype maximumLength = 4096; // grapheme clusters

    // `typed` trimmed: the token that the rule checks and that is stored.
    static QString candidate(const QString& typed);
    // Whether a candidate (already trimmed) may be stored.
    static bool accepts(const QString& candidate);
};

} // namespace korvanel
