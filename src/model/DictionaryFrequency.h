#pragma once
// A frequency value in whatever JSON form the service sends it (text, number
// or flag), held as its display text.

#include "base/UnicodeText.h"

#include <QString>

namespace korvanel {

struct DictionaryFrequency {
    QString displayValue;

    friend bool operator==(const DictionaryFrequency& a, const DictionaryFrequency& b)
    {
        return text::canonicallyEqual(a.displayValue, b.displayValue);
    }
};

} // namespace korvanel
