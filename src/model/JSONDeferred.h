#pragma once
// The codec's own: loosely typed members kept in their parsed form until
// first read (JSONValue's deferred case).
//
// A chunk is one block holding copies of parts of simdjson's tape (the
// words from the front) and of the texts they point to (from the back),
// for the deferred values of one document. Each value is a word holding
// its decoded JSONValue once made, then its tape words, whose string
// offsets and container links are rewritten to point into the chunk; it is
// decoded by the same tape walk as any other member. Values refer to their
// chunk, which lives as long as one of them and is freed with the decoded
// values it keeps.

#include "model/JSONValue.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <new>

namespace korvanel::json::detail {

struct TapeDocument;

struct DeferredChunk {
    std::atomic<qint64> references;
    std::atomic<qint32> decodedCount{0};
    quint32 wordsUsed = 0; // from the front
    size_t bytesFree = 0;  // from the back: the texts start at bytes() + bytesFree
    size_t capacity = 0;   // bytes after the header

    // The word before each value holds its decoded value once made.
    using DecodedSlot = std::atomic<const JSONValue*>;

    quint64* words() { return reinterpret_cast<quint64*>(this + 1); }
    const quint64* words() const { return reinterpret_cast<const quint64*>(this + 1); }
    quint8* bytes() { return reinterpret_cast<quint8*>(this + 1); }

    static DeferredChunk* make(size_t capacity, qint64 references);
    static void release(DeferredChunk* chunk, qint64 count = 1);

    // The tape word of the value at `index`.
    quint64 word(quint32 index) const { return words()[index]; }
    // The value at `index`, decoded on the first call.
    const JSONValue& decoded(quint32 index);
    // The decoded value at `index` if it was made already, else nullptr.
    const JSONValue* decodedIfMade(quint32 index);
    DecodedSlot& decodedSlot(size_t index) { return *std::launder(reinterpret_cast<DecodedSlot*>(words() + index - 1)); }
};
static_assert(sizeof(DeferredChunk) % alignof(quint64) == 0);
static_assert(sizeof(DeferredChunk::DecodedSlot) == sizeof(quint64) && alignof(DeferredChunk::DecodedSlot) <= alignof(quint64));

// Copies members of one parsed document into chunks; one per document.
class DeferredValues {
public:
    explicit DeferredValues(size_t documentBytes) : m_documentBytes(documentBytes) {}
    ~DeferredValues();
    DeferredValues(const DeferredValues&) = delete;
    DeferredValues& operator=(const DeferredValues&) = delete;

    // The value at `index` of `document`'s tape (a string, array or object),
    // deferred.
    JSONValue make(const TapeDocument& document, size_t index);

    // Writes `value` as JSON from its chunk when it is deferred and not read
    // yet, exactly as the decoded value would be written (members in
    // QString order, the last of a name twice, numbers and texts as
    // writeValue writes them). False when it is not such a value.
    static bool writeUnread(QByteArray& out, const JSONValue& value);

private:
    void finishChunk();

    // Counted for the values made from the current chunk, then settled
    // with one atomic step when the chunk is finished.
    static constexpr qint64 reservation = qint64(1) << 40;

    size_t m_documentBytes;
    DeferredChunk* m_chunk = nullptr;
    qint64 m_made = 0;
};

} // namespace korvanel::json::detail
