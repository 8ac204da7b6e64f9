#pragma once
// JSONValue: any JSON value, for the service's members whose JSON type is not
// fixed. Six cases; texts compare under canonical equivalence, numbers
// numerically, objects without regard to member order.
//
// A number read from a whole JSON number that fits a signed 64-bit integer
// keeps that exact integer beside its double, so it is written back exactly
// as it came in (9007199254740993 stays 9007199254740993). Equality still
// compares the doubles (1 equals 1.0).
//
// Coding: json::decode<JSONValue>(bytes) and json::encode(value) in
// model/JSONCodec.h.

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace korvanel {

class JSONValue {
public:
    // The six cases (`bool` is a keyword, so its case is `boolean`).
    enum class Kind : quint8 { string, number, boolean, object, array, null };

    // Member order is not kept.
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;

    // The null value.
    JSONValue() = default;

    static JSONValue null() { return {}; }
    static JSONValue fromString(QString text);
    static JSONValue fromNumber(double number);
    // The number case holding an exact integer.
    static JSONValue fromInteger(qint64 integer);
    // The number case holding a whole JSON number outside the signed 64-bit
    // range, as its nearest double. It is never read as an integer, even
    // when that double is -2^63.
    static JSONValue fromWideInteger(double approximation);
    static JSONValue fromBool(bool flag);
    static JSONValue fromObject(Object members);
    static JSONValue fromArray(Array elements);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

    // The payload of the matching case; nullptr / absent for another case.
    const QString* string() const;
    std::optional<double> number() const;
    // The exact integer of a number that holds one (read from a whole JSON
    // number within the signed 64-bit range, or made by fromInteger).
    std::optional<qint64> exactInteger() const;
    // Whether this is a number made by fromWideInteger.
    bool isWideInteger() const;
    std::optional<bool> boolean() const;
    const Object* object() const;
    const Array* array() const;

    // The member `name` of an object; nullptr when this is no object or
    // has no such member.
    const JSONValue* member(const QString& name) const;

    // The text that stands for the value on screen and in comparisons;
    // absent when the value holds nothing to show. Nested values are
    // flattened with ", " and ": " and no brackets; object members go by
    // code-point order of their names.
    std::optional<QString> displayString() const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    friend bool operator!=(const JSONValue& a, const JSONValue& b) { return !(a == b); }

private:
    struct Number {
        double value = 0;
        bool exact = false;
        bool wide = false;
        qint64 integer = 0;
    };
    struct Null {};

    std::variant<Null, QString, Number, bool, Object, Array> m_data;
};

} // namespace korvanel
