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

// One allocation per object: this header, then `size` members.
struct JSONValue::ObjectData {
    QAtomicInt references{1};
    qsizetype size = 0;
    QAtomicPointer<const Object> map; // made from the members on first use

    Member* members() { return reinterpret_cast<Member*>(this + 1); }

    static ObjectData* make(qsizetype size)
    {
        static_assert(sizeof(ObjectData) % alignof(Member) == 0);
        void* block = ::operator new(sizeof(ObjectData) + size_t(size) * sizeof(Member));
        ObjectData* data = new (block) ObjectData;
        data->size = size;
        return data;
    }
    static void release(ObjectData* data)
    {
        if (!data || data->references.deref())
            return;
        Member* members = data->members();
        for (qsizetype i = 0; i < data->size; ++i)
            members[i].~Member();
        delete data->map.loadRelaxed();
        data->~ObjectData();
        ::operator delete(data);
    }
};

JSONValue::ObjectHandle::ObjectHandle(const ObjectHandle& other) : m_data(other.m_data)
{
    if (m_data)
        m_data->references.ref();
}

JSONValue::ObjectHandle& JSONValue::ObjectHandle::operator=(const ObjectHandle& other)
{
    if (other.m_data)
        other.m_data->references.ref();
    ObjectData::release(std::exchange(m_data, other.m_data));
    return *this;
}

JSONValue::ObjectHandle& JSONValue::ObjectHandle::operator=(ObjectHandle&& other) noexcept
{
    ObjectData::release(std::exchange(m_data, std::exchange(other.m_data, nullptr)));
    return *this;
}

JSONValue::ObjectHandle::~ObjectHandle()
{
    ObjectData::release(m_data);
}

JSONValue::DeferredHandle::DeferredHandle(const DeferredHandle& other) : m_chunk(other.m_chunk), m_index(other.m_index)
{
    if (m_chunk)
        m_chunk->references.fetch_add(1, std::memory_order_relaxed);
}

JSONValue::DeferredHandle& JSONValue::DeferredHandle::operator=(const DeferredHandle& other)
{
    if (other.m_chunk)
        other.m_chunk->references.fetch_add(1, std::memory_order_relaxed);
    json::detail::DeferredChunk::release(std::exchange(m_chunk, other.m_chunk));
    m_index = other.m_index;
    return *this;
}

JSONValue::DeferredHandle& JSONValue::DeferredHandle::operator=(DeferredHandle&& other) noexcept
{
    json::detail::DeferredChunk::release(std::exchange(m_chunk, std::exchange(other.m_chunk, nullptr)));
    m_index = other.m_index;
    return *this;
}

JSONValue::DeferredHandle::~DeferredHandle()
{
    json::detail::DeferredChunk::release(m_chunk);
}

const JSONValue& JSONValue::resolved() const
{
    if (const DeferredHandle* deferred = std::get_if<DeferredHandle>(&m_data)) {
        if (deferred->chunk())
            return deferred->chunk()->decoded(deferred->index());
        static const JSONValue movedFrom;
        return movedFrom;
    }
    return *this;
}

JSONValue JSONValue::fromString(QString text)
{
    JSONValue v;
    v.m_data = std::move(text);
    return v;
}

JSONValue JSONValue::fromNumber(double number)
{
    JSONValue v;
    v.m_data = Number{number, false, false, 0};
    return v;
}

JSONValue JSONValue::fromInteger(qint64 integer)
{
    JSONValue v;
    v.m_data = Number{double(integer), true, false, integer};
    return v;
}

JSONValue JSONValue::fromWideInteger(double approximation)
{
    JSONValue v;
    v.m_data = Number{approximation, false, true, 0};
    return v;
}

JSONValue JSONValue::fromBool(bool flag)
{
    JSONValue v;
    v.m_data = flag;
    return v;
}

JSONValue JSONValue::fromObject(Object members)
{
    ObjectData* data = ObjectData::make(members.size());
    Member* slot = data->members();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it, ++slot)
        new (slot) Member{it.key(), it.value()};
    data->map.storeRelaxed(new Object(std::move(members)));
    JSONValue v;
    v.m_data = ObjectHandle(data);
    return v;
}

JSONValue JSONValue::fromSortedMembers(Member* first, qsizetype count)
{
    ObjectData* data = ObjectData::make(count);
    Member* slot = data->members();
    for (qsizetype i = 0; i < count; ++i)
        new (slot + i) Member{std::move(first[i])};
    JSONValue v;
    v.m_data = ObjectHandle(data);
    return v;
}

JSONValue JSONValue::fromArray(Array elements)
{
    JSONValue v;
    v.m_data = std::move(elements);
    return v;
}

JSONValue::Kind JSONValue::kind() const
{
    switch (m_data.index()) {
    case 1: return Kind::string;
    case 2: return Kind::number;
    case 3: return Kind::boolean;
    case 4: return Kind::object;
    case 5: return Kind::array;
    case 6: {
        const DeferredHandle& deferred = std::get<DeferredHandle>(m_data);
        if (!deferred.chunk())
            return Kind::null; // moved from
        switch (char(deferred.chunk()->word(deferred.index()) >> 56)) {
        case '"': return Kind::string;
        case '[': return Kind::array;
        case '{': return Kind::object;
        default: return resolved().kind();
        }
    }
    default: return Kind::null;
    }
}

const QString* JSONValue::string() const
{
    return std::get_if<QString>(&resolved().m_data);
}

std::optional<double> JSONValue::number() const
{
    if (const Number* n = std::get_if<Number>(&resolved().m_data))
        return n->value;
    return std::nullopt;
}

std::optional<qint64> JSONValue::exactInteger() const
{
    if (const Number* n = std::get_if<Number>(&resolved().m_data); n && n->exact)
        return n->integer;
    return std::nullopt;
}

bool JSONValue::isWideInteger() const
{
    const Number* n = std::get_if<Number>(&resolved().m_data);
    return n && n->wide;
}

std::optional<bool> JSONValue::boolean() const
{
    if (const bool* b = std::get_if<bool>(&resolved().m_data))
        return *b;
    return std::nullopt;
}

const JSONValue::Object* JSONValue::object() const
{
    const ObjectHandle* handle = std::get_if<ObjectHandle>(&resolved().m_data);
    if (!handle)
        return nullptr;
    ObjectData* data = handle->data();
    if (!data) { // moved from
        static const Object empty;
        return &empty;
    }
    if (const Object* made = data->map.loadAcquire())
        return made;
    Object* made = new Object;
    for (const Member& member : resolved().members())
        made->insert(made->cend(), member.name, member.value);
    if (!data->map.testAndSetOrdered(nullptr, made))
        delete made; // another thread made it first
    return data->map.loadAcquire();
}

std::span<const JSONValue::Member> JSONValue::members() const
{
    const ObjectHandle* handle = std::get_if<ObjectHandle>(&resolved().m_data);
    if (!handle || !handle->data())
        return {};
    return {handle->data()->members(), size_t(handle->data()->size)};
}

const JSONValue::Array* JSONValue::array() const
{
    return std::get_if<Array>(&resolved().m_data);
}

const JSONValue* JSONValue::member(const QString& name) const
{
    const std::span<const Member> all = members();
    const auto it = std::lower_bound(all.begin(), all.end(), name, [](const Member& m, const QString& n) { return m.name < n; });
    return it == all.end() || it->name != name ? nullptr : &it->value;
}

namespace {

// -2^63 and 2^63 as doubles: a whole double in [low, high) converts to qint64 exactly.
constexpr double int64Low = -9223372036854775808.0;
constexpr double int64High = 9223372036854775808.0;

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
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        result.insert(text::nfc(it.key()), it.value());
    return result;
}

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

std::optional<QString> JSONValue::displayString() const
{
    if (std::holds_alternative<DeferredHandle>(m_data))
        return resolved().displayString();
    switch (kind()) {
    case Kind::string: return *string();
    case Kind::number: {
        const Number& n = std::get<Number>(m_data);
        return n.exact ? QString::number(n.integer) : numberText(n.value);
    }
    case Kind::boolean: return std::get<bool>(m_data) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::object: {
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
        for (const JSONValue& element : std::get<Array>(m_data)) {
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
    if (&a == &b && &a != &deferredA)
        return true; // copies of one deferred value: one decoded value
    if (a.m_data.index() != b.m_data.index())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::string: return text::canonicallyEqual(*a.string(), *b.string());
    case JSONValue::Kind::number: return *a.number() == *b.number(); // 0 == -0
    case JSONValue::Kind::boolean: return *a.boolean() == *b.boolean();
    case JSONValue::Kind::object: {
        bool missingName = false;
        if (sameMembers(a.members(), b.members(), missingName))
            return true;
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
