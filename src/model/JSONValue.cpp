/*
 * Implements a JSON value as a small tagged handle. Numbers and booleans sit in the payload
 * itself, strings, arrays and objects live in reference-counted heap blocks, and a deferred value
 * is an index into a shared chunk. Copies share the block through retain() and give it up through
 * drop(), so both must cover the same tags. The typed readers go through resolved(), which swaps a
 * deferred value for its decoded form in the chunk. Objects store their members as an array sorted
 * by name, which lookup and comparison rely on, and build a map from it on demand.
 */
#include "model/JSONValue.h"

#include "base/UnicodeText.h"
#include "model/JSONDeferred.h"

#include <QLocale>

#include <QAtomicInt>
#include <QAtomicPointer>

#include <algorithm>
#include <cmath>
#include <new>

namespace korvanel {

// Shared by the copies of one string value. The count starts at 1 for the value that creates the
// box, and the drop() that takes it to zero deletes it.
struct JSONValue::StringBox {
    QAtomicInt references{1};
    QString text;
};

struct JSONValue::ArrayBox {
    QAtomicInt references{1};
    Array elements;
};

// One allocation per object: this header, then `size` members.
struct JSONValue::ObjectData {
    QAtomicInt references{1};
    qsizetype size = 0;
    // Null until object() is first called, unless fromObject() supplied the map. Owned by this
    // header and deleted with it.
    QAtomicPointer<const Object> map; // made from the members on first use

    // The members begin right behind the header in the same block, so the address is computed, not
    // stored.
    Member* members() { return reinterpret_cast<Member*>(this + 1); }

    // Returns a block with a count of 1 whose member slots are still raw memory. The caller must
    // construct all `size` of them before the value can be released, because release() runs a
    // destructor on every slot.
    static ObjectData* make(qsizetype size)
    {
        // The array starts at this + 1, so a header size that is not a multiple of Member's
        // alignment would misplace the first member.
        static_assert(sizeof(ObjectData) % alignof(Member) == 0);
        void* block = ::operator new(sizeof(ObjectData) + size_t(size) * sizeof(Member));
        ObjectData* data = new (block) ObjectData;
        data->size = size;
        return data;
    }
    static void release(ObjectData* data)
    {
        // deref() returns true while other references remain; past this line the caller was the
        // last holder and nobody else can touch the block.
        if (data->references.deref())
            return;
        // The members were made by placement new in raw memory, so they are destroyed by hand, and
        // the block goes back through the plain operator delete that matches make().
        Member* members = data->members();
        for (qsizetype i = 0; i < data->size; ++i)
            members[i].~Member();
        delete data->map.loadRelaxed();
        data->~ObjectData();
        ::operator delete(data);
    }
};

JSONValue::JSONValue(const JSONValue& other) noexcept
    : m_payload(other.m_payload)
    , m_index(other.m_index)
    , m_tag(other.m_tag)
    , m_numberFlags(other.m_numberFlags)
{
    retain();
}

JSONValue& JSONValue::operator=(const JSONValue& other) noexcept
{
    if (this == &other)
        return *this;
    other.retain();
    drop();
    m_payload = other.m_payload;
    m_index = other.m_index;
    m_tag = other.m_tag;
    m_numberFlags = other.m_numberFlags;
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept
{
    if (this == &other)
        return *this;
    drop();
    m_payload = other.m_payload;
    m_index = other.m_index;
    m_tag = other.m_tag;
    m_numberFlags = other.m_numberFlags;
    // The reference moves over without touching the count. Turning the source into null keeps a
    // later drop() on it from giving up the same reference again.
    other.m_tag = Tag::null;
    return *this;
}

// Const because it changes the shared count and not this handle. Numbers, booleans and null own
// nothing and fall through to the default.
void JSONValue::retain() const
{
    switch (m_tag) {
    case Tag::string: m_payload.string->references.ref(); break;
    case Tag::array: m_payload.array->references.ref(); break;
    case Tag::object: m_payload.object->references.ref(); break;
    // Relaxed order is enough for an increment: the existing reference already keeps the chunk
    // alive, and no data is published by it.
    case Tag::deferred: m_payload.chunk->references.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
    }
}

// Gives up this handle's share and leaves it null, so a second call does nothing. The payload is
// stale afterwards and must not be read.
void JSONValue::drop() noexcept
{
    switch (m_tag) {
    case Tag::string:
        if (!m_payload.string->references.deref())
            delete m_payload.string;
        break;
    case Tag::array:
        if (!m_payload.array->references.deref())
            delete m_payload.array;
        break;
    case Tag::object: ObjectData::release(m_payload.object); break;
    case Tag::deferred: json::detail::DeferredChunk::release(m_payload.chunk); break;
    default: break;
    }
    m_tag = Tag::null;
}

// A deferred value stays deferred: the decoded value is kept in the chunk, and the returned
// reference is good while some value still holds that chunk. Code that reads m_payload by kind
// must start from this result, since a deferred payload is a chunk pointer.
const JSONValue& JSONValue::resolved() const
{
    if (m_tag == Tag::deferred)
        return m_payload.chunk->decoded(m_index);
    return *this;
}

JSONValue JSONValue::fromString(QString text)
{
    JSONValue v;
    v.m_payload.string = new StringBox{1, std::move(text)};
    v.m_tag = Tag::string;
    return v;
}

JSONValue JSONValue::fromNumber(double number)
{
    JSONValue v;
    v.m_payload.real = number;
    v.m_tag = Tag::number;
    return v;
}

// The exact flag says that the payload holds `integer` and not `real`; number() and
// displayString() check it before choosing which one to read.
JSONValue JSONValue::fromInteger(qint64 integer)
{
    JSONValue v;
    v.m_payload.integer = integer;
    v.m_tag = Tag::number;
    v.m_numberFlags = exactFlag;
    return v;
}

// Keeps just the double for an integer that is not held exactly. The flag lets isWideInteger()
// tell it from an ordinary number, while exactInteger() returns nothing for it.
JSONValue JSONValue::fromWideInteger(double approximation)
{
    JSONValue v;
    v.m_payload.real = approximation;
    v.m_tag = Tag::number;
    v.m_numberFlags = wideFlag;
    return v;
}

JSONValue JSONValue::fromBool(bool flag)
{
    JSONValue v;
    v.m_payload.flag = flag;
    v.m_tag = Tag::boolean;
    return v;
}

// Walking the map yields names in ascending order without duplicates, which is the order the
// member array needs.
JSONValue JSONValue::fromObject(Object members)
{
    ObjectData* data = ObjectData::make(members.size());
    Member* slot = data->members();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it, ++slot)
        new (slot) Member{it.key(), it.value()};
    // The map is moved in after the loop has copied from it, which saves object() from building
    // one. A relaxed store will do because no other thread can see the block yet.
    data->map.storeRelaxed(new Object(std::move(members)));
    JSONValue v;
    v.m_payload.object = data;
    v.m_tag = Tag::object;
    return v;
}

// `first` must already be sorted by QString order with no name twice; nothing here checks it, and
// member() would miss names otherwise. The source members are moved from, but destroying them
// remains the caller's task.
JSONValue JSONValue::fromSortedMembers(Member* first, qsizetype count)
{
    ObjectData* data = ObjectData::make(count);
    Member* slot = data->members();
    for (qsizetype i = 0; i < count; ++i)
        new (slot + i) Member{std::move(first[i])};
    JSONValue v;
    v.m_payload.object = data;
    v.m_tag = Tag::object;
    return v;
}

JSONValue JSONValue::fromArray(Array elements)
{
    JSONValue v;
    v.m_payload.array = new ArrayBox{1, std::move(elements)};
    v.m_tag = Tag::array;
    return v;
}

JSONValue::Kind JSONValue::kind() const
{
    switch (m_tag) {
    case Tag::string: return Kind::string;
    case Tag::number: return Kind::number;
    case Tag::boolean: return Kind::boolean;
    case Tag::object: return Kind::object;
    case Tag::array: return Kind::array;
    case Tag::deferred:
        // The top byte of a tape word is its type character, so the kind of a string, array or
        // object is known without decoding it. A word starting with 0x5B, for example, is '[' and
        // gives Kind::array.
        switch (char(m_payload.chunk->word(m_index) >> 56)) {
        case '"': return Kind::string;
        case '[': return Kind::array;
        case '{': return Kind::object;
        default: return resolved().kind();
        }
    case Tag::null: break;
    }
    return Kind::null;
}

// The pointer leads into the shared box, so it must not outlive the values that hold it. Other
// kinds give nullptr, which differs from a pointer to an empty string.
const QString* JSONValue::string() const
{
    const JSONValue& v = resolved();
    return v.m_tag == Tag::string ? &v.m_payload.string->text : nullptr;
}

// An exact integer is converted here and may round beyond 2^53: 9007199254740993 comes back as
// 9007199254740992. Use exactInteger() where the digits matter.
std::optional<double> JSONValue::number() const
{
    const JSONValue& v = resolved();
    if (v.m_tag != Tag::number)
        return std::nullopt;
    return v.m_numberFlags & exactFlag ? double(v.m_payload.integer) : v.m_payload.real;
}

std::optional<qint64> JSONValue::exactInteger() const
{
    const JSONValue& v = resolved();
    if (v.m_tag == Tag::number && (v.m_numberFlags & exactFlag))
        return v.m_payload.integer;
    return std::nullopt;
}

bool JSONValue::isWideInteger() const
{
    const JSONValue& v = resolved();
    return v.m_tag == Tag::number && (v.m_numberFlags & wideFlag);
}

std::optional<bool> JSONValue::boolean() const
{
    const JSONValue& v = resolved();
    if (v.m_tag == Tag::boolean)
        return v.m_payload.flag;
    return std::nullopt;
}

// Builds the map on the first call and shares it among the copies of this object. Threads may race
// to build it: one installs its map, the others delete theirs, and all return the installed one.
const JSONValue::Object* JSONValue::object() const
{
    const JSONValue& v = resolved();
    if (v.m_tag != Tag::object)
        return nullptr;
    ObjectData* data = v.m_payload.object;
    if (const Object* made = data->map.loadAcquire())
        return made;
    Object* made = new Object;
    // The members are already in key order, so hinting at the end makes each insertion cheap, with
    // no search through the map.
    for (const Member& member : v.members())
        made->insert(made->cend(), member.name, member.value);
    if (!data->map.testAndSetOrdered(nullptr, made))
        delete made; // another thread made it first
    return data->map.loadAcquire();
}

// An empty span stands both for an object without members and for a value of another kind; kind()
// tells them apart.
std::span<const JSONValue::Member> JSONValue::members() const
{
    const JSONValue& v = resolved();
    if (v.m_tag != Tag::object)
        return {};
    return {v.m_payload.object->members(), size_t(v.m_payload.object->size)};
}

const JSONValue::Array* JSONValue::array() const
{
    const JSONValue& v = resolved();
    return v.m_tag == Tag::array ? &v.m_payload.array->elements : nullptr;
}

// Binary search over the sorted members, comparing names exactly and not under canonical
// equivalence. The pointer is good as long as the object's block.
const JSONValue* JSONValue::member(const QString& name) const
{
    const std::span<const Member> all = members();
    const auto it = std::lower_bound(all.begin(), all.end(), name, [](const Member& m, const QString& n) { return m.name < n; });
    // lower_bound stops at the first name not less than the wanted one, which may be a different
    // name: looking for "b" among "a" and "c" lands on "c" and must give nullptr.
    return it == all.end() || it->name != name ? nullptr : &it->value;
}

namespace {

// -2^63 and 2^63 as doubles: a whole double in [low, high) converts to qint64 exactly.
constexpr double int64Low = -9223372036854775808.0;
constexpr double int64High = 9223372036854775808.0;

// Whole values within qint64 range are written as plain digits, so 1e15 gives "1000000000000000"
// and -0.0 gives "0". The range check comes before the cast, which is undefined outside it.
// Others, such as 2.5 or 1e300, get the shortest text that reads back to the same double.
QString numberText(double value)
{
    if (std::isfinite(value) && std::trunc(value) == value && value >= int64Low && value < int64High)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Objects whose member names match only under canonical equivalence.
JSONValue::Object withCanonicalNames(const JSONValue::Object& members)
{
    JSONValue::Object result;
    // Two names can become one here, such as "e" plus U+0301 and the single U+00E9. The later one
    // in key order then replaces the earlier, and the result has fewer members.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        result.insert(text::nfc(it.key()), it.value());
    return result;
}

// `missingName` tells the caller why the walk failed: true when the names differ, which another
// spelling could explain, and false when the sizes or a value differ.
bool sameMembers(std::span<const JSONValue::Member> a, std::span<const JSONValue::Member> b, bool& missingName)
{
    // Both sorted by name: one walk.
    missingName = false;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name) {
            missingName = true;
            return false;
        }
        if (!(a[i].value == b[i].value))
            return false;
    }
    return true;
}

// Same contract as the span overload, for maps whose names were normalized; it looks names up
// instead of walking both sides in step.
bool sameMembers(const JSONValue::Object& a, const JSONValue::Object& b, bool& missingName)
{
    missingName = false;
    if (a.size() != b.size())
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.constEnd()) {
            missingName = true;
            return false;
        }
        if (!(it.value() == other.value()))
            return false;
    }
    return true;
}

} // namespace

// Flattens a value to text without brackets and leaves out nulls: {"a":1,"b":null,"c":[true,2.5]}
// gives "a: 1, c: true, 2.5". A container with nothing to show gives nullopt, so its parent skips
// it too, whereas an empty string still counts as a piece.
std::optional<QString> JSONValue::displayString() const
{
    // Needed before the switch, which reads m_payload and m_numberFlags of this very value.
    if (m_tag == Tag::deferred)
        return resolved().displayString();
    switch (kind()) {
    case Kind::string: return *string();
    case Kind::number: return m_numberFlags & exactFlag ? QString::number(m_payload.integer) : numberText(m_payload.real);
    case Kind::boolean: return m_payload.flag ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::object: {
        // Sorts pointers, leaving the shared members in place. Their stored order compares UTF-16
        // units and puts U+1F600 (first unit 0xD83D) before U+FF01; by code point it comes after.
        QList<const Member*> byCodePoint;
        byCodePoint.reserve(qsizetype(members().size()));
        for (const Member& member : members())
            byCodePoint.append(&member);
        std::sort(byCodePoint.begin(), byCodePoint.end(),
                  [](const Member* a, const Member* b) { return text::codePointLess(a->name, b->name); });
        QStringList pieces;
        for (const Member* member : byCodePoint) {
            if (const std::optional<QString> shown = member->value.displayString())
                pieces.append(member->name + QStringLiteral(": ") + *shown);
        }
        if (pieces.isEmpty())
            return std::nullopt;
        return pieces.join(QStringLiteral(", "));
    }
    case Kind::array: {
        QStringList pieces;
        for (const JSONValue& element : *array()) {
            if (const std::optional<QString> shown = element.displayString())
                pieces.append(*shown);
        }
        if (pieces.isEmpty())
            return std::nullopt;
        return pieces.join(QStringLiteral(", "));
    }
    case Kind::null: break;
    }
    return std::nullopt;
}

bool operator==(const JSONValue& deferredA, const JSONValue& deferredB)
{
    const JSONValue& a = deferredA.resolved();
    const JSONValue& b = deferredB.resolved();
    // The second test limits the shortcut to deferred values. A plain value compared with itself
    // takes the full path, where a NaN is unequal to itself.
    if (&a == &b && &a != &deferredA)
        return true; // copies of one deferred value: one decoded value
    if (a.m_tag != b.m_tag)
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::string: return text::canonicallyEqual(*a.string(), *b.string());
    // Compared as doubles, so the integer 1 equals 1.0 however each was stored.
    case JSONValue::Kind::number: return *a.number() == *b.number(); // 0 == -0
    case JSONValue::Kind::boolean: return *a.boolean() == *b.boolean();
    case JSONValue::Kind::object: {
        bool missingName = false;
        if (sameMembers(a.members(), b.members(), missingName))
            return true;
        // Normalizing copies both maps, so it is tried just when a name had no exact partner. A
        // differing size or value ends the comparison here.
        if (!missingName)
            return false;
        // Member names are texts too: try them under canonical equivalence.
        const JSONValue::Object canonicalA = withCanonicalNames(*a.object());
        const JSONValue::Object canonicalB = withCanonicalNames(*b.object());
        return sameMembers(canonicalA, canonicalB, missingName);
    }
    case JSONValue::Kind::array: {
        const JSONValue::Array& x = *a.array();
        const JSONValue::Array& y = *b.array();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!(x[i] == y[i]))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::null: return true;
    }
    return false;
}

} // namespace korvanel
