#pragma once
// The multipart/form-data bodies of the media uploads, written byte for byte
// (QHttpMultiPart writes a layout of its own): a one-file upload and an
// animation of JPEG frames. Each body is assembled in one buffer reserved
// once at its final size.

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvanel {

struct MultipartFormBody {
    // "Boundary-" followed by a new UUID in upper case: 45 characters.
    static QByteArray makeBoundary();

    // One part named "file" with the file name and media type (both passed
    // through KorvanelAPIClient::sanitizeHeaderValue) and the data
    // unchanged, then the closing boundary.
    static QByteArray upload(const QByteArray& boundary, const QString& fileName, const QString& mimeType,
                             const QByteArray& data);

    // One part named "frames" per frame, in order, with the file names
    // "frame-0.jpg", "frame-1.jpg", … and the type "image/jpeg", then the
    // closing boundary.
    static QByteArray animation(const QByteArray& boundary, const QList<QByteArray>& frames);
};

} // namespace korvanel
