#pragma once
// ZIP archives made by the tests with libzip, and the raw-byte edits that
// make hostile ones out of them (a false size, a damaged CRC, renamed
// entries), for the settings archive's tests and benchmark.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace korvanel::testing {

struct ZipEntry {
    QByteArray name = {};
    QByteArray data = {};
    bool directory = false;
    bool symlink = false;
    bool stored = true;
    bool encrypted = false;
    qint64 zeros = 0; // when set, the entry is this many zero bytes (made lazily)
};

namespace detail {

struct ZeroSource {
    zip_uint64_t size = 0;
    zip_uint64_t position = 0;
    zip_error_t error;
};

inline zip_int64_t zeroSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<ZeroSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: source->position = 0; return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, source->size - source->position);
        std::memset(data, 0, n);
        source->position += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = source->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

inline quint32 u16(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}
inline quint32 u32(const QByteArray& b, qsizetype at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}
inline void put16(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 2; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
inline void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
inline void put64(QByteArray& b, qsizetype at, quint64 v)
{
    put32(b, at, quint32(v & 0xffffffffu));
    put32(b, at + 4, quint32(v >> 32));
}

inline qsizetype endRecordOf(const QByteArray& b)
{
    const qsizetype eocd = b.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (eocd < 0)
        throw std::runtime_error("no end of central directory");
    return eocd;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fixture");
    return file.readAll();
}
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fixture");
}

// The offsets of the central record and the local header of `name`.
inline std::pair<qsizetype, qsizetype> headersOf(const QByteArray& b, const QByteArray& name)
{
    qsizetype at = qsizetype(u32(b, endRecordOf(b) + 16));
    while (b.mid(at, 4) == QByteArrayLiteral("PK\x01\x02")) {
        const quint32 nameLength = u16(b, at + 28);
        if (b.mid(at + 46, nameLength) == name)
            return {at, qsizetype(u32(b, at + 42))};
        at += 46 + nameLength + u16(b, at + 30) + u16(b, at + 32);
    }
    throw std::runtime_error("no such entry");
}

} // namespace detail

// Writes an archive of `entries` at `path`.
inline void makeZip(const QString& path, const QList<ZipEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open");
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.directory) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = nullptr;
            if (entry.zeros > 0) {
                auto* state = new detail::ZeroSource;
                state->size = zip_uint64_t(entry.zeros);
                zip_error_init(&state->error);
                source = zip_source_function(archive, detail::zeroSourceCallback, state);
            } else {
                source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            }
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0)
            throw std::runtime_error("zip add");
        const auto at = zip_uint64_t(index);
        if (!entry.directory)
            zip_set_file_compression(archive, at, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
        if (entry.symlink)
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        if (entry.encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0)
            throw std::runtime_error("zip encryption");
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("zip_close");
    }
}

// Sets the uncompressed size that both headers of `name` declare.
inline void declareSize(const QString& path, const QByteArray& name, quint32 size)
{
    QByteArray b = detail::readAll(path);
    const auto [central, local] = detail::headersOf(b, name);
    detail::put32(b, central + 24, size);
    detail::put32(b, local + 22, size);
    detail::writeAll(path, b);
}

// Flips the first byte of the CRC that both headers of `name` hold.
inline void damageCRC(const QString& path, const QByteArray& name)
{
    QByteArray b = detail::readAll(path);
    const auto [central, local] = detail::headersOf(b, name);
    b[central + 16] = char(b[central + 16] ^ 0xff);
    b[local + 14] = char(b[local + 14] ^ 0xff);
    detail::writeAll(path, b);
}

// Replaces every occurrence of `from` by `to` (of the same length) in the
// file: a name in both headers, a byte of stored data.
inline void replaceBytes(const QString& path, const QByteArray& from, const QByteArray& to)
{
    if (from.size() != to.size())
        throw std::logic_error("replaceBytes keeps the length");
    QByteArray b = detail::readAll(path);
    b.replace(from, to);
    detail::writeAll(path, b);
}

// Sets the entry count that the end record declares (both of its fields).
inline void declareEntryCount(const QString& path, quint16 count)
{
    QByteArray b = detail::readAll(path);
    const qsizetype eocd = detail::endRecordOf(b);
    detail::put16(b, eocd + 8, count);
    detail::put16(b, eocd + 10, count);
    detail::writeAll(path, b);
}

// Ends the archive as a ZIP64 writer does: a ZIP64 end record with the
// counts, size and offset of the directory, its locator, and an end record
// whose fields all say "see ZIP64".
inline void useZip64End(const QString& path)
{
    QByteArray b = detail::readAll(path);
    const qsizetype eocd = detail::endRecordOf(b);
    const quint32 count = detail::u16(b, eocd + 10);
    const quint32 size = detail::u32(b, eocd + 12);
    const quint32 offset = detail::u32(b, eocd + 16);
    QByteArray end(56 + 20 + 22, '\0');
    end.replace(0, 4, "PK\x06\x06");
    detail::put64(end, 4, 44);  // the record's size after this field
    detail::put16(end, 12, 45); // made by and needed: ZIP64
    detail::put16(end, 14, 45);
    detail::put64(end, 24, count);
    detail::put64(end, 32, count);
    detail::put64(end, 40, size);
    detail::put64(end, 48, offset);
    end.replace(56, 4, "PK\x06\x07");
    detail::put64(end, 56 + 8, quint64(eocd));
    detail::put32(end, 56 + 16, 1); // disks
    end.replace(76, 4, "PK\x05\x06");
    detail::put16(end, 76 + 8, 0xffff);
    detail::put16(end, 76 + 10, 0xffff);
    detail::put32(end, 76 + 12, 0xffffffffu);
    detail::put32(end, 76 + 16, 0xffffffffu);
    b.truncate(eocd);
    b += end;
    detail::writeAll(path, b);
}

// Keeps the first `size` bytes of the file.
inline void truncateTo(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.resize(size))
        throw std::runtime_error("cannot truncate the fixture");
}

} // namespace korvanel::testing
