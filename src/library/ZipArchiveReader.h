#pragma once
// The one reader of ZIP archives (manga pages, books, imports) over libzip.
// Opened read-only with libzip's consistency checks; one reader per call,
// never shared between threads. Entry names are archive keys only: nothing
// is ever extracted to the disk under them.
//
// Names are read with libzip's default flags, for the listing and for the
// lookup alike: UTF-8 when the entry's UTF-8 flag is set, and also when an
// unflagged name is valid UTF-8; code page 437 otherwise.

#include "library/LocalMediaError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct zip;

namespace korvanel {

// libzip's failure with a Russian text of ours; libzip's code is kept.
class ZipArchiveError : public MediaFailure {
public:
    explicit ZipArchiveError(int zipCode);
    int zipCode() const { return m_zipCode; }

    static QString notAnArchiveText();
    static QString checksumText();

private:
    int m_zipCode;
};

class ZipArchiveReader {
public:
    static constexpr qsizetype chunkSize = 16'384;

    enum class EntryKind { file, directory, symbolicLink };

    struct Entry {
        quint64 index = 0;
        QString path;
        EntryKind kind = EntryKind::file;
        qint64 size = 0;           // declared uncompressed size
        qint64 compressedSize = 0; // declared compressed size
        quint32 crc = 0;           // declared CRC-32
    };

    // Throws ZipArchiveError when the file is no readable archive.
    explicit ZipArchiveReader(const QString& path);
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    qint64 entryCount() const;
    // The entry at `index` of the central directory.
    Entry entry(quint64 index) const;
    // The entry named exactly `path` (case-sensitive), or nothing.
    std::optional<Entry> find(const QString& path) const;

    // Inflates the entry in 16 KiB chunks and hands each to `consume`, to
    // the end, so that libzip checks the CRC. An exception of `consume`
    // stops the extraction and passes out unchanged; damaged data or a CRC
    // mismatch throws ZipArchiveError.
    void extract(const Entry& entry, const std::function<void(const char* data, qsizetype size)>& consume) const;

    // The entry's bytes, refused with `tooLarge` when it declares more than
    // `limit` bytes (before anything is inflated) or produces more.
    QByteArray read(const Entry& entry, qint64 limit, const std::function<void()>& tooLarge) const;

private:
    zip* m_archive = nullptr;
};

// Gathers extracted chunks up to a bound: a chunk that would carry the
// total past `limit` calls `tooLarge` (which throws) before it is kept.
class BoundedChunkCollector {
public:
    BoundedChunkCollector(qint64 limit, std::function<void()> tooLarge);
    void append(const char* data, qsizetype size);
    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    qint64 m_limit;
    std::function<void()> m_tooLarge;
    QByteArray m_bytes;
};

// Whether an entry name may stand for a page or a chapter: no NUL, no
// leading "/" and no ".." component.
bool isSafeEntryName(const QString& path);

} // namespace korvanel
