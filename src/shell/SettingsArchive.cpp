#include "shell/SettingsArchive.h"

#include "base/engines/ZipEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvanel {

namespace {

const QString settingsEntry = QStringLiteral("settings.json");
const QString coversFolder = QStringLiteral("deck-covers");

[[noreturn]] void fail(const char* what)
{
    throw SettingsArchiveError(what);
}

// Opens the chosen file without following a symbolic link and without
// waiting on a FIFO, and checks that it is a regular file within the cap.
int openChosenFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        fail("not a regular file");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail("the file cannot be opened");
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > SettingsArchive::maximumFileSize) {
        ::close(fd);
        fail("not a regular file within the size limit");
    }
    return fd;
}

// A bare settings file: at most 1 MiB, read from the open descriptor.
QByteArray readBareFile(int fd)
{
    const qint64 cap = KorvanelLocalConfiguration::maximumFileSize;
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            ::close(fd);
            fail("the file cannot be read");
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > cap) {
            ::close(fd);
            fail("the settings file is too large");
        }
    }
    ::close(fd);
    return bytes;
}

// Whether an entry name could name anything outside the archive's folder:
// absolute, a ".." part, a backslash, or a control character (libzip shows a
// NUL in a name as a blank, so such a name is no name we look up).
bool isHostileName(const QByteArray& name)
{
    if (name.startsWith('/') || name.contains('\\'))
        return true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    const QList<QByteArray> parts = name.split('/');
    return std::any_of(parts.begin(), parts.end(), [](const QByteArray& part) { return part == ".."; });
}

// Whether an entry is a regular file by its external attributes: a Unix
// mode of another type (link, device, FIFO, folder) or a DOS folder flag is
// not. An entry without a file type counts as regular.
bool isRegularEntry(zip_t* archive, zip_uint64_t index, const QByteArray& name)
{
    if (name.endsWith('/'))
        return false;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zipEngine()->zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys == ZIP_OPSYS_UNIX) {
        const mode_t type = (attributes >> 16) & S_IFMT;
        return type == 0 || type == S_IFREG;
    }
    return (attributes & 0x10) == 0; // FILE_ATTRIBUTE_DIRECTORY
}

// Whether any name in the archive's central directory holds a NUL byte,
// which libzip shows as a blank. Read from the raw directory; an archive
// whose directory this cannot find is left to libzip to refuse.
bool hasNulInNames(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return true;
    const qint64 fileSize = status.st_size;
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    QByteArray tail(qsizetype(tailSize), Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(tailSize), off_t(fileSize - tailSize)) != tailSize)
        return true;
    const auto u16 = [](const char* p) { return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8; };
    const auto u32 = [&](const char* p) { return u16(p) | u16(p + 2) << 16; };
    const qsizetype end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || tail.size() - end < 22)
        return false;
    const char* eocd = tail.constData() + end;
    const quint32 directorySize = u32(eocd + 12);
    const quint32 directoryOffset = u32(eocd + 16);
    if (directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu || qint64(directoryOffset) + directorySize > fileSize)
        return false; // ZIP64 or damaged: libzip decides
    QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
    if (::pread(fd, directory.data(), directorySize, off_t(directoryOffset)) != qint64(directorySize))
        return true;
    qsizetype at = 0;
    while (at + 46 <= directory.size() && directory.mid(at, 4) == QByteArrayLiteral("PK\x01\x02")) {
        const char* record = directory.constData() + at;
        const quint32 nameLength = u16(record + 28);
        if (at + 46 + qsizetype(nameLength) > directory.size())
            return false;
        if (QByteArrayView(record + 46, nameLength).contains('\0'))
            return true;
        at += 46 + nameLength + u16(record + 30) + u16(record + 32);
    }
    return false;
}

// How many central-directory records libzip could read while it opens the
// archive, counted from the raw bytes before it does. libzip tries every end
// record in the last 64 KiB of the file; for one behind a ZIP64 locator it
// reads as many records as the ZIP64 record declares, for any other one the
// larger of the 16-bit count and the records that follow one another in its
// directory (libzip reads on past a count that wrapped). Counting stops once
// it passes `limit`.
qint64 directoryRecordCount(int fd, qint64 limit)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return limit + 1;
    const qint64 fileSize = status.st_size;
    const qint64 tailSize = std::min<qint64>(fileSize, 65535 + 22 + 20);
    const qint64 tailStart = fileSize - tailSize;
    QByteArray tail(qsizetype(tailSize), Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(tailSize), off_t(tailStart)) != tailSize)
        return limit + 1;
    const auto u16 = [](const char* p) { return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8; };
    const auto u32 = [&](const char* p) { return u16(p) | u16(p + 2) << 16; };
    const auto u64 = [&](const char* p) { return quint64(u32(p)) | quint64(u32(p + 4)) << 32; };

    qint64 total = 0;
    for (qsizetype at = tail.indexOf(QByteArrayLiteral("PK\x05\x06")); at >= 0 && at + 22 <= tail.size();
         at = tail.indexOf(QByteArrayLiteral("PK\x05\x06"), at + 1)) {
        const char* end = tail.constData() + at;
        const qint64 position = tailStart + at;
        if (at >= 20 && QByteArrayView(end - 20, 4) == QByteArrayView("PK\x06\x07")) {
            char record[56];
            const quint64 recordOffset = u64(end - 20 + 8);
            if (recordOffset > quint64(fileSize) || quint64(fileSize) - recordOffset < sizeof record
                || ::pread(fd, record, sizeof record, off_t(recordOffset)) != qint64(sizeof record)
                || QByteArrayView(record, 4) != QByteArrayView("PK\x06\x06"))
                continue; // libzip refuses it before any entry
            const quint64 declared = std::max(u64(record + 24), u64(record + 32));
            if (declared > quint64(limit))
                return limit + 1;
            total += qint64(declared);
        } else {
            // libzip refuses an end record of another disk or of unequal
            // counts, and a directory that reaches past it, before any entry.
            if (u32(end + 4) != 0 || u16(end + 8) != u16(end + 10))
                continue;
            const qint64 directorySize = u32(end + 12);
            const qint64 directoryOffset = u32(end + 16);
            if (directoryOffset + directorySize > position)
                continue;
            qint64 records = 0;
            for (qint64 consumed = 0; consumed + 46 <= directorySize; ++records) {
                if (total + records > limit)
                    return limit + 1;
                char header[46];
                if (::pread(fd, header, sizeof header, off_t(directoryOffset + consumed)) != qint64(sizeof header)
                    || QByteArrayView(header, 4) != QByteArrayView("PK\x01\x02"))
                    break;
                consumed += 46 + qint64(u16(header + 28)) + u16(header + 30) + u16(header + 32);
            }
            total += std::max<qint64>(records, u16(end + 10));
        }
        if (total > limit)
            return limit + 1;
    }
    return total;
}

class ArchiveReader {
public:
    explicit ArchiveReader(int fd)
    {
        if (directoryRecordCount(fd, SettingsArchive::maximumEntryCount) > SettingsArchive::maximumEntryCount) {
            ::close(fd);
            fail("the archive has more entries than an export writes");
        }
        if (hasNulInNames(fd)) {
            ::close(fd);
            fail("an entry name holds a NUL");
        }
        int error = 0;
        m_archive = zipEngine() ? zipEngine()->zip_fdopen(fd, ZIP_CHECKCONS, &error) : nullptr;
        if (!m_archive) {
            ::close(fd);
            fail("not a readable ZIP archive");
        }
    }
    ~ArchiveReader() { zipEngine()->zip_discard(m_archive); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Looks at every entry once: fails on a hostile or repeated name or an
    // encrypted entry, and notes the regular ones by name.
    void scan()
    {
        const zip_int64_t count = zipEngine()->zip_get_num_entries(m_archive, 0);
        if (count < 0)
            fail("the archive has no directory");
        QSet<QByteArray> seen;
        for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
            const char* raw = zipEngine()->zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
            zip_stat_t stat;
            if (!raw || zipEngine()->zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
                fail("an entry cannot be read");
            const QByteArray name(raw);
            if (isHostileName(name) || seen.contains(name))
                fail("an entry name is refused");
            seen.insert(name);
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
                fail("an entry is encrypted");
            if (isRegularEntry(m_archive, index, name))
                m_regularEntries.insert(QString::fromUtf8(name), index);
        }
    }

    std::optional<zip_uint64_t> regularEntry(const QString& name) const
    {
        const auto it = m_regularEntries.constFind(name);
        if (it == m_regularEntries.constEnd())
            return std::nullopt;
        return *it;
    }

    // The whole entry, at most `cap` bytes whatever its header says, read
    // to its end so that libzip checks its CRC.
    QByteArray readEntry(zip_uint64_t index, qint64 cap)
    {
        zip_stat_t stat;
        if (zipEngine()->zip_stat_index(m_archive, index, 0, &stat) != 0)
            fail("an entry cannot be read");
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(cap))
            fail("an entry is larger than its cap");
        zip_file_t* file = zipEngine()->zip_fopen_index(m_archive, index, 0);
        if (!file)
            fail("an entry cannot be opened");
        QByteArray bytes;
        bool ok = true;
        if (stat.valid & ZIP_STAT_SIZE) {
            // Straight into a buffer of the declared size; then one byte
            // more must find the end, which is also where libzip checks the
            // CRC. An entry longer than its header says fails.
            bytes.resize(qsizetype(stat.size));
            qsizetype filled = 0;
            while (ok && filled < bytes.size()) {
                const zip_int64_t n = zipEngine()->zip_fread(file, bytes.data() + filled, zip_uint64_t(bytes.size() - filled));
                if (n < 0)
                    ok = false;
                else if (n == 0)
                    break;
                else
                    filled += qsizetype(n);
            }
            bytes.truncate(filled);
            char probe = 0;
            ok = ok && zipEngine()->zip_fread(file, &probe, 1) == 0;
        } else {
            char chunk[64 * 1024];
            for (;;) {
                // One byte past the cap tells an entry over it.
                const qint64 room = cap + 1 - bytes.size();
                const zip_int64_t n = zipEngine()->zip_fread(file, chunk, zip_uint64_t(std::min<qint64>(room, sizeof chunk)));
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0)
                    break;
                bytes.append(chunk, qsizetype(n));
                if (bytes.size() > cap) {
                    ok = false;
                    break;
                }
            }
        }
        const int closed = zipEngine()->zip_fclose(file);
        if (!ok || closed != 0)
            fail("an entry is damaged or larger than its cap");
        m_readSize += bytes.size();
        if (m_readSize > SettingsArchive::maximumReadSize)
            fail("the archive's entries are larger than the total cap");
        return bytes;
    }

private:
    zip_t* m_archive = nullptr;
    QMap<QString, zip_uint64_t> m_regularEntries;
    qint64 m_readSize = 0;
};

} // namespace

void SettingsArchive::write(const QString& path, const QByteArray& settingsJSON, const QList<DeckCoverStore::CoverFile>& covers)
{
    int error = 0;
    zip_t* archive =
        zipEngine() ? zipEngine()->zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        fail("the archive cannot be created");
    const auto add = [&](const QString& name, const QByteArray& bytes, bool stored) {
        // The buffers outlive zip_close: libzip reads them only then.
        zip_source_t* source = zipEngine()->zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return false;
        const zip_int64_t index = zipEngine()->zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zipEngine()->zip_source_free(source);
            return false;
        }
        return !stored || zipEngine()->zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    };
    bool ok = zipEngine()->zip_dir_add(archive, coversFolder.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0
        && add(settingsEntry, settingsJSON, false);
    QSet<QString> added;
    for (const DeckCoverStore::CoverFile& cover : covers) {
        if (!ok)
            break;
        if (added.contains(cover.fileName)) // two decks share one file
            continue;
        added.insert(cover.fileName);
        ok = add(coversFolder + u'/' + cover.fileName, cover.bytes, true);
    }
    if (!ok || zipEngine()->zip_close(archive) != 0) {
        zipEngine()->zip_discard(archive);
        fail("the archive cannot be written");
    }
}

SettingsArchive::Contents SettingsArchive::read(const QString& path)
{
    const int fd = openChosenFile(path);
    Contents contents;
    if (QFileInfo(path).suffix().compare(u"zip", Qt::CaseInsensitive) != 0) {
        contents.configuration = KorvanelLocalConfiguration::read(readBareFile(fd));
        return contents;
    }

    contents.isArchive = true;
    ArchiveReader reader(fd);
    reader.scan();
    const std::optional<zip_uint64_t> settings = reader.regularEntry(settingsEntry);
    if (!settings)
        fail("the archive has no settings file");
    contents.configuration =
        KorvanelLocalConfiguration::read(reader.readEntry(*settings, KorvanelLocalConfiguration::maximumFileSize));

    if (contents.configuration.deckCoverFiles) {
        for (const QString& name : *contents.configuration.deckCoverFiles) {
            if (contents.coverFiles.contains(name) || !DeckCoverStore::isSafeFileName(name))
                continue;
            const std::optional<zip_uint64_t> entry = reader.regularEntry(coversFolder + u'/' + name);
            if (!entry)
                continue;
            QByteArray bytes = reader.readEntry(*entry, maximumCoverSize);
            if (DeckCoverStore::isImage(bytes))
                contents.coverFiles.insert(name, std::move(bytes));
        }
    }
    return contents;
}

} // namespace korvanel
