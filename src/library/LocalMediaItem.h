#pragma once
// One entry of the local media library (a video, book or manga with its
// reading or viewing position and manga settings), the kinds with the file
// name extensions they accept, and the manga reader's layouts.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace korvanel {

enum class LocalMediaKind { video, book, manga };

namespace localMediaKind {
inline constexpr std::array allCases{LocalMediaKind::video, LocalMediaKind::book, LocalMediaKind::manga};
QString rawValue(LocalMediaKind kind);
std::optional<LocalMediaKind> fromRawValue(const QString& raw);
// The lower-case file name extensions the kind accepts.
const QSet<QString>& extensions(LocalMediaKind kind);
// The kind's MIME types for a file chooser, one per extension in ascending
// order of the extensions; an extension the MIME database does not know
// is left out.
QStringList contentTypes(LocalMediaKind kind);
} // namespace localMediaKind

enum class MangaReadingMode { single, spread, continuous };

namespace mangaReadingMode {
inline constexpr std::array allCases{MangaReadingMode::single, MangaReadingMode::spread, MangaReadingMode::continuous};
QString rawValue(MangaReadingMode mode);
std::optional<MangaReadingMode> fromRawValue(const QString& raw);
} // namespace mangaReadingMode

struct LocalMediaItem {
    QUuid id;
    LocalMediaKind kind = LocalMediaKind::video;
    QString title;
    QString fileName;
    QDateTime addedAt;
    std::optional<QDateTime> lastOpenedAt;
    qint64 pageIndex = 0;
    qint64 pageCount = 0;
    qint64 paragraphIndex = 0;
    double videoTime = 0;
    double videoDuration = 0;
    std::optional<QString> subtitleFileName;
    qint64 coverVersion = 0;
    MangaReadingMode mangaMode = MangaReadingMode::single;
    bool mangaRightToLeft = true;
    bool mangaFitWidth = false;
    bool mangaCoverAlone = true;
    QList<qint64> bookmarks;

    // All eighteen fields.
    bool operator==(const LocalMediaItem&) const = default;

    // 0…1 for a grid card's bar: position over duration for videos, pages
    // read for books and manga that were opened.
    double progress() const;

    // The folder's name: the id as upper-case hyphenated text.
    QString idText() const;
};

// The id's 36-character text in upper case (QUuid writes lower case).
QString upperCaseUuidText(const QUuid& id);

} // namespace korvanel

Q_DECLARE_METATYPE(korvanel::LocalMediaItem)
