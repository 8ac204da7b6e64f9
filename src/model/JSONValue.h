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
//
// An object keeps its members in one block, sorted by name (members());
// the QMap that object() hands out is made from them on its first call and
// kept with them. Texts and arrays have a shared block each too. Copies
// share these blocks (copying a value is cheap), and a value is 16 bytes.
//
// A record's loosely typed member read from a document may be kept as the
// parser's form of its JSON (a string, array or object) and decoded on its
// first read; its kind is known without decoding. Copies share that form and
// its one decoded value, which is made once even when several threads read
// it at the same moment. Nothing a caller reads tells the two apart.

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <span>

namespace korvanel {

namespace json::detail {
struct DeferredChunk;
class DeferredValues;
} // namespace json::detail

class JSONValue {
public:
    // The six cases (`bool` is a keyword, so its case is `boolean`).
    enum class Kind : quint8 { string, number, boolean, object, array, null };

    // Member order is not kept.
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;
    // One member of an object.
    struct Member;

    // The null value.
    JSONValue() = default;
    JSONValue(const JSONValue& other) noexcept;
    JSONValue(JSONValue&& other) noexcept
        : m_payload(other.m_payload)
        , m_index(other.m_index)
        , m_tag(other.m_tag)
        , m_numberFlags(other.m_numberFlags)
    {
        other.m_tag = Tag::null; // nothing left to release
    }
    JSONValue& operator=(const JSONValue& other) noexcept;
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue()
    {
        if (m_tag >= Tag::string)
            drop();
    }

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
    // An object of the `count` members at `first`, which are sorted by name
    // (QString's order) with no name twice; they are moved from.
    static JSONValue fromSortedMembers(Member* first, qsizetype count);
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
    // The members of an object sorted by name (the order of object()),
    // without making its map; none for another case.
    std::span<const Member> members() const;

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
    // 16 bytes: a payload word, a deferred value's place, the case and the
    // number's flags. Texts, arrays and objects live in shared blocks.
    // The cases from `string` on hold a block.
    enum class Tag : quint8 { null, number, boolean, string, object, array, deferred };
    enum NumberFlag : quint8 { exactFlag = 1, wideFlag = 2 };
    struct StringBox;
    struct ArrayBox;
    struct ObjectData;
    union Payload {
        double real;
        qint64 integer; // a number with exactFlag
        bool flag;
        StringBox* string;
        ArrayBox* array;
        ObjectData* object;
        json::detail::DeferredChunk* chunk; // with m_index: a value kept in a chunk of parsed JSON
    };
    friend class json::detail::DeferredValues;

    void retain() const;
    void drop() noexcept;
    // This value, or the decoded value of a deferred one.
    const JSONValue& resolved() const;

    Payload m_payload{.integer = 0};
    quint32 m_index = 0;
    Tag m_tag = Tag::null;
    quint8 m_numberFlags = 0;
};
static_assert(sizeof(JSONValue) == 16);

struct JSONValue::Member {
    QString name;
    JSONValue value;
};

} // namespace korvanel
