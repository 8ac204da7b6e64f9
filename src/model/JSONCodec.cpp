/*
 * Reads JSON into typed nodes and values and writes values back as JSON. A Document picks a
 * simdjson parser, parses the bytes to a tape and exposes its root as a TapeNode; if simdjson
 * rejects a number, StrictReader builds a complete value instead. A node turns into a JSONValue at
 * once, or its tape words are copied into a reference-counted DeferredChunk and decoded on first
 * access. The writer serialises such unread values straight from the copied tape. Errors are
 * DecodeErrors, whose path grows from the failing member outwards.
 */
#include "model/JSONCodec.h"

#include "model/JSONDeferred.h"

#include <QLocale>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <vector>

namespace korvanel::json {

// m_what holds the UTF-8 form of the whole message, so each change of the reason or the path has
// to be followed by refresh().
DecodeError::DecodeError(QString reason) : m_reason(std::move(reason))
{
    refresh();
}

QString DecodeError::message() const
{
    return m_path.isEmpty() ? m_reason : m_path + QStringLiteral(": ") + m_reason;
}

// The path is built from the inside out: an error at "name" becomes "[3].name" through
// prependIndex(3) and then "items[3].name" through prependMember("items"). A dot separates steps
// only where the existing path starts with a member name.
void DecodeError::prependMember(const QString& name)
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path = name + m_path;
    else
        m_path = name + QLatin1Char('.') + m_path;
    refresh();
}

void DecodeError::prependIndex(qsizetype index)
{
    // Neighbouring indices join without a dot: index 1 put before "[2]" gives "[1][2]".
    const QString step = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path = step + m_path;
    else
        m_path = step + QLatin1Char('.') + m_path;
    refresh();
}

void DecodeError::refresh()
{
    m_what = message().toUtf8();
}

namespace detail {

// The words complete the sentence "expected ..., found ...". The four number kinds share one name
// because their difference lies in how a number is stored, not in its JSON type.
const char* kindName(NodeKind kind)
{
    switch (kind) {
    case NodeKind::null: return "null";
    case NodeKind::boolean: return "a flag";
    case NodeKind::integer:
    case NodeKind::bigUnsigned:
    case NodeKind::wideInteger:
    case NodeKind::real: return "a number";
    case NodeKind::string: return "a string";
    case NodeKind::array: return "an array";
    case NodeKind::object: return "an object";
    }
    return "an unsupported value";
}

void failType(const char* expected, NodeKind found)
{
    throw DecodeError(QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), QLatin1String(kindName(found))));
}

void failNullRequired()
{
    throw DecodeError(QStringLiteral("required value is null"));
}

// The missing key becomes the innermost step of the path, so the message reads like "title:
// required member is missing" until outer steps are put before it.
void failMissing(std::string_view key)
{
    DecodeError error(QStringLiteral("required member is missing"));
    error.prependMember(keyText(key));
    throw error;
}

void failOutOfRange()
{
    throw DecodeError(QStringLiteral("expected a whole number within the signed 64-bit range"));
}

// The input has to be valid UTF-8: the second pass trusts each lead byte and reads its
// continuation bytes without checking the bounds. The first pass finds the exact length of the
// result, so the text is allocated once and filled in place. Input that is all ASCII skips the
// second pass.
QString textFromCheckedUtf8(std::string_view utf8)
{
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    // Every byte but a continuation byte (10xxxxxx) starts a character; a
    // lead byte of four (11110xxx) needs two UTF-16 units. Counted eight
    // bytes at a time on the top bit of each byte.
    constexpr quint64 high = 0x8080808080808080;
    quint64 any = 0;
    size_t continuations = 0;
    size_t fours = 0;
    size_t i = 0;
    // The number of top bits set in `bits`, which has no other bits set.
    const auto topBits = [](quint64 bits) { return size_t(((bits >> 7) * 0x0101010101010101) >> 56); };
    // Shifting left by one brings bit 6 of each byte under its bit 7, so the first mask keeps
    // bytes with 1 then 0 on top, the continuation bytes. The second keeps bytes whose upper four
    // bits are all set. Bits that cross into the next byte land in its low positions and are
    // removed by `high`.
    const auto count = [&](quint64 w) {
        any |= w;
        continuations += topBits(w & ~(w << 1) & high);
        fours += topBits(w & (w << 1) & (w << 2) & (w << 3) & high);
    };
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        std::memcpy(&w, in + i, sizeof w);
        count(w);
    }
    // The last one to seven bytes are padded with zero bytes, which count as neither continuations
    // nor four-byte leads.
    if (i < size) {
        quint64 w = 0;
        std::memcpy(&w, in + i, size - i);
        count(w);
    }
    if (!(any & high))
        return QString::fromLatin1(utf8.data(), qsizetype(size));
    // A two-byte character gives 2 - 1 = 1 unit, a three-byte one 3 - 2 = 1, and a four-byte one 4
    // - 3 + 1 = 2, its surrogate pair.
    const size_t units = size - continuations + fours;
    // The buffer starts with undefined contents, so the loop below must write exactly `units` code
    // units.
    QString text(qsizetype(units), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (i = 0; i < size;) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            *out++ = c;
            i += 1;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t point = (char32_t(c & 0x07) << 18) | (char32_t(in[i + 1] & 0x3F) << 12)
                | (char32_t(in[i + 2] & 0x3F) << 6) | char32_t(in[i + 3] & 0x3F);
            *out++ = QChar::highSurrogate(point);
            *out++ = QChar::lowSurrogate(point);
            i += 4;
        }
    }
    return text;
}

// A document under 64 KiB gets no table. DeferredChunk::decoded() passes 0 to get a share that
// keeps none.
StringShare::StringShare(size_t documentBytes)
{
    if (documentBytes >= 64 * 1024)
        m_slots = std::make_unique<Slot[]>(slotCount);
}

namespace {

// Sorts `count` members by name, keeping document order among equal names,
// and drops all but the last of each name (as a map that each member is
// inserted into in turn keeps it). Returns how many are left at `first`.
qsizetype sortedUniqueMembers(JSONValue::Member* first, qsizetype count)
{
    const auto byName = [](const JSONValue::Member& a, const JSONValue::Member& b) { return a.name < b.name; };
    // Short lists are sorted by insertion in place, without the scratch memory std::stable_sort
    // may allocate. Both ways are stable, since only a strictly smaller name moves forward; the
    // step below needs that to find the latest duplicate at the end of its run.
    if (count <= 16) {
        for (qsizetype i = 1; i < count; ++i) {
            for (qsizetype j = i; j > 0 && byName(first[j], first[j - 1]); --j)
                std::swap(first[j], first[j - 1]);
        }
    } else {
        std::stable_sort(first, first + count, byName);
    }
    // Closes the gaps while dropping: a, b, a sorts to a, a, b; the first a is skipped, the later
    // a moves to 0, b moves to 1, and 2 is returned. Entries from the returned count on may be
    // moved-from or stale.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + 1 < count && first[i].name == first[i + 1].name)
            continue; // a later member of the same name follows
        if (kept != i)
            first[kept] = std::move(first[i]);
        ++kept;
    }
    return kept;
}

} // namespace

// Decodes the whole subtree at once, recursively. A whole number above the signed 64-bit range is
// stored as a double but marked wide, so that it is not mistaken for a number written with a
// fraction.
JSONValue TapeNode::toValue() const
{
    switch (kind()) {
    case NodeKind::null: return JSONValue::null();
    case NodeKind::boolean: return JSONValue::fromBool(boolean());
    case NodeKind::integer: return JSONValue::fromInteger(integer());
    case NodeKind::bigUnsigned: return JSONValue::fromWideInteger(double(bigUnsigned()));
    case NodeKind::wideInteger: return JSONValue::fromWideInteger(real());
    case NodeKind::real: return JSONValue::fromNumber(real());
    case NodeKind::string: return JSONValue::fromString(string());
    case NodeKind::array: {
        JSONValue::Array elements;
        elements.reserve(countHint());
        forEachElement([&](const TapeNode& element) { elements.append(element.toValue()); });
        return JSONValue::fromArray(std::move(elements));
    }
    case NodeKind::object: {
        // Members gather on the thread's stack of members (nested objects
        // above their parent's), are sorted by name there, and move into
        // the object's one block.
        static thread_local std::vector<JSONValue::Member> stack;
        // An index and not a pointer, because nested objects push onto the same vector and may
        // make it reallocate. For the same reason `first` is taken only after all members are
        // gathered.
        const size_t base = stack.size();
        forEachMember([&](std::string_view name, const TapeNode& value) {
            QString key = m_document->share->text(name);
            // The value is decoded before the push: a nested object uses the stack above this
            // one's members and shrinks it back, so the push then lands directly after this
            // object's earlier members.
            JSONValue member = value.toValue();
            stack.push_back({std::move(key), std::move(member)});
        });
        JSONValue::Member* first = stack.data() + base;
        const qsizetype count = sortedUniqueMembers(first, qsizetype(stack.size() - base));
        JSONValue object = JSONValue::fromSortedMembers(first, count);
        // Gives the stack back to the enclosing object exactly as it was before this one; its
        // vector keeps the capacity for later objects.
        stack.resize(base);
        return object;
    }
    }
    return JSONValue::null();
}

// Only texts, arrays and objects are put off. Numbers, flags and null are decoded at once, since
// copying their words would cost as much as reading them. Without a deferred store the value is
// decoded in full.
JSONValue TapeNode::toMemberValue() const
{
    if (m_document->deferred) {
        switch (char(m_tape[m_index] >> 56)) {
        case '"':
        case '[':
        case '{': return m_document->deferred->make(*m_document, m_index);
        default: break;
        }
    }
    return toValue();
}

namespace {

// The index after the value at `index` of a tape.
size_t afterTapeValue(const quint64* tape, size_t index)
{
    // An opening word holds in its low 32 bits the index just past its closing word, and the cast
    // drops the element count and type above them. A number occupies its type word and a data
    // word, so one at index 5 is followed by index 7. Texts, flags and null take a single word.
    switch (char(tape[index] >> 56)) {
    case '[':
    case '{': return size_t(quint32(tape[index]));
    case 'l':
    case 'u':
    case 'd': return index + 2;
    default: return index + 1;
    }
}

// The low 56 bits of a text's word are an offset into the string buffer, where a 32-bit length
// precedes the bytes. The copy through memcpy is needed because that offset need not be aligned.
quint32 tapeTextLength(const quint8* strings, quint64 word)
{
    quint32 length;
    std::memcpy(&length, strings + (word & 0x00FFFFFFFFFFFFFF), sizeof length);
    return length;
}

} // namespace

// Header and storage are one allocation. Tape words fill the storage from the front and texts from
// the back, so bytesFree starts at the capacity and moves down towards the words. The capacity is
// rounded up to whole words: 13 becomes 16.
DeferredChunk* DeferredChunk::make(size_t capacity, qint64 references)
{
    capacity = (capacity + 7) & ~size_t(7);
    void* block = ::operator new(sizeof(DeferredChunk) + capacity);
    auto* chunk = new (block) DeferredChunk{};
    chunk->references.store(references, std::memory_order_relaxed);
    chunk->bytesFree = capacity;
    chunk->capacity = capacity;
    return chunk;
}

// Gives up `count` references in one step. fetch_sub returns the number before the subtraction, so
// equality with `count` means none are left and this caller frees the block. A null chunk is
// ignored.
void DeferredChunk::release(DeferredChunk* chunk, qint64 count)
{
    if (!chunk || chunk->references.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    // The walk is skipped if nothing was ever decoded. Values start at word 1 because word 0 is
    // the first one's decoded slot; after each value comes the next slot, hence the extra step of
    // one. Relaxed loads are enough here: the acquire-release subtraction above already makes the
    // other threads' work visible.
    if (chunk->decodedCount.load(std::memory_order_relaxed) > 0) {
        const quint64* words = chunk->words();
        for (size_t value = 1; value < chunk->wordsUsed; value = afterTapeValue(words, value) + 1)
            delete chunk->decodedSlot(value).load(std::memory_order_relaxed);
    }
    // The chunk was built by placement new in raw memory, so it is destroyed and its memory
    // returned in two separate steps.
    chunk->~DeferredChunk();
    ::operator delete(chunk);
}

// Decodes on first access without a lock. Threads that arrive together may each decode the value,
// but the exchange publishes only one result and the others drop theirs, so all callers get the
// same object. The reference lives as long as the chunk does.
const JSONValue& DeferredChunk::decoded(quint32 index)
{
    DecodedSlot& slot = decodedSlot(index);
    if (const JSONValue* made = slot.load(std::memory_order_acquire))
        return *made;
    // The same walk as for a member decoded at once (texts not shared).
    StringShare unshared(0);
    const TapeDocument document{words(), bytes(), &unshared, nullptr};
    const auto* made = new JSONValue(TapeNode(&document, index).toValue());
    const JSONValue* expected = nullptr;
    // On failure the exchange stores the winner's pointer in `expected`, which is what the losing
    // thread returns. Release ordering on success publishes the finished value to threads that
    // load the slot with acquire.
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
        decodedCount.fetch_add(1, std::memory_order_relaxed);
        return *made;
    }
    delete made; // another thread decoded it first
    return *expected;
}

// Lets the writer use a finished decode without starting one; null means the value is still only
// tape.
const JSONValue* DeferredChunk::decodedIfMade(quint32 index)
{
    return decodedSlot(index).load(std::memory_order_acquire);
}

DeferredValues::~DeferredValues()
{
    finishChunk();
}

// A chunk is born with `reservation` references so that making a value needs no atomic operation,
// only ++m_made. Closing it returns the unused ones: after three values, reservation - 3 are
// released and the three the values own remain. If no value still holds one, the chunk is freed
// here.
void DeferredValues::finishChunk()
{
    if (m_chunk)
        DeferredChunk::release(std::exchange(m_chunk, nullptr), reservation - m_made);
    m_made = 0;
}

// Copies one value's part of the tape and its texts into the current chunk, so the result no
// longer depends on the parser's buffers. It runs twice over the words: first to measure, so that
// all of it fits into one chunk, then to copy. Member names inside an object are texts too and are
// copied with the rest.
JSONValue DeferredValues::make(const TapeDocument& document, size_t index)
{
    const quint64* tape = document.tape;
    const size_t end = afterTapeValue(tape, index);
    size_t textBytes = 0;
    for (size_t i = index; i < end; ++i) { // every word, containers stepped into
        switch (char(tape[i] >> 56)) {
        case '"': textBytes += sizeof(quint32) + tapeTextLength(document.strings, tape[i]); break;
        case 'l':
        case 'u':
        case 'd': ++i; break; // the number's own word
        default: break;
        }
    }
    const size_t wordCount = 1 + (end - index); // the decoded value's word, then the tape's
    const size_t need = wordCount * sizeof(quint64) + textBytes;
    // The free space is the gap between the words at the front and the texts at the back. If the
    // value does not fit, the chunk is closed for new values but lives on for those already made.
    if (!m_chunk || m_chunk->bytesFree - m_chunk->wordsUsed * sizeof(quint64) < need) {
        finishChunk();
        // 64 KiB blocks for a large document, one of about its size for a small one.
        const size_t usual = std::min<size_t>(64 * 1024, 2 * m_documentBytes + 256);
        // A value larger than the usual size gets a chunk big enough for it. A document of 1000
        // bytes otherwise uses 2 * 1000 + 256 = 2256 bytes.
        m_chunk = DeferredChunk::make(std::max(need, usual), reservation);
    }
    DeferredChunk& chunk = *m_chunk;
    quint64* words = chunk.words();
    quint8* bytes = chunk.bytes();
    const size_t slot = chunk.wordsUsed;
    const size_t start = slot + 1;
    // The slot directly before the value's first word later holds the pointer to its decoded form;
    // null means not decoded yet.
    new (words + slot) DeferredChunk::DecodedSlot(nullptr);
    // Copies the words, pointing containers at their new places and texts
    // at their copies.
    constexpr quint64 typeMask = quint64(0xFF) << 56;
    for (size_t i = index; i < end; ++i) {
        const quint64 word = tape[i];
        const size_t to = start + (i - index);
        switch (char(word >> 56)) {
        case '[':
        case '{': {
            // The upper half keeps the type and the element count; only the end index moves. A
            // container at 10 whose end index is 15, copied to start 1, gets 15 - 10 + 1 = 6.
            const quint64 high = word & ~quint64(0xFFFFFFFF);
            words[to] = high | quint64(quint32(word) - index + start);
            break;
        }
        case ']':
        // A closing word refers back to its opening word through its whole 56-bit payload, so it
        // is shifted by the same distance without a count to preserve.
        case '}': words[to] = (word & typeMask) | ((word & ~typeMask) - index + start); break;
        case '"': {
            const quint32 length = tapeTextLength(document.strings, word);
            // The length prefix travels with the text, and the new offset counts from the start of
            // the chunk's storage.
            chunk.bytesFree -= sizeof(quint32) + length;
            std::memcpy(bytes + chunk.bytesFree, document.strings + (word & ~typeMask), sizeof(quint32) + length);
            words[to] = (word & typeMask) | quint64(chunk.bytesFree);
            break;
        }
        case 'l':
        case 'u':
        case 'd':
            words[to] = word;
            // The second word is raw number data. It is copied here and stepped over, because its
            // top byte could look like one of the type letters.
            words[to + 1] = tape[i + 1];
            ++i;
            break;
        default: words[to] = word;
        }
    }
    chunk.wordsUsed = quint32(start + (end - index));
    // Counts the reference that the value below takes over from the reservation, so the value must
    // own exactly one.
    ++m_made;
    JSONValue value;
    value.m_payload.chunk = m_chunk;
    value.m_index = quint32(start);
    value.m_tag = JSONValue::Tag::deferred;
    return value;
}

namespace {

// The strict reader: RFC 8259 JSON and nothing else, for the documents
// simdjson refuses for a number. It refuses what simdjson refuses (invalid
// numbers such as "1." or ".5", invalid escapes, lone UTF-16 surrogates,
// invalid UTF-8, control characters in strings, nesting deeper than
// simdjson's limit) and reads a whole number outside the signed 64-bit
// range as a wide integer.
class StrictReader {
public:
    explicit StrictReader(const QByteArray& json) : m_at(json.constData()), m_end(json.constData() + json.size()) {}

    // The document's value, or nothing when it is no JSON.
    std::optional<JSONValue> read()
    {
        skipBlanks();
        std::optional<JSONValue> value = readValue(0);
        skipBlanks();
        // Anything but blanks after the value makes the document invalid, so "1 2" is refused.
        if (!value || m_at != m_end)
            return std::nullopt;
        return value;
    }

private:
    static constexpr int maxDepth = 1024; // simdjson's default

    void skipBlanks()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    // Moves forward only on a complete match. What follows the word is left to the caller, which
    // is how "truex" fails: the "x" is no comma, bracket or end.
    bool take(std::string_view word)
    {
        if (size_t(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    // Expects m_at on the value's first character. `depth` is the number of containers already
    // open, so an outermost array or object is read at depth 1.
    std::optional<JSONValue> readValue(int depth)
    {
        if (m_at == m_end)
            return std::nullopt;
        switch (*m_at) {
        case '{': return readObject(depth + 1);
        case '[': return readArray(depth + 1);
        case '"': {
            std::optional<QString> text = readString();
            if (!text)
                return std::nullopt;
            return JSONValue::fromString(*std::move(text));
        }
        case 't': return take("true") ? std::optional(JSONValue::fromBool(true)) : std::nullopt;
        case 'f': return take("false") ? std::optional(JSONValue::fromBool(false)) : std::nullopt;
        case 'n': return take("null") ? std::optional(JSONValue::null()) : std::nullopt;
        default: return readNumber();
        }
    }

    std::optional<JSONValue> readObject(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        ++m_at; // {
        JSONValue::Object members;
        skipBlanks();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return JSONValue::fromObject(std::move(members));
        }
        for (;;) {
            // Also reached after a comma, where a name must follow; `{"a":1,}` therefore fails at
            // the brace.
            skipBlanks();
            if (m_at == m_end || *m_at != '"')
                return std::nullopt;
            std::optional<QString> name = readString();
            if (!name)
                return std::nullopt;
            skipBlanks();
            if (m_at == m_end || *m_at != ':')
                return std::nullopt;
            ++m_at;
            skipBlanks();
            std::optional<JSONValue> value = readValue(depth);
            if (!value)
                return std::nullopt;
            // Members go in one after the other, so the last of several equal names wins, as
            // sortedUniqueMembers() arranges for the tape.
            members.insert(*std::move(name), *std::move(value));
            skipBlanks();
            if (m_at == m_end)
                return std::nullopt;
            if (*m_at == '}') {
                ++m_at;
                return JSONValue::fromObject(std::move(members));
            }
            if (*m_at != ',')
                return std::nullopt;
            ++m_at;
        }
    }

    std::optional<JSONValue> readArray(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        ++m_at; // [
        JSONValue::Array elements;
        skipBlanks();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return JSONValue::fromArray(std::move(elements));
        }
        for (;;) {
            skipBlanks();
            // After a comma a closing bracket is not accepted as the end: it reaches readNumber(),
            // which finds no digit and fails, so "[1,]" is refused.
            std::optional<JSONValue> value = readValue(depth);
            if (!value)
                return std::nullopt;
            elements.append(*std::move(value));
            skipBlanks();
            if (m_at == m_end)
                return std::nullopt;
            if (*m_at == ']') {
                ++m_at;
                return JSONValue::fromArray(std::move(elements));
            }
            if (*m_at != ',')
                return std::nullopt;
            ++m_at;
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::optional<JSONValue> readNumber()
    {
        const char* begin = m_at;
        const char* p = m_at;
        if (p != m_end && *p == '-')
            ++p;
        if (p == m_end || !isDigit(*p))
            return std::nullopt;
        // A zero ends the whole part. In "01" the number stops after the zero, and the remaining
        // "1" is refused by whoever reads on.
        if (*p == '0')
            ++p;
        else
            while (p != m_end && isDigit(*p))
                ++p;
        bool whole = true;
        if (p != m_end && *p == '.') {
            whole = false;
            ++p;
            if (p == m_end || !isDigit(*p))
                return std::nullopt;
            while (p != m_end && isDigit(*p))
                ++p;
        }
        if (p != m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p != m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || !isDigit(*p))
                return std::nullopt;
            while (p != m_end && isDigit(*p))
                ++p;
        }
        m_at = p;
        // A fraction or exponent makes a number real even if its value is whole: "1e2" skips this
        // branch. A whole number too large for qint64, such as 9223372036854775808, fails here and
        // continues below as a double marked wide.
        if (whole) {
            qint64 integer = 0;
            const auto [end, error] = std::from_chars(begin, p, integer);
            if (error == std::errc() && end == p)
                return JSONValue::fromInteger(integer);
        }
        double number = 0;
        const auto [end, error] = std::from_chars(begin, p, number);
        if (end != p)
            return std::nullopt;
        // from_chars reports overflow and underflow with the same code, so the magnitude tells
        // them apart: 1e400 gives 400 and is refused, 1e-400 gives -400 and becomes a zero that
        // keeps its sign.
        if (error == std::errc::result_out_of_range) {
            // Beyond the range of a double, which simdjson refuses too; below
            // it, zero.
            if (decimalMagnitude(begin, p) >= 0)
                return std::nullopt;
            number = *begin == '-' ? -0.0 : 0.0;
        } else if (error != std::errc() || !std::isfinite(number)) {
            return std::nullopt;
        }
        return whole ? JSONValue::fromWideInteger(number) : JSONValue::fromNumber(number);
    }

    // The power of ten of the first significant digit of a valid number
    // (saturated), or -1 for zero.
    static qint64 decimalMagnitude(const char* p, const char* end)
    {
        // Works on the text because the double could not hold the value. In "0.0025e2" the first
        // significant digit stands at place -3, and the exponent 2 raises that to -1. The text
        // must already have passed the grammar in readNumber().
        if (*p == '-')
            ++p;
        qint64 magnitude = -1;
        qint64 place = 0; // the power of ten of the digit at p
        const char* digits = p;
        while (p != end && isDigit(*p))
            ++p;
        // The first digit of the whole part has the place of its digit count less one: the 1 in
        // "123" is at 2. The loop below lowers the place with each zero it passes and steps over
        // the point.
        place = (p - digits) - 1;
        p = digits;
        bool found = false;
        while (p != end && (isDigit(*p) || *p == '.')) {
            if (*p == '.') {
                ++p;
                continue;
            }
            if (*p != '0') {
                magnitude = place;
                found = true;
                break;
            }
            --place;
            ++p;
        }
        if (!found)
            return -1;
        while (p != end && *p != 'e' && *p != 'E')
            ++p;
        if (p == end)
            return magnitude;
        ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        qint64 exponent = 0;
        // Capped at 2^40, so an exponent of any length cannot overflow the qint64 and still lies
        // far outside the range of a double.
        for (; p != end; ++p)
            exponent = std::min<qint64>(exponent * 10 + (*p - '0'), qint64(1) << 40);
        return negative ? magnitude - exponent : magnitude + exponent;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\\u".
    std::optional<char16_t> readUnit()
    {
        // Needs four characters before the end and moves m_at only when all are hex digits of
        // either case.
        if (m_end - m_at < 4)
            return std::nullopt;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_at[i]);
            if (digit < 0)
                return std::nullopt;
            unit = unit * 16 + digit;
        }
        m_at += 4;
        return char16_t(unit);
    }

    // One UTF-8 sequence of at least two bytes starting at m_at, checked for
    // overlong forms, surrogates and code points beyond U+10FFFF.
    bool readUtf8Sequence(QString& out)
    {
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(m_at[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        char32_t point = 0;
        // The bytes C0 and C1 could start only overlong forms, and those from F5 only code points
        // beyond Unicode, so neither is a lead. A stray continuation byte also ends in the
        // refusing branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (byte(i) & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is overlong; ED A0 80 gives the surrogate D800;
        // F4 90 80 80 gives 0x110000, past the last code point. Two-byte sequences need no check,
        // as leads from C2 on give at least 0x80.
        if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)))
            || (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
            return false;
        m_at += length;
        if (point >= 0x10000) {
            out += QChar(QChar::highSurrogate(point));
            out += QChar(QChar::lowSurrogate(point));
        } else {
            out += QChar(char16_t(point));
        }
        return true;
    }

    // Starts on the opening quote and, on success, leaves m_at after the closing one. Reaching the
    // end of the data first is a failure.
    std::optional<QString> readString()
    {
        ++m_at; // "
        QString out;
        for (;;) {
            if (m_at == m_end)
                return std::nullopt;
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return out;
            }
            // Control characters are accepted only in escaped form; a raw line break or tab inside
            // a string is refused.
            if (c < 0x20)
                return std::nullopt;
            if (c >= 0x80) {
                if (!readUtf8Sequence(out))
                    return std::nullopt;
                continue;
            }
            ++m_at;
            if (c != '\\') {
                out += QLatin1Char(char(c));
                continue;
            }
            if (m_at == m_end)
                return std::nullopt;
            const char escape = *m_at++;
            switch (escape) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                const std::optional<char16_t> unit = readUnit();
                if (!unit || QChar::isLowSurrogate(*unit))
                    return std::nullopt;
                if (QChar::isHighSurrogate(*unit)) {
                    if (!take("\\u"))
                        return std::nullopt;
                    const std::optional<char16_t> low = readUnit();
                    if (!low || !QChar::isLowSurrogate(*low))
                        return std::nullopt;
                    out += QChar(*unit);
                    out += QChar(*low);
                } else {
                    out += QChar(*unit);
                }
                break;
            }
            default: return std::nullopt;
            }
        }
    }

    const char* m_at;
    const char* m_end;
};

// Each thread keeps one parser and its buffers for documents up to a few
// MiB, so that answers of every size skip the parser's allocation and the
// page faults of fresh buffers; the buffers grow to the largest such
// document the thread has read. A document read while that parser is in use
// (a decode inside a decode) gets its own.
thread_local bool reusableParserBusy = false;
// The limit is inclusive: a document of exactly 4 MiB still uses its thread's parser.
constexpr qsizetype largeDocument = 4 * 1024 * 1024;

// Larger documents share one parser for the whole process instead: one set
// of buffers (some four times the document) rather than one per thread, and
// dropped by the first decode that comes when no large document was read
// for a while. Fresh buffers for every large document would cost their page
// faults, about as much as parsing it. A document beyond the limit, or one
// that comes while the shared parser is in use, gets a parser of its own,
// freed with it.
constexpr qsizetype sharedParserLimit = 32 * 1024 * 1024;
constexpr std::chrono::seconds sharedParserIdle{20};

// The two atomics are kept outside the mutex so that small decodes can test for idleness without
// locking; the parser itself may be touched only by the lock's owner.
struct SharedParser {
    std::mutex mutex;
    simdjson::dom::parser parser; // guarded by mutex
    std::atomic<bool> holdsBuffers{false};
    std::atomic<qint64> lastUse{0}; // steady clock, in milliseconds

    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Frees the buffers when the parser has not been used for a while.
    void dropWhenIdle()
    {
        if (!holdsBuffers.load(std::memory_order_relaxed)
            || now() - lastUse.load(std::memory_order_relaxed)
                < std::chrono::duration_cast<std::chrono::milliseconds>(sharedParserIdle).count())
            return;
        // Does not wait: if another thread has the lock, the parser is in use and its buffers
        // should stay.
        std::unique_lock lock(mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        // Assigning a new, empty parser releases the old one's buffers; the next large document
        // allocates them afresh.
        parser = simdjson::dom::parser();
        holdsBuffers.store(false, std::memory_order_relaxed);
    }
};

SharedParser& sharedParser()
{
    static SharedParser shared;
    return shared;
}

} // namespace

// Keeps everything a tape points to alive: the parser, the share and the deferred store. A
// Document has to be destroyed on the thread that created it, since the busy flag is thread-local
// and a mutex may be unlocked only by the thread that locked it.
struct Document::Impl {
    simdjson::dom::parser* parser = nullptr;
    std::unique_ptr<simdjson::dom::parser> own;
    bool borrowed = false;
    std::unique_lock<std::mutex> sharedLock; // held while the shared parser's document is read
    std::optional<JSONValue> fallback;
    StringShare share;
    DeferredValues deferred;
    TapeDocument tape{};

    explicit Impl(size_t bytes) : share(bytes), deferred(bytes) {}
    ~Impl()
    {
        if (borrowed)
            reusableParserBusy = false;
        // Runs before the members are destroyed, so the time is recorded while the lock is still
        // held. The lock is released afterwards by its own destructor.
        if (sharedLock.owns_lock())
            sharedParser().lastUse.store(SharedParser::now(), std::memory_order_relaxed);
    }
};

// Tries the parsers from cheapest to dearest: the thread's own up to 4 MiB, the shared one up to
// 32 MiB, and a new one if the size or current use rules those out. If parsing fails, the
// exception destroys m_impl, which clears the busy flag or releases the lock.
Document::Document(const QByteArray& json) : m_impl(std::make_unique<Impl>(size_t(json.size())))
{
    Impl& d = *m_impl;
    SharedParser& shared = sharedParser();
    if (json.size() <= largeDocument) {
        shared.dropWhenIdle();
        if (!reusableParserBusy) {
            static thread_local simdjson::dom::parser reusable;
            // The tape points into this parser's buffers, and another parse would overwrite them.
            // The flag makes a nested decode choose a different parser until this Document is
            // gone.
            reusableParserBusy = true;
            d.borrowed = true;
            d.parser = &reusable;
        }
    } else if (json.size() <= sharedParserLimit) {
        std::unique_lock lock(shared.mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            d.sharedLock = std::move(lock);
            d.parser = &shared.parser;
            shared.holdsBuffers.store(true, std::memory_order_relaxed);
        }
    }
    if (!d.parser) {
        d.own = std::make_unique<simdjson::dom::parser>();
        d.parser = d.own.get();
    }

    // simdjson reads a little past the end: the bytes are copied unless the
    // array has that much room of its own.
    const bool padded = json.capacity() - json.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    // The third argument asks simdjson to make a padded copy, so it is true exactly when the
    // array's spare capacity is too small.
    const simdjson::error_code error = d.parser->parse(json.constData(), size_t(json.size()), !padded).get(root);
    if (!error) {
        const simdjson::dom::document& doc = d.parser->doc;
        d.tape = {reinterpret_cast<const quint64*>(doc.tape.get()), reinterpret_cast<const quint8*>(doc.string_buf.get()),
                  &d.share, &d.deferred};
        return;
    }
    if (error == simdjson::NUMBER_ERROR) {
        // simdjson refuses whole numbers beyond 64 bits, which JSON allows.
        if (std::optional<JSONValue> value = StrictReader(json).read()) {
            // The tape stays empty in this case, so callers have to look at fallback() before they
            // use root().
            d.fallback = *std::move(value);
            return;
        }
    }
    // Reports simdjson's original error also when the strict reader was tried and refused the
    // document too.
    throw DecodeError(QStringLiteral("the data is not valid JSON (%1)").arg(QLatin1String(simdjson::error_message(error))));
}

Document::~Document() = default;

const JSONValue* Document::fallback() const
{
    return m_impl->fallback ? &*m_impl->fallback : nullptr;
}

TapeNode Document::root() const
{
    // Word 0 is the root marker; the document's value starts at word 1.
    return TapeNode(&m_impl->tape, 1);
}

void writeNull(QByteArray& out)
{
    out += "null";
}

void writeBool(QByteArray& out, bool value)
{
    out += value ? "true" : "false";
}

void writeInteger(QByteArray& out, qint64 value)
{
    out += QByteArray::number(value);
}

// 3.0 is written as "3" and 0.5 as "0.5". The range test comes before the cast to qint64, which
// would be undefined for a larger double such as 1e300; those go out in the shortest form that
// reads back as the same double.
void writeNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no such number
        return;
    }
    // A whole number goes out without fraction part or exponent, so that an
    // integer field reads it back.
    if (std::trunc(value) == value && value >= int64Low && value < int64High) {
        out += QByteArray::number(qint64(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Copies runs of plain bytes in one piece and interrupts them only for a quote, a backslash or a
// control character. plainFrom is the start of the run not yet written. Bytes from 0x80 up count
// as plain, so UTF-8 passes through unchanged.
void writeEscaped(QByteArray& out, const char* data, qsizetype size)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(data + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(data + plainFrom, size - plainFrom);
    out += '"';
}

} // namespace

void writeString(QByteArray& out, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    writeEscaped(out, utf8.constData(), utf8.size());
}

void writeKey(QByteArray& out, std::string_view asciiKey)
{
    writeEscaped(out, asciiKey.data(), qsizetype(asciiKey.size()));
    out += ':';
}

namespace {

// The view points into the chunk's storage and is usable only while the chunk is alive.
std::string_view chunkText(const quint8* bytes, quint64 word)
{
    const quint8* at = bytes + (word & 0x00FFFFFFFFFFFFFF);
    quint32 length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// QString's order of two member names given as UTF-8: byte order for ASCII,
// UTF-16 code units otherwise (which differs from code points above U+FFFF).
bool nameLess(std::string_view a, std::string_view b)
{
    if (isAscii(a) && isAscii(b))
        return a < b;
    // U+1F600 starts with the unit D83D and so sorts before U+FF5E, although its UTF-8 bytes sort
    // after. Comparing bytes here would order members differently from the decoded object.
    return textFromCheckedUtf8(a) < textFromCheckedUtf8(b);
}

// Writes a value from a chunk without building JSONValues. The text has to equal what writeValue()
// gives for the decoded value, so members are sorted, duplicates dropped and wide integers
// formatted by the same rules as there.
void writeTape(QByteArray& out, const quint64* words, const quint8* bytes, size_t index)
{
    const quint64 word = words[index];
    // Reads the data word after a number's type word; the argument serves only to select the type
    // of the result.
    const auto bits = [&]<class T>(T) {
        T value;
        std::memcpy(&value, &words[index + 1], sizeof value);
        return value;
    };
    switch (char(word >> 56)) {
    case '"': {
        const std::string_view text = chunkText(bytes, word);
        writeEscaped(out, text.data(), qsizetype(text.size()));
        return;
    }
    case 'l': writeInteger(out, bits(qint64())); return;
    case 'u': // a wide integer, never in integer form
        out += QByteArray::number(double(bits(quint64())), 'g', QLocale::FloatingPointShortest);
        return;
    case 'd': writeNumber(out, bits(double())); return;
    case 't': writeBool(out, true); return;
    case 'f': writeBool(out, false); return;
    case '[': {
        out += '[';
        // The opening word points one past the closing bracket, so one less is the closing word
        // itself, where the elements end. An empty array has it at index + 1 and the loop does not
        // run.
        const size_t end = size_t(quint32(word)) - 1;
        for (size_t i = index + 1; i < end; i = afterTapeValue(words, i)) {
            if (i != index + 1)
                out += ',';
            writeTape(out, words, bytes, i);
        }
        out += ']';
        return;
    }
    case '{': {
        struct Entry {
            std::string_view name;
            size_t value;
        };
        std::vector<Entry> entries;
        const size_t end = size_t(quint32(word)) - 1;
        // A name takes one word and its value follows at i + 1, so the next name is found by
        // stepping over that value.
        for (size_t i = index + 1; i < end; i = afterTapeValue(words, i + 1))
            entries.push_back({chunkText(bytes, words[i]), i + 1});
        // Stability keeps equal names in document order, so the entry the loop below keeps is the
        // last one in the document.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return nameLess(a.name, b.name); });
        out += '{';
        bool first = true;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 < entries.size() && entries[i].name == entries[i + 1].name)
                continue; // a later member of the same name follows
            if (!first)
                out += ',';
            first = false;
            writeEscaped(out, entries[i].name.data(), qsizetype(entries[i].name.size()));
            out += ':';
            writeTape(out, words, bytes, entries[i].value);
        }
        out += '}';
        return;
    }
    default: writeNull(out); return;
    }
}

} // namespace

// Returns false, with nothing written, for a value that is not deferred. A deferred one is written
// from its decoded form if that exists and otherwise from the tape, so writing never causes a
// decode.
bool DeferredValues::writeUnread(QByteArray& out, const JSONValue& value)
{
    if (value.m_tag != JSONValue::Tag::deferred)
        return false;
    DeferredChunk* chunk = value.m_payload.chunk;
    if (const JSONValue* decoded = chunk->decodedIfMade(value.m_index)) {
        writeValue(out, *decoded);
        return true;
    }
    writeTape(out, chunk->words(), chunk->bytes(), value.m_index);
    return true;
}

// Deferred values have to be handled first, which saves decoding a document's untouched parts
// merely to write them again. Arrays and objects recurse through this function, so deferred values
// nested in them take the same short way.
void writeValue(QByteArray& out, const JSONValue& value)
{
    if (DeferredValues::writeUnread(out, value))
        return;
    switch (value.kind()) {
    case JSONValue::Kind::string: writeString(out, *value.string()); return;
    case JSONValue::Kind::number:
        // The exact integer is tried first, because going through a double would lose digits above
        // 2^53: 9007199254740993 would come out as 9007199254740992.
        if (const std::optional<qint64> exact = value.exactInteger())
            writeInteger(out, *exact);
        else if (value.isWideInteger()) // never in integer form: it would read back as one
            out += QByteArray::number(*value.number(), 'g', QLocale::FloatingPointShortest);
        else
            writeNumber(out, *value.number());
        return;
    case JSONValue::Kind::boolean: writeBool(out, *value.boolean()); return;
    case JSONValue::Kind::object: {
        out += '{';
        bool first = true;
        const JSONValue::Object& members = *value.object();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        return;
    }
    case JSONValue::Kind::array: {
        out += '[';
        bool first = true;
        for (const JSONValue& element : *value.array()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element);
        }
        out += ']';
        return;
    }
    case JSONValue::Kind::null: writeNull(out); return;
    }
}

} // namespace detail
} // namespace korvanel::json
