/*
 * Parses a signed decimal text digit by digit and returns nothing for malformed or out-of-range
 * input.
 */
#include "model/IntegerText.h"

#include <limits>

namespace korvanel {

std::optional<qint64> integerFromText(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range also holds -2^63.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests for overflow before multiplying. At -922337203685477580 the digit 8 still passes
        // and gives exactly -2^63, while 9 makes the bound -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // -2^63 has no positive counterpart, so "9223372036854775808" without a minus is refused here.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace korvanel
