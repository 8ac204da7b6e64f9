#pragma once
// Turns one book file into pages: EPUB through its package (spine first,
// else every HTML file in natural order), anything else as plain text in
// UTF-8 or Shift_JIS. Pages hold at most 2400 user-perceived characters,
// paragraphs joined by "\n\n"; the stored page counts and positions of the
// library count these pages, so the same file always gives the same pages.
// Synchronous, stateless, safe on any thread; failures are MediaFailure
// exceptions (LocalBookError, ZipArchiveError, the XML parser's error).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvanel {

struct LocalBookDocument {
    std::optional<QString> title;
    QStringList pages;
    std::optional<QByteArray> coverData;
};

// One chapter as the archive's central directory declares it, with the
// number of pages it gave.
struct BookChapterRecord {
    QString path;
    quint32 crc = 0;
    qint64 size = 0;
    qint64 compressedSize = 0;
    qint64 pageCount = 0;

    bool operator==(const BookChapterRecord&) const = default;
};

struct LoadedBook {
    LocalBookDocument document;
    bool isEPUB = false;
    // EPUB only: every chapter read, in reading order (skipped ones with 0 pages).
    QList<BookChapterRecord> chapters;
};

class LocalBookLoader {
public:
    static constexpr qsizetype pageLength = 2400;
    static constexpr qint64 containerLimit = 1'048'576;
    static constexpr qint64 packageLimit = 2'097'152;
    static constexpr qint64 contentLimit = 67'108'864;

    static LocalBookDocument document(const QString& path);
    // The same load, with what the page index keeps.
    static LoadedBook load(const QString& path);

    // Paragraphs (pieces between "\n\n", trimmed, none empty) gathered into
    // pages of at most 2400 grapheme clusters; a longer paragraph is cut.
    static QStringList paginate(const QString& text);

    // Chapter markup to text in one linear pass per step: script and style
    // elements go, line breaks and block ends become "\n\n", other tags go,
    // the six entities (&nbsp; &amp; &lt; &gt; &quot; &#39;) are decoded once,
    // runs of three or more line feeds become two, the ends are trimmed.
    static QString htmlToText(const QString& html);

    // The text of one chapter entry's bytes: nothing when not UTF-8.
    static std::optional<QString> chapterText(const QByteArray& bytes);

    // An href of the package as an archive path relative to the package's
    // folder: the fragment dropped, percent-decoded when that is valid,
    // "." and ".." resolved (never above the root), no "/" at either end.
    static QString resolved(const QString& href, const QString& packagePath);

    // Strict percent-decoding: every "%" starts two hex digits and the bytes
    // are UTF-8; otherwise nothing.
    static std::optional<QString> percentDecoded(const QString& text);

    // Strict UTF-8 and Shift_JIS decoding: nothing on any invalid byte.
    static std::optional<QString> decodedUTF8(const QByteArray& bytes);
    static std::optional<QString> decodedShiftJIS(const QByteArray& bytes);
};

} // namespace korvanel
