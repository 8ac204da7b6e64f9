/*
 * Turns character offsets into UTF-16 indexes by walking the string from its start and stepping
 * over a surrogate pair as one character, then cuts the text there.
 */
#include "mining/AccessibleTextRange.h"

namespace korvanel {

namespace {

// The UTF-16 index of character `character`, or -1 past the end.
qsizetype utf16Index(const QString& text, int character)
{
    qsizetype index = 0;
    for (int seen = 0; seen < character; ++seen) {
        if (index >= text.size())
            return -1;
        // A surrogate without its partner counts as one character of one unit. With a pair in
        // second place, as in "a😀b", character 2 is index 3.
        const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate();
        index += pair ? 2 : 1;
    }
    return index;
}

} // namespace

std::optional<AccessibleTextRange::Range> AccessibleTextRange::utf16Range(const QString& text, int startCharacter,
                                                                          int endCharacter)
{
    if (startCharacter < 0 || endCharacter <= startCharacter)
        return std::nullopt;
    const qsizetype start = utf16Index(text, startCharacter);
    // A start at the very end has no character after it and is refused, while an end equal to
    // text.size() is valid: the selection then runs to the last character.
    if (start < 0 || start >= text.size())
        return std::nullopt;
    const qsizetype end = utf16Index(text, endCharacter);
    if (end < 0)
        return std::nullopt;
    return Range{start, end - start};
}

std::optional<QString> AccessibleTextRange::selectedText(const QString& text, int startCharacter, int endCharacter)
{
    const std::optional<Range> range = utf16Range(text, startCharacter, endCharacter);
    if (!range)
        return std::nullopt;
    QString selected = text.mid(range->start, range->length);
    if (!isNonBlank(selected))
        return std::nullopt;
    return selected;
}

bool AccessibleTextRange::isNonBlank(const QString& text)
{
    return !text.trimmed().isEmpty();
}

} // namespace korvanel
