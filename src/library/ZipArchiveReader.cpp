/*
 * Lists, looks up and inflates the entries of one ZIP archive through zipEngine(), a table of
 * libzip functions. The constructor opens the archive or throws, so the other methods rely on a
 * valid handle. An Entry from entry or find carries the index that extract later opens. read is
 * extract with a BoundedChunkCollector as its consumer, and libzip's failures surface as
 * ZipArchiveError.
 */
#include "library/ZipArchiveReader.h"

#include "base/engines/ZipEngine.h"

#include <QFile>

#include <sys/stat.h>

namespace korvanel {
namespace {

// Directory bit of the MS-DOS attributes.
constexpr zip_uint32_t dosDirectory = 0x10;

// Holds one entry open for the length of an extraction. The destructor serves the exception path
// and drops the closing code; the normal path must call close to learn of it.
class OpenEntry {
public:
    OpenEntry(zip_t* archive, quint64 index) : m_file(zipEngine()->zip_fopen_index(archive, index, 0))
    {
        // The error lies in the archive, as there is no file handle to ask yet.
        if (!m_file)
            throw ZipArchiveError(zipEngine()->zip_error_code_zip(zipEngine()->zip_get_error(archive)));
    }
    ~OpenEntry()
    {
        if (m_file)
            zipEngine()->zip_fclose(m_file);
    }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

    zip_file_t* get() const { return m_file; }

    // Closes the entry; a failure at the end (libzip checks the CRC there) throws.
    void close()
    {
        const int code = zipEngine()->zip_fclose(m_file);
        // zip_fclose frees the handle even when it reports an error. Cleared before the throw, or
        // the destructor would close it a second time.
        m_file = nullptr;
        if (code != 0)
            throw ZipArchiveError(code);
    }

private:
    zip_file_t* m_file;
};

} // namespace

// A CRC mismatch has its own text; other codes share the general one, and the code itself stays
// readable through zipCode.
ZipArchiveError::ZipArchiveError(int zipCode)
    : MediaFailure(zipCode == ZIP_ER_CRC ? checksumText() : notAnArchiveText())
    , m_zipCode(zipCode)
{
}

QString ZipArchiveError::notAnArchiveText()
{
    return QStringLiteral("Файл не является ZIP-архивом или повреждён.");
}

QString ZipArchiveError::checksumText()
{
    return QStringLiteral("Архив повреждён: контрольная сумма не совпадает.");
}

ZipArchiveReader::ZipArchiveReader(const QString& path)
{
    // Without libzip's module no archive opens, as an unreadable one does not.
    if (!zipEngine())
        throw ZipArchiveError(ZIP_ER_OPEN);
    int error = 0;
    m_archive = zipEngine()->zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_archive)
        throw ZipArchiveError(error);
}

ZipArchiveReader::~ZipArchiveReader()
{
    // Discarding frees the archive without writing anything back, which suits one opened for
    // reading.
    if (m_archive)
        zipEngine()->zip_discard(m_archive);
}

qint64 ZipArchiveReader::entryCount() const
{
    return qint64(zipEngine()->zip_get_num_entries(m_archive, 0));
}

ZipArchiveReader::Entry ZipArchiveReader::entry(quint64 index) const
{
    zip_stat_t stat;
    zipEngine()->zip_stat_init(&stat);
    if (zipEngine()->zip_stat_index(m_archive, index, 0, &stat) != 0)
        throw ZipArchiveError(zipEngine()->zip_error_code_zip(zipEngine()->zip_get_error(m_archive)));
    Entry entry;
    entry.index = index;
    entry.path = QString::fromUtf8(stat.name ? stat.name : "");
    // Fields libzip does not mark as valid become 0. Sizes are capped at the signed maximum, since
    // a larger one would turn negative and pass the limit test in read.
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
    entry.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX)) : 0;
    entry.crc = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;

    // Zeros here mean that a failed attribute call leaves the directory bit unset, and the name
    // alone decides.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zipEngine()->zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX) {
        // Unix systems keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, a
        // symbolic link with mode 777.
        const mode_t mode = mode_t(attributes >> 16);
        if (S_ISLNK(mode))
            entry.kind = EntryKind::symbolicLink;
        else if (S_ISDIR(mode))
            entry.kind = EntryKind::directory;
    } else if (system == ZIP_OPSYS_DOS && (attributes & dosDirectory)) {
        entry.kind = EntryKind::directory;
    }
    // A trailing slash marks a directory when the attributes do not. A symbolic link keeps its
    // kind.
    if (entry.kind == EntryKind::file && entry.path.endsWith(QLatin1Char('/')))
        entry.kind = EntryKind::directory;
    return entry;
}

std::optional<ZipArchiveReader::Entry> ZipArchiveReader::find(const QString& path) const
{
    // The name is passed as a C string, which would end at the NUL and match a shorter name.
    if (path.contains(QChar(0)))
        return std::nullopt;
    const zip_int64_t index = zipEngine()->zip_name_locate(m_archive, path.toUtf8().constData(), 0);
    if (index < 0)
        return std::nullopt;
    return entry(quint64(index));
}

// Chunks reach the consumer before the CRC is known, so what it gathered counts only once this
// returns normally.
void ZipArchiveReader::extract(const Entry& entry, const std::function<void(const char* data, qsizetype size)>& consume) const
{
    OpenEntry file(m_archive, entry.index);
    char buffer[chunkSize];
    for (;;) {
        const zip_int64_t read = zipEngine()->zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0)
            throw ZipArchiveError(zipEngine()->zip_error_code_zip(zipEngine()->zip_file_get_error(file.get())));
        if (read == 0)
            break;
        consume(buffer, qsizetype(read));
    }
    file.close();
}

QByteArray ZipArchiveReader::read(const Entry& entry, qint64 limit, const std::function<void()>& tooLarge) const
{
    if (entry.size > limit)
        tooLarge();
    // The declared size may be missing or too small, so the real output is bounded as well. With a
    // limit of 20000, an entry declaring 100 bytes but yielding 16384 and then 5000 is refused at
    // the second chunk.
    BoundedChunkCollector collector(limit, tooLarge);
    extract(entry, [&collector](const char* data, qsizetype size) { collector.append(data, size); });
    return collector.take();
}

BoundedChunkCollector::BoundedChunkCollector(qint64 limit, std::function<void()> tooLarge)
    : m_limit(limit)
    , m_tooLarge(std::move(tooLarge))
{
}

void BoundedChunkCollector::append(const char* data, qsizetype size)
{
    // Summed in 64 bits; a total exactly at the limit is accepted.
    if (qint64(m_bytes.size()) + qint64(size) > m_limit) {
        m_tooLarge();
        // Reached when the callback returns normally, so an oversized entry cannot pass as a
        // shortened one.
        throw std::logic_error("a bound's failure must throw");
    }
    m_bytes.append(data, size);
}

bool isSafeEntryName(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringView name(path);
    // Compares whole components, so "a/../b" is refused while "a..b" passes. The end position is
    // included for the empty component after a trailing slash; the next start then lies past it
    // and ends the loop.
    for (qsizetype start = 0; start <= name.size();) {
        qsizetype end = name.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = name.size();
        if (name.mid(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace korvanel
