#include "model/FrequencyInfo.h"

#include "base/UnicodeText.h"
#include "model/IcuRegex.h"

#include <unicode/uchar.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

std::optional<FrequencyInfo> FrequencyInfo::fromJitenRank(std::optional<qint64> rank)
{
    if (!rank || *rank < 1 || *rank > 100000)
        return std::nullopt;
    return FrequencyInfo{false, u"Jiten: №"_s + QString::number(*rank)};
}

std::optional<qint64> FrequencyInfo::numericRank() const
{
    if (!value)
        return std::nullopt;
    // A label whose only decimal digits are ASCII ones (the usual case,
    // "Jiten: №1200") has its first run found by hand; the rule below gives
    // the same.
    const QStringView label(*value);
    const auto noOtherDigit = [](QChar c) {
        const char16_t unit = c.unicode();
        return unit < 0x80 || (!QChar::isSurrogate(unit) && u_charType(UChar32(unit)) != U_DECIMAL_DIGIT_NUMBER);
    };
    if (std::all_of(label.begin(), label.end(), noOtherDigit)) {
        const auto first = std::find_if(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (first == label.end())
            return std::nullopt;
        const auto last = std::find_if(first, label.end(), [](QChar c) { return c < u'0' || c > u'9'; });
        QStringView asciiRun = label.sliced(first - label.begin(), last - first);
        while (asciiRun.size() > 1 && asciiRun.front() == u'0')
            asciiRun = asciiRun.sliced(1);
        if (asciiRun.size() > 19)
            return std::nullopt;
        bool ok = false;
        const qint64 rank = asciiRun.toLongLong(&ok);
        return ok ? std::optional<qint64>(rank) : std::nullopt;
    }
    // ICU's "\d" takes every Unicode decimal digit, so a label whose first
    // number is written in full-width digits has no rank, even when ASCII
    // digits follow.
    static const IcuRegex digits(u"\\d+");
    const std::optional<IcuRegex::Span> match = digits.firstMatch(*value);
    if (!match)
        return std::nullopt;
    QStringView run = QStringView(*value).sliced(match->start, match->end - match->start);
    // Leading zeros never make a number too large: "№000…012" is rank 12.
    while (run.size() > 1 && run.front() == u'0')
        run = run.sliced(1);
    if (run.size() > 19)
        return std::nullopt;
    for (const QChar c : run) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 rank = run.toLongLong(&ok);
    return ok ? std::optional<qint64>(rank) : std::nullopt;
}

bool operator==(const FrequencyInfo& a, const FrequencyInfo& b)
{
    if (a.isCommon != b.isCommon || a.value.has_value() != b.value.has_value())
        return false;
    return !a.value || text::canonicallyEqual(*a.value, *b.value);
}

} // namespace korvanel
