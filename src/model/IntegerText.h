#pragma once
// Reading a whole number from a display text: an optional "+" or "-" and one
// or more ASCII digits, nothing else, within the signed 64-bit range. No
// blanks, no other digits: " 2", "2.5", "２" and "true" are no integers.

#include <QStringView>

#include <optional>

namespace korvanel {

std::optional<qint64> integerFromText(QStringView text);

} // namespace korvanel
