#pragma once
// Books for the library screen's tests: EPUB files with a one-colour cover
// and TXT files, written into a folder and imported through the store's own
// import, as a person would add them.

#include "library/LocalMediaLibrary.h"
#include "support/ZipBuilder.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace korvanel::test {

inline QByteArray pngOf(const QColor& colour, int width = 120, int height = 180)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return buffer.data();
}

// An EPUB titled `title` whose cover is one colour; its path.
inline QString writeCoveredBook(const QString& folder, const QString& fileName, const QString& title, const QColor& colour)
{
    QString path = QDir(folder).filePath(fileName);
    const bool written =
        EpubBuilder()
            .container(QStringLiteral("OEBPS/content.opf"))
            .package(QStringLiteral("OEBPS/content.opf"), title, QStringLiteral("<meta name=\"cover\" content=\"cover\"/>"))
            .chapter(QStringLiteral("c1"), QStringLiteral("OEBPS/c1.xhtml"),
                     QStringLiteral("<p>吾輩は猫である。名前はまだ無い。</p>"))
            .item(QStringLiteral("cover"), QStringLiteral("cover.png"))
            .entry(QStringLiteral("OEBPS/cover.png"), pngOf(colour))
            .write(path);
    return written ? path : QString();
}

// A TXT book (its title is its file name); its path.
inline QString writeTextBook(const QString& folder, const QString& fileName)
{
    QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QStringLiteral("走れメロス。メロスは激怒した。").toUtf8());
    return path;
}

// An image file of one colour; its path.
inline QString writeImage(const QString& folder, const QString& fileName, const QColor& colour)
{
    QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(pngOf(colour, 90, 90));
    return path;
}

} // namespace korvanel::test
