#pragma once
// Archives made by a test, through libzip's writer: stored or deflated
// entries, names with or without the UTF-8 flag, folder and link entries
// by their Unix attributes, and a helper that damages one stored entry.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvanel::test {

class ZipBuilder {
public:
    enum class Compression { stored, deflated };
    enum class NameFlag { utf8, none };

    ZipBuilder& file(const QString& name, const QByteArray& bytes, Compression compression = Compression::deflated,
                     NameFlag flag = NameFlag::utf8);
    // A folder entry by its attributes (the name is used as given).
    ZipBuilder& folder(const QString& name);
    // A symbolic link entry whose content is the link's target.
    ZipBuilder& link(const QString& name, const QByteArray& target);

    // Writes the archive; false (with a warning) when libzip fails.
    bool write(const QString& path) const;

    // Flips the byte right after the first occurrence of `marker` in the
    // file (place the marker in a stored entry): its CRC no longer matches.
    static bool flipByteAfter(const QString& path, const QByteArray& marker);
    // Cuts the file to `size` bytes.
    static bool truncate(const QString& path, qint64 size);

private:
    enum class Kind { file, folder, link };
    struct Entry {
        Kind kind;
        QString name;
        QByteArray bytes;
        Compression compression;
        NameFlag flag;
    };
    QList<Entry> m_entries;
};

// EPUB books on the ZIP builder: a container naming the package, an OPF
// package with its manifest and spine, chapters, and anything else.
class EpubBuilder {
public:
    struct Item {
        QString id;
        QString href;
        QString properties;
    };

    EpubBuilder();

    // "META-INF/container.xml" naming `packagePath`; none when never called
    // or called with an empty path.
    EpubBuilder& container(const QString& packagePath);
    EpubBuilder& rawContainer(const QByteArray& xml);
    // The package file at `path`, made from the items and spine added.
    EpubBuilder& package(const QString& path, const QString& title = QString(), const QString& extraMetadata = QString());
    EpubBuilder& rawPackage(const QString& path, const QByteArray& xml);
    EpubBuilder& item(const QString& id, const QString& href, const QString& properties = QString());
    EpubBuilder& itemref(const QString& idref, bool linear = true);
    // A chapter file (added as an item and in the spine when `inSpine`).
    EpubBuilder& chapter(const QString& id, const QString& path, const QString& bodyHTML, bool inSpine = true);
    EpubBuilder& entry(const QString& path, const QByteArray& bytes,
                       ZipBuilder::Compression compression = ZipBuilder::Compression::deflated);

    bool write(const QString& path) const;

    static QByteArray xhtml(const QString& bodyHTML);

private:
    QByteArray packageXML() const;

    ZipBuilder m_zip;
    QList<Item> m_items;
    QList<std::pair<QString, bool>> m_spine;
    QString m_packagePath;
    QString m_title;
    QString m_extraMetadata;
    QString m_packageRelativeBase;
    bool m_madePackage = false;
};

} // namespace korvanel::test
