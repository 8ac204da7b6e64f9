/*
 * Builds zip archives, and EPUB books on top of them, from entries collected in memory. The adding
 * methods only record what they are given and return the builder for chaining; nothing reaches the
 * disk until write(). The EPUB side puts files straight into its zip builder but keeps the title,
 * manifest and spine apart, and turns them into the package XML at write time. Two static helpers
 * damage a finished archive by changing one byte or its length.
 */
#include "support/ZipBuilder.h"

#include <QDebug>
#include <QFile>

#include <sys/stat.h>
#include <zip.h>

namespace korvanel::test {

ZipBuilder& ZipBuilder::file(const QString& name, const QByteArray& bytes, Compression compression, NameFlag flag)
{
    m_entries.append(Entry{Kind::file, name, bytes, compression, flag});
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QString& name)
{
    m_entries.append(Entry{Kind::folder, name, QByteArray(), Compression::stored, NameFlag::utf8});
    return *this;
}

// A link is stored as an entry whose content is the target path; the mode set in write() marks it
// as a symbolic link.
ZipBuilder& ZipBuilder::link(const QString& name, const QByteArray& target)
{
    m_entries.append(Entry{Kind::link, name, target, Compression::stored, NameFlag::utf8});
    return *this;
}

// Adds the entries in the order they were recorded and returns false on the first failure. A
// repeated name is such a failure, because zip_file_add is called without ZIP_FL_OVERWRITE.
bool ZipBuilder::write(const QString& path) const
{
    int error = 0;
    // ZIP_TRUNCATE ignores the contents of an existing file, so old entries do not mix with the
    // new ones.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        qWarning() << "zip_open" << error;
        return false;
    }
    for (const Entry& entry : m_entries) {
        // libzip reads the buffer at zip_close, so each entry keeps its own copy.
        zip_source_t* source = nullptr;
        // Empty content needs no buffer, and malloc(0) may return null anyway.
        if (entry.bytes.isEmpty()) {
            source = zip_source_buffer(archive, nullptr, 0, 0);
        } else {
            void* copy = malloc(size_t(entry.bytes.size()));
            memcpy(copy, entry.bytes.constData(), size_t(entry.bytes.size()));
            // The final 1 hands the copy to libzip, which frees it together with the source.
            source = zip_source_buffer(archive, copy, zip_uint64_t(entry.bytes.size()), 1);
        }
        // A name libzip only guesses to be UTF-8 is written without the UTF-8 bit.
        const zip_flags_t nameFlags = entry.flag == NameFlag::utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, nameFlags);
        if (index < 0) {
            qWarning() << "zip_file_add" << entry.name << zip_strerror(archive);
            // The archive takes over the source only when the add succeeds, so here it must be
            // freed by hand. zip_discard then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index),
                                 entry.compression == Compression::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        mode_t mode = S_IFREG | 0644;
        if (entry.kind == Kind::folder)
            mode = S_IFDIR | 0755;
        else if (entry.kind == Kind::link)
            mode = S_IFLNK | 0777;
        // Unix modes sit in the upper 16 bits of the external attributes: a regular file with 0644
        // is 0x81A4, stored as 0x81A40000, and a link with 0777 becomes 0xA1FF0000.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    // The archive is written here, so errors in reading sources or writing the file surface now. A
    // failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        qWarning() << "zip_close" << zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

// Changes the byte right after the first occurrence of `marker` and keeps the file size. With a
// 4-byte marker at offset 10, byte 14 changes; if the file is only 14 bytes long, there is no such
// byte and the result is false.
bool ZipBuilder::flipByteAfter(const QString& path, const QByteArray& marker)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0 || at + marker.size() >= bytes.size())
        return false;
    // XOR with a nonzero value always gives a different byte, for example 0x41 becomes 0x1b.
    bytes[at + marker.size()] = char(bytes[at + marker.size()] ^ 0x5a);
    // readAll() left the position at the end; without the seek the bytes would be appended.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

bool ZipBuilder::truncate(const QString& path, qint64 size)
{
    return QFile::resize(path, size);
}

EpubBuilder::EpubBuilder() = default;

EpubBuilder& EpubBuilder::container(const QString& packagePath)
{
    // An empty path adds no container entry at all.
    if (packagePath.isEmpty())
        return *this;
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                                             "<container version=\"1.0\" "
                                             "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                             "<rootfiles><rootfile full-path=\"")
        + packagePath.toUtf8() + QByteArrayLiteral("\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    m_zip.file(QStringLiteral("META-INF/container.xml"), xml);
    return *this;
}

EpubBuilder& EpubBuilder::rawContainer(const QByteArray& xml)
{
    m_zip.file(QStringLiteral("META-INF/container.xml"), xml);
    return *this;
}

// Records the package data only; the XML is made in write(), so items added later are still
// included. Call this before chapter(), which uses the folder worked out here. A second call
// replaces the first.
EpubBuilder& EpubBuilder::package(const QString& path, const QString& title, const QString& extraMetadata)
{
    m_packagePath = path;
    m_title = title;
    m_extraMetadata = extraMetadata;
    m_madePackage = true;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the trailing slash: "OEBPS/book.opf" gives "OEBPS/", and "book.opf" gives an empty
    // base.
    m_packageRelativeBase = slash < 0 ? QString() : path.left(slash + 1);
    return *this;
}

// Stores the XML as given and leaves the package state alone, so recorded items and spine entries
// do not appear in it.
EpubBuilder& EpubBuilder::rawPackage(const QString& path, const QByteArray& xml)
{
    m_zip.file(path, xml);
    return *this;
}

// Adds a manifest line only, without a file in the archive, so a manifest can name something that
// is absent.
EpubBuilder& EpubBuilder::item(const QString& id, const QString& href, const QString& properties)
{
    m_items.append(Item{id, href, properties});
    return *this;
}

EpubBuilder& EpubBuilder::itemref(const QString& idref, bool linear)
{
    m_spine.append({idref, linear});
    return *this;
}

EpubBuilder& EpubBuilder::chapter(const QString& id, const QString& path, const QString& bodyHTML, bool inSpine)
{
    // `path` is the archive path; the href is relative to the package's folder.
    QString href = path;
    // With the base "OEBPS/", "OEBPS/text/one.xhtml" becomes "text/one.xhtml". A path outside that
    // folder keeps its full archive path as href.
    if (!m_packageRelativeBase.isEmpty() && href.startsWith(m_packageRelativeBase))
        href = href.mid(m_packageRelativeBase.size());
    item(id, href);
    if (inSpine)
        itemref(id);
    m_zip.file(path, xhtml(bodyHTML));
    return *this;
}

EpubBuilder& EpubBuilder::entry(const QString& path, const QByteArray& bytes, ZipBuilder::Compression compression)
{
    m_zip.file(path, bytes, compression);
    return *this;
}

// The body is inserted unescaped, so callers pass markup and must escape plain text themselves.
QByteArray EpubBuilder::xhtml(const QString& bodyHTML)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head></head><body>")
        + bodyHTML.toUtf8() + QByteArrayLiteral("</body></html>");
}

QByteArray EpubBuilder::packageXML() const
{
    QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                                       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    // A null title leaves out dc:title, while an empty but non-null one writes an empty element.
    if (!m_title.isNull())
        xml += QByteArrayLiteral("<dc:title>") + m_title.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</dc:title>");
    xml += m_extraMetadata.toUtf8() + QByteArrayLiteral("</metadata><manifest>");
    for (const Item& item : m_items) {
        xml += QByteArrayLiteral("<item id=\"") + item.id.toHtmlEscaped().toUtf8() + QByteArrayLiteral("\" href=\"")
            + item.href.toHtmlEscaped().toUtf8() + QByteArrayLiteral("\" media-type=\"application/xhtml+xml\"");
        if (!item.properties.isEmpty())
            xml += QByteArrayLiteral(" properties=\"") + item.properties.toHtmlEscaped().toUtf8() + '"';
        xml += QByteArrayLiteral("/>");
    }
    xml += QByteArrayLiteral("</manifest><spine>");
    for (const auto& [idref, linear] : m_spine) {
        xml += QByteArrayLiteral("<itemref idref=\"") + idref.toHtmlEscaped().toUtf8() + '"';
        // Written only for non-linear entries, since an absent attribute means linear.
        if (!linear)
            xml += QByteArrayLiteral(" linear=\"no\"");
        xml += QByteArrayLiteral("/>");
    }
    xml += QByteArrayLiteral("</spine></package>");
    return xml;
}

bool EpubBuilder::write(const QString& path) const
{
    // Working on a copy keeps the builder unchanged, so repeated writes do not pile up package
    // entries under one name.
    ZipBuilder zip = m_zip;
    if (m_madePackage)
        zip.file(m_packagePath, packageXML());
    return zip.write(path);
}

} // namespace korvanel::test
