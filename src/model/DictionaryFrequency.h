#pragma once
// A frequency value in whatever JSON form the service sends it (text, number
// or flag), held as its display text.

#include "base/UnicodeText.h"
#include "model/JSONValue.h"

#include <QString>

namespace korvanel {

struct DictionaryFrequency {
    QString displayValue;

    // A string as sent; a whole number as its decimal text; any other number
    // as the shortest text that reads back as the same double; true as the
    // interface text for "Частое", false as the empty text. An object or an
    // array throws json::DecodeError ("Unsupported frequency value").
    static DictionaryFrequency fromJSON(const JSONValue& value);

    friend bool operator==(const DictionaryFrequency& a, const DictionaryFrequency& b)
    {
        return text::canonicallyEqual(a.displayValue, b.displayValue);
    }
};

} // namespace korvanel
