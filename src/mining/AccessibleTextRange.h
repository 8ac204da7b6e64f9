#pragma once
// The accessibility bus counts text offsets in characters (code points);
// QString counts UTF-16 units. These turn one into the other, so a character
// outside the Basic Multilingual Plane before a selection does not shift it.

#include <QString>

#include <optional>

namespace korvanel {

class AccessibleTextRange {
public:
    struct Range {
        qsizetype start = 0; // UTF-16 index
        qsizetype length = 0;
    };

    AccessibleTextRange() = delete;

    // The UTF-16 range of the characters [startCharacter, endCharacter) of
    // `text`; none when the range is empty, starts below 0 or ends beyond
    // the text.
    static std::optional<Range> utf16Range(const QString& text, int startCharacter, int endCharacter);

    // The characters [startCharacter, endCharacter) of `text`, untrimmed;
    // none for a range utf16Range refuses or a blank text.
    static std::optional<QString> selectedText(const QString& text, int startCharacter, int endCharacter);

    // Whether the text has something other than white space and line breaks.
    static bool isNonBlank(const QString& text);
};

} // namespace korvanel
