#pragma once
// The one JSON codec of the service records. Every record is read and
// written here, so its rules hold everywhere:
//   - strict JSON types, never coerced (a string of digits is no integer,
//     0 or 1 is no flag);
//   - a required member that is missing or null fails, an optional one that
//     is missing or null is absent; decoding puts in no defaults;
//   - members a record does not name are ignored;
//   - one failure anywhere fails the whole document (no partial result);
//   - an absent optional is never written, except by a `nullable` field,
//     which writes JSON null for it.
//
// Declaring a record: a plain struct whose `jsonFields` table lists its
// members once. A bare T is a required field, std::optional<T> an optional one:
//
//     struct Deck {
//         QString id;
//         std::optional<QString> name;
//         std::optional<qint64> cardCount;
//         static constexpr auto jsonFields = std::tuple{
//             json::required("id", &Deck::id),
//             json::optional("name", &Deck::name),
//             json::optional("cardCount", &Deck::cardCount),
//         };
//     };
//     Deck deck = json::decode<Deck>(bytes);   // throws json::DecodeError
//     QByteArray body = json::encode(deck);     // compact JSON
//
// Field kinds: required, optional, nullable (optional, written as null when
// absent), computed (encode only: a const member function's result written
// under a key, left out when it returns an absent optional) and assembled
// (decode only: a function that fills fields from the whole object after the
// keyed fields are read).
//
// Value types: QString, qint64, double, bool, QList<T>, QMap<QString, T>,
// std::optional<T> (null is absent, also as a list element), JSONValue,
// records with a field table, and types with their own
// `static T fromJSON(const JSONValue&)` / `JSONValue toJSON() const`.
// An integer is a JSON number whose value is whole and within the signed
// 64-bit range (5, 5.0 and 5e0 are 5; 1.5 and 2^63 fail); a double takes any
// JSON number.
//
// Parsing is done by simdjson (its tape is walked directly here). A document
// simdjson refuses for a number is read again by a strict RFC 8259 reader of
// our own, which takes whole numbers too long for 64 bits (as doubles that
// never read as integers) and refuses everything else simdjson refuses.

#include "model/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace korvanel::json {

// A document or value that does not fit the record it is read as. The
// service client reports every such failure as an invalid response.
class DecodeError : public std::exception {
public:
    explicit DecodeError(QString reason);

    // What is wrong, for example "expected an integer, found a string".
    const QString& reason() const { return m_reason; }
    // Where, for example "items[3].cardId"; empty for the whole document.
    const QString& path() const { return m_path; }
    // "path: reason", or the reason alone.
    QString message() const;
    const char* what() const noexcept override { return m_what.constData(); }

    void prependMember(const QString& name);
    void prependIndex(qsizetype index);

private:
    void refresh();

    QString m_reason;
    QString m_path;
    QByteArray m_what;
};

// ---- Field table ---------------------------------------------------------

enum class FieldKind { required, optional, nullable };

template<class Record, class Member, FieldKind Kind>
struct MemberField {
    std::string_view key;
    Member Record::*member;
    static constexpr FieldKind kind = Kind;
};

template<class Record, class Value>
struct ComputedField {
    std::string_view key;
    Value (Record::*get)() const;
};

template<class Record>
struct AssembledField {
    void (*assemble)(Record& record, const JSONValue::Object& whole);
};

namespace detail {

template<class T>
struct IsOptional : std::false_type {
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
};
template<class T>
inline constexpr bool isOptional = IsOptional<T>::value;

template<class T>
struct IsList : std::false_type {
};
template<class T>
struct IsList<QList<T>> : std::true_type {
};

template<class T>
struct IsMap : std::false_type {
};
template<class K, class T>
struct IsMap<QMap<K, T>> : std::true_type {
};

template<class T>
inline constexpr bool dependentFalse = false;

constexpr std::string_view checkedKey(std::string_view key)
{
    // Field keys must be ASCII: lookups compare them unit by unit with the
    // document's member names. In a constexpr table this fails the build.
    for (char c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            throw std::logic_error("JSON field keys must be ASCII");
    }
    return key;
}

} // namespace detail

template<class Record, class Member>
constexpr MemberField<Record, Member, FieldKind::required> required(std::string_view key, Member Record::*member)
{
    static_assert(!detail::isOptional<Member>, "a required field is a bare value, not std::optional");
    return {detail::checkedKey(key), member};
}

template<class Record, class Member>
constexpr MemberField<Record, std::optional<Member>, FieldKind::optional> optional(std::string_view key,
                                                                                   std::optional<Member> Record::*member)
{
    return {detail::checkedKey(key), member};
}

// Optional, but always written: JSON null when absent.
template<class Record, class Member>
constexpr MemberField<Record, std::optional<Member>, FieldKind::nullable> nullable(std::string_view key,
                                                                                   std::optional<Member> Record::*member)
{
    return {detail::checkedKey(key), member};
}

// Encode only: `get`'s result written under `key` (left out when it is an
// absent std::optional). Ignored when decoding.
template<class Record, class Value>
constexpr ComputedField<Record, Value> computed(std::string_view key, Value (Record::*get)() const)
{
    return {detail::checkedKey(key), get};
}

// Decode only: `assemble` runs after the keyed fields with the whole object.
template<class Record>
constexpr AssembledField<Record> assembled(void (*assemble)(Record&, const JSONValue::Object&))
{
    return {assemble};
}

template<class T>
concept FieldRecord = requires
{
    T::jsonFields;
};
template<class T>
concept CustomDecoded = requires(const JSONValue& v)
{
    {
        T::fromJSON(v)
        } -> std::same_as<T>;
};
template<class T>
concept CustomEncoded = requires(const T& t)
{
    {
        t.toJSON()
        } -> std::same_as<JSONValue>;
};

// ---- Nodes: a value inside a parsed document, or inside a JSONValue -------

namespace detail {

// bigUnsigned: a whole number in [2^63, 2^64) on simdjson's tape; wideInteger:
// any whole number outside the signed 64-bit range held as a double. Neither
// is ever an integer.
enum class NodeKind : quint8 { null, boolean, integer, bigUnsigned, wideInteger, real, string, array, object };

const char* kindName(NodeKind kind);

// A text of a parsed document, whose UTF-8 the parser has checked: the same
// QString as QString::fromUtf8 gives, made without checking again and with
// exactly the room it needs.
QString textFromCheckedUtf8(std::string_view utf8);

// A hash of a short text for StringShare (a few multiplications; equal
// texts are compared in full anyway).
inline quint32 shortTextHash(std::string_view text)
{
    constexpr quint64 k = 0x9E3779B97F4A7C15;
    quint64 h = text.size() * k;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, sizeof word);
        h = (h ^ word) * k;
        h ^= h >> 29;
    }
    if (i < text.size()) {
        quint64 word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i);
        h = (h ^ word) * k;
    }
    h ^= h >> 32;
    return quint32(h);
}

// The texts of one document that repeat (member names, states, dates,
// levels, kinds) read once and shared: a fixed table of recent short texts
// by hash, so a repeated text costs a lookup and a reference instead of an
// allocation, and a text seen once costs a lookup more.
class StringShare {
public:
    // No sharing for a small document.
    explicit StringShare(size_t documentBytes);

    QString text(std::string_view utf8)
    {
        if (!m_slots || utf8.size() > maxLength)
            return textFromCheckedUtf8(utf8);
        const quint32 hash = shortTextHash(utf8);
        Slot& slot = m_slots[(hash ^ (hash >> 16)) & (slotCount - 1)];
        // The key's bytes are kept in the slot, so comparing them touches no
        // other memory. A text is kept from its second sight on: one seen
        // once only (an identifier) leaves a kept text in place.
        if (hash == slot.hash && utf8.size() == slot.size && std::memcmp(slot.bytes, utf8.data(), utf8.size()) == 0) {
            if (!slot.kept) {
                slot.text = textFromCheckedUtf8(utf8);
                slot.kept = true;
            }
            return slot.text;
        }
        if (!slot.kept) {
            slot.hash = hash;
            slot.size = quint8(utf8.size());
            std::memcpy(slot.bytes, utf8.data(), utf8.size());
        }
        return textFromCheckedUtf8(utf8);
    }

private:
    static constexpr size_t maxLength = 34;
    static constexpr size_t slotCount = 2048;
    // One cache line each.
    struct Slot {
        QString text;
        quint32 hash = 0;
        quint8 size = 0xFF;
        bool kept = false;
        char bytes[maxLength];
    };
    std::unique_ptr<Slot[]> m_slots;
};

class DeferredValues;

// What every node of one parsed document shares.
struct TapeDocument {
    const quint64* tape;
    const quint8* strings;
    StringShare* share;
    // Where records keep their JSONValue members undecoded; none: decoded
    // at once.
    DeferredValues* deferred = nullptr;
};

// A value on simdjson's tape: one 64-bit word per value with its type
// character in the top byte; a number is followed by a word with its bits;
// a string word points into the string buffer (32-bit length, UTF-8 bytes);
// an array or object word holds the index after its end in its low 32 bits
// and a saturated element count in bits 32–55.
class TapeNode {
public:
    TapeNode(const TapeDocument* document, size_t index) : m_document(document), m_tape(document->tape), m_index(index) {}

    NodeKind kind() const
    {
        switch (char(m_tape[m_index] >> 56)) {
        case 't':
        case 'f': return NodeKind::boolean;
        case 'l': return NodeKind::integer;
        case 'u': return NodeKind::bigUnsigned;
        case 'd': return NodeKind::real;
        case '"': return NodeKind::string;
        case '[': return NodeKind::array;
        case '{': return NodeKind::object;
        default: return NodeKind::null;
        }
    }
    bool boolean() const { return char(m_tape[m_index] >> 56) == 't'; }
    qint64 integer() const { return bitsAs<qint64>(); }
    quint64 bigUnsigned() const { return bitsAs<quint64>(); }
    double real() const { return bitsAs<double>(); }
    std::string_view utf8() const
    {
        const quint8* at = m_document->strings + (m_tape[m_index] & payloadMask);
        quint32 length;
        std::memcpy(&length, at, sizeof length);
        return {reinterpret_cast<const char*>(at + sizeof length), length};
    }
    QString string() const { return m_document->share->text(utf8()); }
    qsizetype countHint() const
    {
        const quint64 count = (m_tape[m_index] >> 32) & 0xFFFFFF;
        return count == 0xFFFFFF ? 0 : qsizetype(count);
    }

    template<class F>
    void forEachElement(F&& f) const
    {
        const size_t end = size_t(quint32(m_tape[m_index])) - 1;
        for (size_t i = m_index + 1; i < end;) {
            const TapeNode element(m_document, i);
            f(element);
            i = element.after();
        }
    }
    template<class F>
    void forEachMember(F&& f) const
    {
        const size_t end = size_t(quint32(m_tape[m_index])) - 1;
        for (size_t i = m_index + 1; i < end;) {
            const TapeNode name(m_document, i);
            const TapeNode value(m_document, i + 1);
            f(name.utf8(), value);
            i = value.after();
        }
    }

    JSONValue toValue() const;
    // For a record's JSONValue member: a string, array or object kept
    // undecoded when the document allows it.
    JSONValue toMemberValue() const;

private:
    static constexpr quint64 payloadMask = 0x00FFFFFFFFFFFFFF;

    template<class T>
    T bitsAs() const
    {
        T value;
        std::memcpy(&value, &m_tape[m_index + 1], sizeof value);
        return value;
    }
    size_t after() const
    {
        switch (char(m_tape[m_index] >> 56)) {
        case '[':
        case '{': return size_t(quint32(m_tape[m_index]));
        case 'l':
        case 'u':
        case 'd': return m_index + 2;
        default: return m_index + 1;
        }
    }

    const TapeDocument* m_document;
    const quint64* m_tape;
    size_t m_index;
};

// A value inside a JSONValue (for records re-read from JSONValue members).
class ValueNode {
public:
    explicit ValueNode(const JSONValue& value) : m_value(&value) {}

    NodeKind kind() const
    {
        switch (m_value->kind()) {
        case JSONValue::Kind::string: return NodeKind::string;
        case JSONValue::Kind::number:
            if (m_value->exactInteger())
                return NodeKind::integer;
            return m_value->isWideInteger() ? NodeKind::wideInteger : NodeKind::real;
        case JSONValue::Kind::boolean: return NodeKind::boolean;
        case JSONValue::Kind::object: return NodeKind::object;
        case JSONValue::Kind::array: return NodeKind::array;
        case JSONValue::Kind::null: break;
        }
        return NodeKind::null;
    }
    bool boolean() const { return *m_value->boolean(); }
    qint64 integer() const { return *m_value->exactInteger(); }
    quint64 bigUnsigned() const { return 0; } // never: JSONValue holds such numbers as doubles
    double real() const { return *m_value->number(); }
    QString string() const { return *m_value->string(); }
    qsizetype countHint() const { return m_value->array() ? m_value->array()->size() : 0; }

    template<class F>
    void forEachElement(F&& f) const
    {
        for (const JSONValue& element : *m_value->array())
            f(ValueNode(element));
    }
    template<class F>
    void forEachMember(F&& f) const
    {
        for (const JSONValue::Member& member : m_value->members())
            f(QStringView(member.name), ValueNode(member.value));
    }

    JSONValue toValue() const { return *m_value; }
    JSONValue toMemberValue() const { return *m_value; }

private:
    const JSONValue* m_value;
};

// Member names against ASCII field keys, in one order for both kinds of
// name: shorter first, then unit by unit (most lookups end at the length).
inline int compareKey(std::string_view name, std::string_view key)
{
    if (name.size() != key.size())
        return name.size() < key.size() ? -1 : 1;
    for (size_t i = 0; i < key.size(); ++i) { // keys are short: no call to memcmp
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(key[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}
inline int compareKey(QStringView name, std::string_view key)
{
    if (size_t(name.size()) != key.size())
        return size_t(name.size()) < key.size() ? -1 : 1;
    for (size_t i = 0; i < key.size(); ++i) {
        const int a = name[qsizetype(i)].unicode();
        const int b = static_cast<unsigned char>(key[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}
inline QString keyText(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
inline QString keyText(QStringView name)
{
    return name.toString();
}

[[noreturn]] void failType(const char* expected, NodeKind found);
[[noreturn]] void failNullRequired();
[[noreturn]] void failMissing(std::string_view key);
[[noreturn]] void failOutOfRange();

template<class T, class Node>
void decodeInto(const Node& node, T& out);

template<class T>
struct IsMemberField : std::false_type {
};
template<class R, class M, FieldKind K>
struct IsMemberField<MemberField<R, M, K>> : std::true_type {
};
template<class T>
struct IsRequiredField : std::false_type {
};
template<class R, class M>
struct IsRequiredField<MemberField<R, M, FieldKind::required>> : std::true_type {
};
template<class T>
struct IsAssembledField : std::false_type {
};
template<class R>
struct IsAssembledField<AssembledField<R>> : std::true_type {
};

template<class T>
using FieldsOf = std::remove_cvref_t<decltype(T::jsonFields)>;

// The keyed fields of record T, with one decoding function each, made once
// per record and kind of node: in the table's order, where a document's
// members usually come one after the other, and sorted by key for the rest.
template<class T, class Node>
class RecordTable {
public:
    static constexpr size_t size = std::tuple_size_v<FieldsOf<T>>;
    using Handler = void (*)(T&, const Node&);
    struct Entry {
        std::string_view key;
        size_t index;    // in the field table
        size_t position; // among the keyed fields, in table order
        bool required;
        Handler handler;
    };

    static const RecordTable& shared()
    {
        static const RecordTable table;
        return table;
    }

    // The field of `name`. `next` is the position tried first, and is set
    // to the position after the field found.
    template<class Name>
    const Entry* find(const Name& name, size_t& next) const
    {
        if (next < m_count && compareKey(name, m_ordered[next].key) == 0)
            return &m_ordered[next++];
        size_t low = 0;
        size_t high = m_count;
        while (low < high) {
            const size_t mid = (low + high) / 2;
            const Entry& entry = m_ordered[m_sorted[mid]];
            const int c = compareKey(name, entry.key);
            if (c == 0) {
                next = entry.position + 1;
                return &entry;
            }
            if (c < 0)
                high = mid;
            else
                low = mid + 1;
        }
        return nullptr;
    }

    const Entry* begin() const { return m_ordered.data(); }
    const Entry* end() const { return m_ordered.data() + m_count; }

private:
    RecordTable()
    {
        const std::array<Entry, size> all = make(std::make_index_sequence<size>{});
        for (const Entry& entry : all) {
            if (!entry.handler)
                continue;
            m_ordered[m_count] = entry;
            m_ordered[m_count].position = m_count;
            // Insertion by key: tables are small and built once.
            size_t at = m_count++;
            while (at > 0 && compareKey(entry.key, m_ordered[m_sorted[at - 1]].key) < 0) {
                m_sorted[at] = m_sorted[at - 1];
                --at;
            }
            m_sorted[at] = m_count - 1;
        }
    }

    template<size_t... I>
    static std::array<Entry, size> make(std::index_sequence<I...>)
    {
        return {entry<I>()...};
    }

    template<size_t I>
    static Entry entry()
    {
        using Field = std::tuple_element_t<I, FieldsOf<T>>;
        if constexpr (IsMemberField<Field>::value)
            return {std::get<I>(T::jsonFields).key, I, 0, Field::kind == FieldKind::required, &handle<I>};
        else
            return {{}, I, 0, false, nullptr};
    }

    template<size_t I>
    static void handle(T& record, const Node& value)
    {
        const auto& field = std::get<I>(T::jsonFields);
        using Field = std::remove_cvref_t<decltype(field)>;
        auto& slot = record.*(field.member);
        if constexpr (Field::kind == FieldKind::required) {
            if (value.kind() == NodeKind::null)
                failNullRequired();
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(slot)>, JSONValue>)
                slot = value.toMemberValue();
            else
                decodeInto(value, slot);
        } else {
            if (value.kind() == NodeKind::null) {
                slot.reset();
            } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*slot)>, JSONValue>) {
                slot.emplace(value.toMemberValue());
            } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*slot)>, QString>) {
                if (value.kind() != NodeKind::string)
                    failType("a string", value.kind());
                slot.emplace(value.string()); // made in place
            } else {
                slot.emplace();
                decodeInto(value, *slot);
            }
        }
    }

    std::array<Entry, size> m_ordered{};
    std::array<size_t, size> m_sorted{};
    size_t m_count = 0;
};

template<class T>
constexpr bool hasAssembledFields()
{
    return []<size_t... I>(std::index_sequence<I...>)
    {
        return (IsAssembledField<std::tuple_element_t<I, FieldsOf<T>>>::value || ...);
    }
    (std::make_index_sequence<std::tuple_size_v<FieldsOf<T>>>{});
}

template<class T>
constexpr bool hasRequiredFields()
{
    return []<size_t... I>(std::index_sequence<I...>)
    {
        return (IsRequiredField<std::tuple_element_t<I, FieldsOf<T>>>::value || ...);
    }
    (std::make_index_sequence<std::tuple_size_v<FieldsOf<T>>>{});
}

// Reads the object `node` into `record`, whose fields start out default.
template<class T, class Node>
void decodeRecord(const Node& node, T& record)
{
    if (node.kind() != NodeKind::object)
        failType("an object", node.kind());
    using Table = RecordTable<T, Node>;
    const Table& table = Table::shared();
    std::bitset<Table::size> seen;
    size_t next = 0;
    node.forEachMember([&](const auto& name, const Node& value) {
        const typename Table::Entry* entry = table.find(name, next);
        if (!entry)
            return; // a member the record does not name
        try {
            entry->handler(record, value);
        } catch (DecodeError& error) {
            error.prependMember(keyText(name));
            throw;
        }
        if constexpr (hasRequiredFields<T>())
            seen.set(entry->index);
    });
    if constexpr (hasRequiredFields<T>()) {
        for (const typename Table::Entry& entry : table) {
            if (entry.required && !seen.test(entry.index))
                failMissing(entry.key);
        }
    }
    if constexpr (hasAssembledFields<T>()) {
        const JSONValue whole = node.toValue();
        std::apply(
            [&](const auto&... field) {
                auto run = [&](const auto& f) {
                    if constexpr (IsAssembledField<std::remove_cvref_t<decltype(f)>>::value)
                        f.assemble(record, *whole.object());
                };
                (run(field), ...);
            },
            T::jsonFields);
    }
}

constexpr double int64Low = -9223372036854775808.0; // -2^63
constexpr double int64High = 9223372036854775808.0; // 2^63

// Reads `node` into `out`, which holds a default value of T.
template<class T, class Node>
void decodeInto(const Node& node, T& out)
{
    if constexpr (std::is_same_v<T, JSONValue>) {
        out = node.toValue();
    } else if constexpr (isOptional<T>) {
        if (node.kind() == NodeKind::null) {
            out.reset();
        } else {
            out.emplace();
            decodeInto(node, *out);
        }
    } else if constexpr (std::is_same_v<T, QString>) {
        if (node.kind() != NodeKind::string)
            failType("a string", node.kind());
        out = node.string();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (node.kind() != NodeKind::boolean)
            failType("true or false", node.kind());
        out = node.boolean();
    } else if constexpr (std::is_same_v<T, qint64>) {
        switch (node.kind()) {
        case NodeKind::integer: out = node.integer(); return;
        case NodeKind::bigUnsigned:
        case NodeKind::wideInteger: failOutOfRange();
        case NodeKind::real: {
            const double d = node.real();
            if (!(std::trunc(d) == d && d >= int64Low && d < int64High))
                failOutOfRange();
            out = qint64(d);
            return;
        }
        default: failType("an integer", node.kind());
        }
    } else if constexpr (std::is_same_v<T, double>) {
        switch (node.kind()) {
        case NodeKind::integer: out = double(node.integer()); return;
        case NodeKind::bigUnsigned: out = double(node.bigUnsigned()); return;
        case NodeKind::wideInteger:
        case NodeKind::real: out = node.real(); return;
        default: failType("a number", node.kind());
        }
    } else if constexpr (IsList<T>::value) {
        if (node.kind() != NodeKind::array)
            failType("an array", node.kind());
        out.reserve(node.countHint());
        qsizetype index = 0;
        node.forEachElement([&](const Node& element) {
            try {
                out.emplace_back();
                decodeInto(element, out.back());
            } catch (DecodeError& error) {
                error.prependIndex(index);
                throw;
            }
            ++index;
        });
    } else if constexpr (IsMap<T>::value) {
        static_assert(std::is_same_v<typename T::key_type, QString>, "maps are keyed by QString");
        if (node.kind() != NodeKind::object)
            failType("an object", node.kind());
        node.forEachMember([&](const auto& name, const Node& value) {
            QString key = keyText(name);
            try {
                typename T::mapped_type element{};
                decodeInto(value, element);
                out.insert(key, std::move(element));
            } catch (DecodeError& error) {
                error.prependMember(key);
                throw;
            }
        });
    } else if constexpr (CustomDecoded<T>) {
        out = T::fromJSON(node.toValue());
    } else if constexpr (FieldRecord<T>) {
        decodeRecord(node, out);
    } else {
        static_assert(dependentFalse<T>, "type not supported by the JSON codec (integers are qint64)");
    }
}

template<class T, class Node>
T decodeAs(const Node& node)
{
    T out{};
    decodeInto(node, out);
    return out;
}

// A parsed document: simdjson's tape, or, for a document simdjson refuses
// only for a whole number too long for 64 bits, the value read by the strict
// reader.
class Document {
public:
    explicit Document(const QByteArray& json); // throws DecodeError
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const JSONValue* fallback() const;
    TapeNode root() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Writing.
void writeNull(QByteArray& out);
void writeBool(QByteArray& out, bool value);
void writeInteger(QByteArray& out, qint64 value);
void writeNumber(QByteArray& out, double value);
void writeString(QByteArray& out, const QString& value);
void writeKey(QByteArray& out, std::string_view asciiKey);
void writeValue(QByteArray& out, const JSONValue& value);

template<class T>
void encodeInto(QByteArray& out, const T& value);

template<class Record, class Field>
void encodeField(QByteArray& out, const Record& record, const Field& field, bool& first)
{
    auto member = [&](std::string_view key) {
        if (!first)
            out += ',';
        first = false;
        writeKey(out, key);
    };
    if constexpr (IsMemberField<Field>::value) {
        const auto& slot = record.*(field.member);
        if constexpr (Field::kind == FieldKind::required) {
            member(field.key);
            encodeInto(out, slot);
        } else if constexpr (Field::kind == FieldKind::optional) {
            if (slot) {
                member(field.key);
                encodeInto(out, *slot);
            }
        } else {
            member(field.key);
            if (slot)
                encodeInto(out, *slot);
            else
                writeNull(out);
        }
    } else if constexpr (IsAssembledField<Field>::value) {
        // decode only
    } else {
        const auto value = (record.*(field.get))();
        if constexpr (isOptional<std::remove_cvref_t<decltype(value)>>) {
            if (value) {
                member(field.key);
                encodeInto(out, *value);
            }
        } else {
            member(field.key);
            encodeInto(out, value);
        }
    }
}

template<class T>
void encodeInto(QByteArray& out, const T& value)
{
    if constexpr (std::is_same_v<T, JSONValue>) {
        writeValue(out, value);
    } else if constexpr (isOptional<T>) {
        if (value)
            encodeInto(out, *value);
        else
            writeNull(out);
    } else if constexpr (std::is_same_v<T, QString>) {
        writeString(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writeBool(out, value);
    } else if constexpr (std::is_same_v<T, qint64>) {
        writeInteger(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        writeNumber(out, value);
    } else if constexpr (IsList<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            encodeInto(out, element);
        }
        out += ']';
    } else if constexpr (IsMap<T>::value) {
        static_assert(std::is_same_v<typename T::key_type, QString>, "maps are keyed by QString");
        out += '{';
        bool first = true;
        for (auto it = value.constBegin(); it != value.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            encodeInto(out, it.value());
        }
        out += '}';
    } else if constexpr (CustomEncoded<T>) {
        writeValue(out, value.toJSON());
    } else if constexpr (FieldRecord<T>) {
        out += '{';
        bool first = true;
        std::apply([&](const auto&... field) { (encodeField(out, value, field, first), ...); }, T::jsonFields);
        out += '}';
    } else {
        static_assert(dependentFalse<T>, "type not supported by the JSON codec (integers are qint64)");
    }
}

} // namespace detail

// ---- Entry points --------------------------------------------------------

// The whole document `json` read as a T (a record, a list, JSONValue, ...).
// A document that is a bare scalar or null is read too.
template<class T>
T decode(const QByteArray& json)
{
    const detail::Document document(json);
    if (const JSONValue* value = document.fallback())
        return detail::decodeAs<T>(detail::ValueNode(*value));
    return detail::decodeAs<T>(document.root());
}

// `value` read as a T under the same rules (for members held as JSONValue).
template<class T>
T decode(const JSONValue& value)
{
    return detail::decodeAs<T>(detail::ValueNode(value));
}

// `value` as compact JSON (UTF-8, no blanks, member order unspecified).
template<class T>
QByteArray encode(const T& value)
{
    QByteArray out;
    detail::encodeInto(out, value);
    return out;
}

// `value` as the JSONValue its encoding reads back as.
template<class T>
JSONValue toJSONValue(const T& value)
{
    if constexpr (std::is_same_v<T, JSONValue>)
        return value;
    else
        return decode<JSONValue>(encode(value));
}

} // namespace korvanel::json
