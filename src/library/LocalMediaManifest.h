#pragma once
// The media library's manifest "library.json": its strict reading and
// checks, and its compact writing.
//
// Reading needs "version" and "items" and, in each item, every key but
// "lastOpenedAt" and "subtitleFileName"; a missing key, a null, a value of
// another type (an integer must be a whole number within 64 bits) or an
// unknown kind or manga mode makes the whole file unreadable. An optional
// key given as null is absent; unknown keys are ignored. Dates are seconds
// since 2001-01-01 00:00 UTC.

#include "library/LocalMediaItem.h"

#include <QByteArray>
#include <QList>

namespace korvanel {

struct LocalMediaManifest {
    qint64 version = 1;
    QList<LocalMediaItem> items;

    static constexpr qint64 currentVersion = 1;

    // Throws LocalMediaError(invalidLibrary) with the reason.
    static LocalMediaManifest decode(const QByteArray& json);
    QByteArray encode() const;

    // The checks of a load: version 1, distinct ids, safe file names.
    // Throws LocalMediaError(invalidLibrary).
    void validate() const;
};

// A name an item's files may have inside its folder: not empty, "." or "..",
// and without "/", "\" or NUL.
bool isSafeItemFileName(const QString& name);

// Seconds since 2001-01-01 00:00:00 UTC, and back (to the millisecond).
double referenceDateSeconds(const QDateTime& time);
QDateTime fromReferenceDateSeconds(double seconds);

} // namespace korvanel
