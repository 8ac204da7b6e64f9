/*
 * Splits a multipart/form-data request into its parts in one forward pass. formParts() takes the
 * boundary from the Content-Type header and walks the body from delimiter to delimiter; any shape
 * it does not expect ends in nullopt, so a caller gets all parts or none.
 */
#include "support/MultipartForm.h"

#include <QRegularExpression>

namespace korvanel {

namespace {

std::optional<QByteArray> boundaryOf(const StandInRequest& request)
{
    const QByteArray type = request.header("Content-Type").value_or(QByteArray());
    // The whole header must match, so a further parameter after the boundary means no match.
    // Quotes around the boundary are optional and stay out of the capture.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(u"multipart/form-data;\\s*boundary=\"?([^\";]+)\"?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(type));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLatin1();
}

// `name="value"` of a Content-Disposition header.
std::optional<QByteArray> dispositionValue(const QByteArray& header, const QByteArray& key)
{
    // The leading "; " keeps `name` from matching inside `filename`: in `form-data; name="file";
    // filename="a.png"` the key `name` gives `file`.
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype start = header.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + marker.size();
    const qsizetype end = header.indexOf('"', from);
    if (end < 0)
        return std::nullopt;
    return header.mid(from, end - from);
}

} // namespace

std::optional<QList<FormPart>> formParts(const StandInRequest& request)
{
    const std::optional<QByteArray> boundary = boundaryOf(request);
    if (!boundary)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    const QByteArray& body = request.body;
    if (!body.startsWith(delimiter))
        return std::nullopt;

    QList<FormPart> parts;
    // At the top of each turn `at` stands just behind a delimiter: "--" there closes the form, a
    // line break opens another part.
    qsizetype at = delimiter.size();
    for (;;) {
        if (body.mid(at, 2) == "--")
            return body.mid(at) == "--\r\n" ? std::optional(parts) : std::nullopt;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        FormPart part;
        bool named = false;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-disposition: form-data")) {
                const std::optional<QByteArray> name = dispositionValue(header, "name");
                named = name.has_value();
                part.name = name.value_or(QByteArray());
                part.fileName = dispositionValue(header, "filename");
            } else if (header.toLower().startsWith("content-type:")) {
                part.contentType = header.mid(int(sizeof("content-type:") - 1)).trimmed();
            }
        }
        if (!named)
            return std::nullopt;
        at = headEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is cut from the data,
        // while line breaks of the data's own are kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(at, next - at);
        parts.append(part);
        at = next + 2 + delimiter.size();
    }
}

} // namespace korvanel
