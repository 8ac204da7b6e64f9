#pragma once
// Closed sets of values stored or shown as text: each case has one text raw
// value, the cases have a fixed order, and a text that is no raw value makes
// no value. An enumeration joins by specialising `RawValues` with its cases.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvanel {

// Specialise with `static constexpr std::array cases` of {case, raw value}
// pairs in declaration order.
template<typename E>
struct RawValues;

template<typename E>
concept RawValueEnum = std::is_enum_v<E> && requires
{
    RawValues<E>::cases;
};

// The case's raw value, which is also its identity where the cases are listed.
template<RawValueEnum E>
QString rawValue(E value)
{
    for (const auto& [item, raw] : RawValues<E>::cases) {
        if (item == value)
            return raw.toString();
    }
    return {};
}

// The case whose raw value equals `text` exactly; nothing for any other text.
template<RawValueEnum E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto& [item, raw] : RawValues<E>::cases) {
        if (raw == text)
            return item;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template<RawValueEnum E>
QList<E> allCases()
{
    QList<E> result;
    result.reserve(qsizetype(RawValues<E>::cases.size()));
    for (const auto& entry : RawValues<E>::cases)
        result.append(entry.first);
    return result;
}

// Lets these enumerations key a QHash or QSet.
template<RawValueEnum E>
constexpr size_t qHash(E value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<std::underlying_type_t<E>>(value), seed);
}

} // namespace korvanel
