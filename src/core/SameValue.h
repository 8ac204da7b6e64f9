#pragma once
// Whether a published value really changes: the model's setters compare the
// new value with the held one and signal only when they differ. Types with
// their own == use it; optionals, lists and maps compare element by element;
// a service record without == compares the members of its field table.

#include "model/AccountRecords.h"
#include "model/JSONCodec.h"

#include <QList>
#include <QMap>

#include <concepts>
#include <optional>
#include <tuple>

namespace korvanel {

template<class T>
bool sameValue(const T& a, const T& b);

namespace detail {

template<class T>
concept HasEquality = requires(const T& a, const T& b)
{
    {
        a == b
        } -> std::convertible_to<bool>;
};

template<class T>
struct IsOptional : std::false_type {
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

template<class Record, class Field>
bool sameField(const Record& a, const Record& b, const Field& field)
{
    if constexpr (json::detail::IsMemberField<Field>::value) {
        return sameValue(a.*(field.member), b.*(field.member));
    } else {
        static_assert(!json::detail::IsAssembledField<Field>::value,
                      "a record with an assembled field needs its own comparison (see sameRecord below)");
        return true; // a computed member follows from the others
    }
}

// The members of a record's field table. A record whose table holds an
// assembled field keeps a member that the table does not name, so it gets
// an overload of its own.
template<class Record>
bool sameRecord(const Record& a, const Record& b)
{
    return std::apply([&](const auto&... field) { return (sameField(a, b, field) && ...); }, Record::jsonFields);
}

inline bool sameRecord(const StatsTodayResponse& a, const StatsTodayResponse& b)
{
    return a.cards == b.cards && a.timeMs == b.timeMs && a.minutes == b.minutes && a.secPerCard == b.secPerCard
        && a.phrase == b.phrase && a.retention == b.retention;
}

} // namespace detail

template<class T>
bool sameValue(const T& a, const T& b)
{
    if constexpr (detail::HasEquality<T>) {
        return a == b;
    } else if constexpr (detail::IsOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a || sameValue(*a, *b));
    } else if constexpr (json::detail::IsList<T>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i]))
                return false;
        }
        return true;
    } else if constexpr (json::detail::IsMap<T>::value) {
        if (a.size() != b.size())
            return false;
        for (auto ia = a.constBegin(), ib = b.constBegin(); ia != a.constEnd(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value()))
                return false;
        }
        return true;
    } else if constexpr (json::FieldRecord<T>) {
        return detail::sameRecord(a, b);
    } else {
        static_assert(sizeof(T) == 0, "no way to compare this type");
    }
}

} // namespace korvanel
