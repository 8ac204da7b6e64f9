#include "model/FrequencyInfo.h"

#include "base/UnicodeText.h"
#include "model/IcuRegex.h"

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
