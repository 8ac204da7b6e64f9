#pragma once
// The frequency label of a word ("Jiten: №1234"), derived from a rank.

#include <QString>

#include <optional>

namespace korvanel {

struct FrequencyInfo {
    bool isCommon = false;
    std::optional<QString> value;

    // The label for a rank in 1…100000; absent for any other rank or none.
    static std::optional<FrequencyInfo> fromJitenRank(std::optional<qint64> rank);

    // The first run of decimal digits in `value`, when it is written with the
    // ASCII digits and fits a 64-bit integer.
    std::optional<qint64> numericRank() const;

    // Texts compare under canonical equivalence.
    friend bool operator==(const FrequencyInfo&, const FrequencyInfo&);
};

} // namespace korvanel
