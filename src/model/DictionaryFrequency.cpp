/*
 * Turns a loosely typed JSON frequency into display text: strings stay as they are, numbers are
 * formatted, true becomes a localized label and false an empty text. Objects, arrays and null
 * throw DecodeError.
 */
#include "model/DictionaryFrequency.h"

#include "model/JSONCodec.h"
#include "model/KorvanelLocalization.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {
namespace {

QString numberText(const JSONValue& value)
{
    // Tried before the double, which can't hold every integer beyond 2^53.
    if (const std::optional<qint64> integer = value.exactInteger())
        return QString::number(*integer);
    // Dereferenced unchecked, so callers must pass a number. The upper bound below is exclusive
    // because 2^63 itself doesn't fit qint64.
    const double number = *value.number();
    // A whole number written with a fraction part or an exponent (5.0, 5e0)
    // is still an integer.
    if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        return QString::number(qint64(number));
    // Shortest digits that read back as the same double, so 0.1 gives "0.1".
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

DictionaryFrequency DictionaryFrequency::fromJSON(const JSONValue& value)
{
    switch (value.kind()) {
    case JSONValue::Kind::string: return {*value.string()};
    case JSONValue::Kind::number: return {numberText(value)};
    case JSONValue::Kind::boolean: return {*value.boolean() ? KorvanelLocalization::text(u"Частое"_s) : QString()};
    case JSONValue::Kind::object: throw json::DecodeError(u"expected a string, found an object: Unsupported frequency value"_s);
    case JSONValue::Kind::array: throw json::DecodeError(u"expected a string, found an array: Unsupported frequency value"_s);
    case JSONValue::Kind::null: break;
    }
    throw json::DecodeError(u"expected a string, found null: Unsupported frequency value"_s);
}

} // namespace korvanel
