/*
 * Turns a book file into a list of page strings, with a title and cover where an EPUB provides
 * them. load() picks the route by extension: a plain text file is decoded whole and paginated,
 * while an EPUB is followed from its container file to its package file, then chapter by chapter
 * through decoding, tag removal and pagination. Both routes end in paginate(), and both throw when
 * no page results. Size limits are checked before and while content is gathered, and exceeding
 * them ends the load by an exception. Nothing is kept between calls.
 */
#include "library/LocalBookLoader.h"

#include "base/NaturalOrder.h"
#include "base/UnicodeText.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"
#include "library/ZipArchiveReader.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace korvanel {
namespace {

// Leaves by throwing, so it serves both as a plain size check and as the callback given to archive
// reads. Callers need no code for an oversized result.
[[noreturn]] void tooLarge()
{
    throw LocalBookError(LocalBookError::Case::tooLarge);
}

// The XML parser's failure: its own description after our text.
class BookXMLError : public MediaFailure {
public:
    explicit BookXMLError(const QString& detail) : MediaFailure(QStringLiteral("Не удалось разобрать XML-файл книги."), detail) {}
};

// What one run of the XML parser over a container or package file finds.
struct BookPackageXML {
    // The parts of a manifest entry used later: href is still relative to the package file and may
    // be percent-encoded until resolved() handles it, and properties is a space-separated list.
    struct Item {
        QString href;
        QString properties;
    };

    // Filled from the container file; the members below it come from the package file. loadEPUB()
    // uses a separate instance for each, so the two never mix.
    std::optional<QString> packagePath;
    // Keyed by item id. QMap iterates in key order, so the search for a "cover-image" item goes by
    // id, not by position in the file.
    QMap<QString, Item> manifest;
    // Manifest ids in reading order. An id may lack a manifest entry; loadEPUB() drops those when
    // it builds the chapter list.
    QStringList spine;
    std::optional<QString> coverID;
    QString title;

    // Walks the tokens once and collects whichever known elements appear, so the same method reads
    // both the container and the package file. Elements are recognised by local name alone,
    // wherever they are nested.
    void parse(const QByteArray& bytes)
    {
        QXmlStreamReader reader(bytes);
        // Off, so that undeclared prefixes are no error; names keep their prefix.
        reader.setNamespaceProcessing(false);
        bool inTitle = false;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = localName(reader.qualifiedName());
                const QXmlStreamAttributes attributes = reader.attributes();
                if (name == u"rootfile") {
                    // The first rootfile with a path wins; later ones are ignored.
                    if (!packagePath && attributes.hasAttribute(QStringLiteral("full-path")))
                        packagePath = attributes.value(QStringLiteral("full-path")).toString();
                } else if (name == u"item") {
                    // An item without an id or href could be neither looked up nor read, so it is
                    // left out. A repeated id replaces the earlier entry.
                    if (attributes.hasAttribute(QStringLiteral("id")) && attributes.hasAttribute(QStringLiteral("href")))
                        manifest.insert(attributes.value(QStringLiteral("id")).toString(),
                                        Item{attributes.value(QStringLiteral("href")).toString(),
                                             attributes.value(QStringLiteral("properties")).toString()});
                } else if (name == u"itemref") {
                    // A missing "linear" attribute gives an empty value, which differs from "no",
                    // so such items stay in the reading order. Only an explicit "no" takes one
                    // out.
                    if (attributes.hasAttribute(QStringLiteral("idref")) && attributes.value(QStringLiteral("linear")) != u"no")
                        spine.append(attributes.value(QStringLiteral("idref")).toString());
                } else if (name == u"meta") {
                    // The last cover entry decides: one without "content" clears an id found
                    // earlier, which sends loadEPUB() to the "cover-image" search.
                    if (attributes.hasAttribute(QStringLiteral("name")) && attributes.value(QStringLiteral("name")) == u"cover") {
                        if (attributes.hasAttribute(QStringLiteral("content")))
                            coverID = attributes.value(QStringLiteral("content")).toString();
                        else
                            coverID.reset();
                    }
                } else if (name == u"title") {
                    inTitle = true;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (localName(reader.qualifiedName()) == u"title")
                    inTitle = false;
            } else if (token == QXmlStreamReader::Characters) {
                // The reader may deliver one text in several tokens, so the title is appended to,
                // not assigned. The texts of several title elements are joined the same way.
                if (inTitle && !reader.isCDATA())
                    title += reader.text();
            }
        }
        // atEnd() is also true after an error, so the loop ends normally and the failure has to be
        // asked for here. Throwing keeps a half-filled structure from the caller: a malformed
        // container file ends the load, while an absent one leads to the search for a package
        // file.
        if (reader.hasError()) {
            if (reader.errorString().isEmpty())
                throw LocalBookError(LocalBookError::Case::noReadableText);
            throw BookXMLError(QStringLiteral("(%1, line %2)").arg(reader.errorString()).arg(reader.lineNumber()));
        }
        title = text::trimmed(title);
    }

    static QStringView localName(QStringView qualified)
    {
        // The prefix ends at the last colon: "dc:title" gives "title", and a name without a colon
        // is returned unchanged.
        const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
        return colon < 0 ? qualified : qualified.mid(colon + 1);
    }
};

// The archive entry at `path` read whole, or nothing when there is no such file.
std::optional<QByteArray> readEntry(const ZipArchiveReader& archive, const QString& path, qint64 limit)
{
    const std::optional<ZipArchiveReader::Entry> entry = archive.find(path);
    if (!entry || entry->kind != ZipArchiveReader::EntryKind::file)
        return std::nullopt;
    // Absence is reported as nothing, but an entry over `limit` is meant to end the whole load,
    // hence the throwing callback.
    return archive.read(*entry, limit, [] { tooLarge(); });
}

// One linear pass that removes every match of "<tag[^>]*>[\s\S]*?</tag>".
// The searches for the next ">" and the next closing tag only move forward,
// so text with many unclosed tags is not scanned again for each of them.
QString withoutElements(const QString& text, QLatin1StringView open, QLatin1StringView close)
{
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    // -2 means "not searched yet" and lies below any position, so the first comparison starts a
    // search; -1 must stay distinct, as it stops further searches.
    qsizetype gt = -2;      // next ">" at or after the last search's start; -1 when none is left
    qsizetype closing = -2; // the same for the closing tag
    qsizetype at = text.indexOf(open);
    while (at >= 0) {
        const qsizetype afterName = at + open.size();
        // A ">" found earlier that still lies at or after afterName is also the nearest one from
        // here, so it is reused.
        if (gt != -1 && gt < afterName)
            gt = text.indexOf(QLatin1Char('>'), afterName);
        if (gt < 0)
            break; // no ">" is left: nothing further can match
        if (closing != -1 && closing < gt + 1)
            closing = text.indexOf(close, gt + 1);
        if (closing < 0)
            break; // no closing tag after this opening: none after later ones either
        out.append(QStringView(text).mid(copied, at - copied));
        // Continues behind the closing tag. In "a<script>x</script>b" the opening is at 1, its ">"
        // at 8 and the closing tag at 10, so copying resumes at 19 and the result is "ab".
        copied = closing + close.size();
        at = text.indexOf(open, copied);
    }
    // Copies the rest, including an opening tag that was never closed, since such an element is no
    // match.
    out.append(QStringView(text).mid(copied));
    return out;
}

bool startsTagBreak(QStringView text, qsizetype at)
{
    // After "<": br, /p, /div, /li or /h1 … /h6.
    const QStringView rest = text.mid(at + 1);
    // Only the start of the tag is compared, so "br>", "br/>" and "br class=…" all count.
    if (rest.startsWith(u"br") || rest.startsWith(u"/p") || rest.startsWith(u"/div") || rest.startsWith(u"/li"))
        return true;
    // The size test must come first, because the three characters are indexed directly.
    return rest.size() >= 3 && rest[0] == u'/' && rest[1] == u'h' && rest[2] >= u'1' && rest[2] <= u'6';
}

// "<(br|/p|/div|/li|/h[1-6])[^>]*>" by "\n\n" when `breaks`, else "<[^>]+>" by nothing.
QString replacedTags(const QString& text, bool breaks)
{
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype gt = -2;
    qsizetype at = text.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        bool matches = breaks ? startsTagBreak(text, at) : true;
        if (matches) {
            // Searches again only when the known ">" lies before this "<", which keeps the pass
            // linear as in withoutElements().
            if (gt != -1 && gt <= at)
                gt = text.indexOf(QLatin1Char('>'), at + 1);
            if (gt < 0)
                break;
            // "<[^>]+>" needs one character between the brackets.
            matches = breaks || gt > at + 1;
        }
        if (matches) {
            out.append(QStringView(text).mid(copied, at - copied));
            if (breaks)
                out.append(QLatin1String("\n\n"));
            copied = gt + 1;
            at = text.indexOf(QLatin1Char('<'), copied);
        } else {
            // No match here: the "<" stays in the text and the search moves one character on. This
            // keeps "<>" when tags are removed, and keeps other tags for the second run when
            // breaks are inserted.
            at = text.indexOf(QLatin1Char('<'), at + 1);
        }
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// The six entities, each occurrence decoded once ("&amp;lt;" gives "&lt;").
QString decodedEntities(const QString& text)
{
    static const std::pair<QLatin1StringView, QChar> entities[] = {
        {QLatin1StringView("&nbsp;"), QLatin1Char(' ')}, {QLatin1StringView("&amp;"), QLatin1Char('&')},
        {QLatin1StringView("&lt;"), QLatin1Char('<')},   {QLatin1StringView("&gt;"), QLatin1Char('>')},
        {QLatin1StringView("&quot;"), QLatin1Char('"')}, {QLatin1StringView("&#39;"), QLatin1Char('\'')},
    };
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1Char('&'));
    while (at >= 0) {
        const QStringView rest = QStringView(text).mid(at);
        // An "&" that begins no known entity is stepped over by one character and stays in the
        // text.
        qsizetype skip = 1;
        for (const auto& [name, character] : entities) {
            if (rest.startsWith(name)) {
                out.append(QStringView(text).mid(copied, at - copied));
                out.append(character);
                copied = at + name.size();
                skip = name.size();
                break;
            }
        }
        // The search goes on in the source text behind the entity, never in the output, so a
        // decoded "&" cannot start a second entity.
        at = text.indexOf(QLatin1Char('&'), at + skip);
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// "\n{3,}" by "\n\n".
QString collapsedLineFeeds(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            if (++run <= 2)
                out.append(c);
        } else {
            run = 0;
            out.append(c);
        }
    }
    return out;
}

// The value of one hexadecimal digit, 0 to 15, or -1 for any other character, which
// percentDecoded() treats as a broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Works on path parts alone, without touching the file system. The parts of
// "OEBPS/text/../img/./a.png" give "OEBPS/img/a.png"; the result has no leading slash.
QString normalisedPath(const QStringList& components)
{
    QStringList kept;
    for (const QString& part : components) {
        if (part.isEmpty() || part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (!kept.isEmpty())
                kept.removeLast(); // above the root: dropped
            continue;
        }
        kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

void addPages(LoadedBook& book, const QStringList& pages)
{
    book.document.pages.append(pages);
}

LoadedBook loadPlainText(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    // Refuses by the reported size first, so that a huge file is not read at all.
    if (info.exists() && info.size() > LocalBookLoader::contentLimit)
        tooLarge();
    if (!file.open(QIODevice::ReadOnly))
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    // Read up to one byte past the bound, so that a file that grew is refused too.
    const QByteArray bytes = file.read(LocalBookLoader::contentLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    if (bytes.size() > LocalBookLoader::contentLimit)
        tooLarge();
    // Strict UTF-8 has to be tried first: it rejects most text in other encodings, whereas
    // Shift_JIS would accept many UTF-8 byte sequences as wrong characters.
    std::optional<QString> text = LocalBookLoader::decodedUTF8(bytes);
    if (!text)
        text = LocalBookLoader::decodedShiftJIS(bytes);
    if (!text)
        throw LocalBookError(LocalBookError::Case::noReadableText);
    LoadedBook book;
    book.document.pages = LocalBookLoader::paginate(*text);
    if (book.document.pages.isEmpty())
        throw LocalBookError(LocalBookError::Case::noReadableText);
    return book;
}

LoadedBook loadEPUB(const QString& path)
{
    const ZipArchiveReader archive(path);

    BookPackageXML container;
    if (const std::optional<QByteArray> bytes =
            readEntry(archive, QStringLiteral("META-INF/container.xml"), LocalBookLoader::containerLimit))
        container.parse(*bytes);

    std::optional<QString> packagePath = container.packagePath;
    const qint64 count = archive.entryCount();
    // Without a path from the container, the first entry ending in ".opf" in archive order is
    // taken. A path that was given but leads nowhere does not start this search; the package then
    // stays empty and the chapters come from the file names below.
    if (!packagePath) {
        for (qint64 i = 0; i < count; ++i) {
            const ZipArchiveReader::Entry entry = archive.entry(quint64(i));
            if (entry.path.endsWith(QStringLiteral(".opf"))) {
                packagePath = entry.path;
                break;
            }
        }
    }

    BookPackageXML package;
    if (packagePath) {
        if (const std::optional<QByteArray> bytes = readEntry(archive, *packagePath, LocalBookLoader::packageLimit))
            package.parse(*bytes);
    }
    const QString packageFile = packagePath.value_or(QString());

    QStringList chapters;
    for (const QString& idref : std::as_const(package.spine)) {
        const auto item = package.manifest.constFind(idref);
        // The order of the spine is the reading order and must be kept; only ids without a
        // manifest entry drop out.
        if (item != package.manifest.cend())
            chapters.append(LocalBookLoader::resolved(item->href, packageFile));
    }
    // Used only when the spine gave no chapter at all. Archive order need not be reading order, so
    // the names found are sorted.
    if (chapters.isEmpty()) {
        for (qint64 i = 0; i < count; ++i) {
            const ZipArchiveReader::Entry entry = archive.entry(quint64(i));
            const QString extension = lowerCaseExtension(entry.path);
            if (entry.kind == ZipArchiveReader::EntryKind::file && isSafeEntryName(entry.path)
                && (extension == u"html" || extension == u"htm" || extension == u"xhtml"))
                chapters.append(entry.path);
        }
        const text::NaturalOrder order;
        order.sort(chapters);
    }

    LoadedBook book;
    book.isEPUB = true;
    qint64 total = 0;
    for (const QString& chapter : std::as_const(chapters)) {
        const std::optional<ZipArchiveReader::Entry> entry = archive.find(chapter);
        // A chapter listed but absent from the archive is skipped and leaves no record; the
        // remaining chapters are still read.
        if (!entry || entry->kind != ZipArchiveReader::EntryKind::file)
            continue;
        const QByteArray bytes = archive.read(*entry, LocalBookLoader::contentLimit, [] { tooLarge(); });
        // The limit holds for each chapter and also for their sum, so many chapters below it
        // cannot add up to more. A chapter listed twice is read and counted twice.
        total += bytes.size();
        if (total > LocalBookLoader::contentLimit)
            tooLarge();
        // The page count starts at 0 and stays 0 for a chapter that cannot be decoded. The record
        // is kept even so, and the counts of all records add up to the number of pages.
        BookChapterRecord record{entry->path, entry->crc, entry->size, entry->compressedSize, 0};
        if (const std::optional<QString> text = LocalBookLoader::chapterText(bytes)) {
            // Each chapter is paginated alone, so it always begins on a new page.
            const QStringList pages = LocalBookLoader::paginate(LocalBookLoader::htmlToText(*text));
            record.pageCount = pages.size();
            addPages(book, pages);
        }
        book.chapters.append(record);
    }
    if (book.document.pages.isEmpty())
        throw LocalBookError(LocalBookError::Case::noReadableText);

    // Points into package.manifest, so the manifest must not change until the cover has been read.
    // The id named by a meta element goes before the "cover-image" property.
    const BookPackageXML::Item* cover = nullptr;
    if (package.coverID) {
        const auto found = package.manifest.constFind(*package.coverID);
        if (found != package.manifest.cend())
            cover = &found.value();
    }
    if (!cover) {
        for (const BookPackageXML::Item& item : std::as_const(package.manifest)) {
            // Compared as a whole word of the list: "svg cover-image" matches, "my-cover-image"
            // does not.
            if (item.properties.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QStringLiteral("cover-image"))) {
                cover = &item;
                break;
            }
        }
    }
    // A cover entry that is absent only leaves the book without a picture.
    if (cover)
        book.document.coverData =
            readEntry(archive, LocalBookLoader::resolved(cover->href, packageFile), LocalBookLoader::contentLimit);
    if (!package.title.isEmpty())
        book.document.title = package.title;
    return book;
}

} // namespace

LocalBookDocument LocalBookLoader::document(const QString& path)
{
    return load(path).document;
}

LoadedBook LocalBookLoader::load(const QString& path)
{
    if (lowerCaseExtension(path) == u"epub")
        return loadEPUB(path);
    return loadPlainText(path);
}

// Fills pages with whole paragraphs, joined by a blank line, up to pageLength characters.
// Characters are counted as grapheme clusters, not UTF-16 units, so a letter with combining marks
// counts once and is never cut apart.
QStringList LocalBookLoader::paginate(const QString& input)
{
    QString text = input;
    // Must precede the split, as a blank line in "\r\n" text contains no "\n\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList pages;
    QString page;
    qsizetype pageCharacters = 0;
    for (QStringView piece : QStringView(text).split(QStringLiteral("\n\n"))) {
        const QString paragraph = text::trimmed(piece.toString());
        // Four line feeds in a row yield an empty piece between them, which must not become a
        // paragraph.
        if (paragraph.isEmpty())
            continue;
        const text::GraphemeBoundaries boundaries(paragraph);
        qsizetype length = 0;
        for (qsizetype offset = 0; offset < paragraph.size(); offset = boundaries.following(offset))
            ++length;
        // The 2 is the separator that joining would add: a page 12 characters short of pageLength
        // still takes a paragraph of 10, but not one of 11. A paragraph longer than a page also
        // ends the current page here, so the cutting below always starts with an empty one.
        if (!page.isEmpty() && pageCharacters + length + 2 > pageLength) {
            pages.append(page);
            page.clear();
            pageCharacters = 0;
        }
        qsizetype start = 0;
        // Cuts off full pages while more than one page is left. A paragraph of two and a half
        // pages gives two pages and leaves half a page open for the next paragraph; one of exactly
        // two pages leaves a full page, so the remainder is never empty.
        while (length > pageLength) {
            qsizetype end = start;
            for (qsizetype i = 0; i < pageLength; ++i)
                end = boundaries.following(end);
            pages.append(paragraph.mid(start, end - start));
            start = end;
            length -= pageLength;
        }
        if (!page.isEmpty()) {
            page += QLatin1String("\n\n");
            pageCharacters += 2;
        }
        page += QStringView(paragraph).mid(start);
        pageCharacters += length;
    }
    if (!page.isEmpty())
        pages.append(page);
    return pages;
}

// The order of the steps matters. Scripts and styles go first, because their content would survive
// mere tag removal, and line feeds are collapsed late, because "</p></div>" alone inserts four.
QString LocalBookLoader::htmlToText(const QString& html)
{
    QString text = withoutElements(html, QLatin1StringView("<script"), QLatin1StringView("</script>"));
    text = withoutElements(text, QLatin1StringView("<style"), QLatin1StringView("</style>"));
    // Breaks must be set before all tags go, or paragraph ends would be lost: "one</p><p>two"
    // becomes "one", a blank line and "<p>two", and the next step removes the "<p>".
    text = replacedTags(text, true);
    text = replacedTags(text, false);
    // Only after the tags are gone, so that "&lt;b&gt;" ends up as the visible text "<b>" instead
    // of being removed as a tag.
    text = decodedEntities(text);
    text = collapsedLineFeeds(text);
    return text::trimmed(text);
}

// Unlike a plain text file, a chapter gets no Shift_JIS attempt; one that is not valid UTF-8
// contributes no pages.
std::optional<QString> LocalBookLoader::chapterText(const QByteArray& bytes)
{
    return decodedUTF8(bytes);
}

// Turns an href from the package file into an archive path. With the package at
// "OEBPS/content.opf", "../img/a%20b.png" gives "img/a b.png".
QString LocalBookLoader::resolved(const QString& href, const QString& packagePath)
{
    // The fragment is cut before decoding, so an encoded "%23" stays part of the file name. An
    // href with a broken escape is used as written.
    const qsizetype hash = href.indexOf(QLatin1Char('#'));
    const QString part = hash < 0 ? href : href.left(hash);
    const QString decoded = percentDecoded(part).value_or(part);
    QStringList components = packagePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!components.isEmpty())
        components.removeLast();
    components.append(decoded.split(QLatin1Char('/')));
    return normalisedPath(components);
}

// Gives nothing for the whole text if a single escape is incomplete or not hexadecimal, or if the
// resulting bytes are not UTF-8.
std::optional<QString> LocalBookLoader::percentDecoded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(utf8[i + 1]);
        const int low = hexValue(utf8[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Bytes are collected first and decoded together at the end, since one character may span
        // several escapes: "%C3" gives 12 * 16 + 3 = 195, only the first byte of "é" in "%C3%A9".
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return decodedUTF8(bytes);
}

std::optional<QString> LocalBookLoader::decodedUTF8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The result must be a QString, not auto: decode() returns a lazy object, and only its
    // conversion runs the decoder, on which hasError() depends.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> LocalBookLoader::decodedShiftJIS(const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("Shift_JIS", &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU replaces invalid bytes by default. Stopping instead makes them a failure, so that binary
    // data is not taken for text.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (bytes.isEmpty())
        return QString();
    // Shift_JIS never needs more UTF-16 units than it has bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    // If every byte becomes one unit, the buffer is exactly full and ICU merely warns that no
    // terminator fitted, which is no failure here.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    // Two-byte characters leave unused units at the end: six bytes holding three of them give a
    // length of 3.
    text.truncate(length);
    return text;
}

} // namespace korvanel
