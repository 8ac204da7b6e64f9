// The media transfers: the multipart uploads of one file and of an
// animation's frames, and the download of a stored file without the token.
// They form their requests themselves and join the client's road at perform().

#include "client/KorvanelAPIEndpointsPrivate.h"

#include "client/MultipartFormBody.h"
#include "model/CardActionRecords.h"

namespace korvanel {

using endpoints::decodeRecord;

namespace {

const QString mediaPrefix = QStringLiteral("/api/media/");

// The POST of a multipart body to `path` under the base URL, with the
// token and the three headers in their order. The URL is formed before the
// token is read.
APIRequest multipartRequest(const KorvanelAPIClient& client, const QString& path, const QByteArray& boundary)
{
    QUrl url = KorvanelAPIClient::baseUrl();
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        throw KorvanelError::invalidResponse();

    APIRequest request;
    request.network = QNetworkRequest(url);
    request.network.setTransferTimeout(int(KorvanelAPIClient::requestTimeout.count()));
    request.method = QStringLiteral("POST");

    const QString token = client.bearerToken();
    request.network.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.network.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.network.setRawHeader("Accept", "application/json");
    return request;
}

// An upload counts only when the service says so and names a stored file.
MediaStoreResponse checkedStore(MediaStoreResponse response)
{
    if (!response.ok || !response.url.startsWith(mediaPrefix))
        throw KorvanelError::invalidResponse();
    return response;
}

} // namespace

QCoro::Task<MediaStoreResponse> KorvanelAPIEndpoints::uploadMedia(QByteArray data, QString fileName, QString mimeType,
                                                                  CancelToken token) const
{
    if (data.size() > maximumUploadBytes)
        throw KorvanelError::fileTooLarge();
    const QByteArray boundary = MultipartFormBody::makeBoundary();
    APIRequest request = multipartRequest(client(), QStringLiteral("/api/media/store"), boundary);
    request.body = MultipartFormBody::upload(boundary, fileName, mimeType, data);
    data = {}; // the body holds the only copy the transfer needs

    const QByteArray bytes = co_await KorvanelAPIClient::perform(std::move(request), std::move(token));
    co_return checkedStore(KorvanelAPIClient::decode<MediaStoreResponse>(bytes, decodeRecord<MediaStoreResponse>));
}

QCoro::Task<MediaStoreResponse> KorvanelAPIEndpoints::animateMedia(QList<QByteArray> frames, CancelToken token) const
{
    if (frames.size() < minimumAnimationFrames || frames.size() > maximumAnimationFrames)
        throw KorvanelError::fileTooLarge();
    for (const QByteArray& frame : frames) {
        if (frame.isEmpty() || frame.size() > maximumFrameBytes)
            throw KorvanelError::fileTooLarge();
    }
    const QByteArray boundary = MultipartFormBody::makeBoundary();
    APIRequest request = multipartRequest(client(), QStringLiteral("/api/media/animate"), boundary);
    request.body = MultipartFormBody::animation(boundary, frames);
    frames = {};

    const QByteArray bytes = co_await KorvanelAPIClient::perform(std::move(request), std::move(token));
    co_return checkedStore(KorvanelAPIClient::decode<MediaStoreResponse>(bytes, decodeRecord<MediaStoreResponse>));
}

QCoro::Task<QByteArray> KorvanelAPIEndpoints::media(QUrl url, CancelToken token) const
{
    // Only a file of the service's own media store, over HTTPS, on the
    // service's host and port. The name may not be "." or "..": the request
    // would reach another resource.
    const QUrl base = KorvanelAPIClient::baseUrl();
    if (url.scheme() != QLatin1String("https") || url.host() != base.host() || url.port(443) != base.port(443))
        throw KorvanelError::invalidResponse();
    const QString path = url.path();
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!path.startsWith(mediaPrefix) || pieces.size() != 3 || pieces[2] == QLatin1String(".")
        || pieces[2] == QLatin1String(".."))
        throw KorvanelError::invalidResponse();

    // No header of the client's own: neither the token nor "Accept".
    APIRequest request;
    request.network = QNetworkRequest(url);
    request.network.setTransferTimeout(int(KorvanelAPIClient::requestTimeout.count()));
    co_return co_await KorvanelAPIClient::perform(std::move(request), std::move(token));
}

} // namespace korvanel
