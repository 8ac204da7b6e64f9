/*
 * Assembles multipart/form-data bodies from a boundary the caller supplies, which must match the
 * one announced in the request's Content-Type header. Both builders write a part as delimiter
 * line, part headers, blank line and raw bytes. The total size is worked out before the buffer is
 * filled, so it need not grow while media is copied in.
 */
#include "client/MultipartFormBody.h"

#include "client/KorvanelAPIClient.h"

#include <QUuid>

namespace korvanel {

namespace {

constexpr char crlf[] = "\r\n";

} // namespace

QByteArray MultipartFormBody::makeBoundary()
{
    return "Boundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray MultipartFormBody::upload(const QByteArray& boundary, const QString& fileName, const QString& mimeType,
                                     const QByteArray& data)
{
    const QByteArray head = "--" + boundary + crlf + "Content-Disposition: form-data; name=\"file\"; filename=\""
        + KorvanelAPIClient::sanitizeHeaderValue(fileName).toUtf8() + '"' + crlf
        + "Content-Type: " + KorvanelAPIClient::sanitizeHeaderValue(mimeType).toUtf8() + crlf + crlf;
    // The leading CRLF ends the file's data, so the closing boundary starts a line of its own. The
    // parentheses matter: crlf + "--" alone would add two pointers.
    const QByteArray tail = crlf + ("--" + boundary) + "--" + crlf;

    QByteArray body;
    body.reserve(head.size() + data.size() + tail.size());
    body += head;
    body += data;
    body += tail;
    return body;
}

QByteArray MultipartFormBody::animation(const QByteArray& boundary, const QList<QByteArray>& frames)
{
    // Every part but its frame and number is the same: "--B", the part head
    // up to the number, then the rest of the head.
    const QByteArray opening = "--" + boundary + crlf + "Content-Disposition: form-data; name=\"frames\"; filename=\"frame-";
    const QByteArray rest = QByteArray(".jpg\"") + crlf + "Content-Type: image/jpeg" + crlf + crlf;
    const QByteArray closing = "--" + boundary + "--" + crlf;

    qsizetype size = closing.size();
    // The digits of n are counted because frame 10 takes one byte more than frame 9; the 2 is the
    // CRLF after each frame.
    for (qsizetype n = 0; n < frames.size(); ++n)
        size += opening.size() + QByteArray::number(n).size() + rest.size() + frames[n].size() + 2;

    QByteArray body;
    body.reserve(size);
    for (qsizetype n = 0; n < frames.size(); ++n) {
        body += opening;
        body += QByteArray::number(n);
        body += rest;
        body += frames[n];
        body += crlf;
    }
    // Needs no CRLF in front, as the last frame has already written one.
    body += closing;
    return body;
}

} // namespace korvanel
