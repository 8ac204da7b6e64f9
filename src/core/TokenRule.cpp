#include "core/TokenRule.h"

#include "base/UnicodeText.h"

#include <unicode/uchar.h>

namespace korvanel {

QString TokenRule::candidate(const QString& typed)
{
    return text::trimmed(typed);
}

bool TokenRule::accepts(const QString& candidate)
{
    // Code point by code point: a supplementary format character (U+E0001
    // LANGUAGE TAG) counts as well as a BMP one.
    const qsizetype size = candidate.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = candidate.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && candidate.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(candidate.at(i), candidate.at(i + 1));
            ++i;
        }
        const auto category = u_charType(UChar32(c));
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR)
            return false;
    }
    return text::graphemeCount(candidate) <= maximumLength;
}

} // namespace korvanel
