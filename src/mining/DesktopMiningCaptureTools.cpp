#include "mining/DesktopMiningCaptureTools.h"

#include "client/KorvanelError.h"
#include "mining/MiningImageEncoder.h"
#include "base/ThreadPoolWork.h"
#include "mining/VideoContextExtractor.h"

namespace korvanel {

// The coroutines touch nothing of the object after their first await, so
// the tools may go while a capture is still on its way.

QCoro::Task<QByteArray> DesktopMiningCaptureTools::jpeg(QImage image, double maximumSize, qsizetype maximumBytes)
{
    const auto encode = [image = std::move(image), maximumSize, maximumBytes] {
        return MiningImageEncoder::jpeg(image, maximumSize, maximumBytes);
    };
    auto work = onThreadPool(encode);
    co_return co_await std::move(work);
}

QCoro::Task<QByteArray> DesktopMiningCaptureTools::readingImage(QString title, QString text)
{
    // Laid out and drawn here with the application's fonts, encoded outside.
    QImage picture = MiningImageEncoder::readingPicture(title, text);
    const auto encode = [picture = std::move(picture)] {
        return MiningImageEncoder::jpeg(picture, pictureMaximumSize, pictureMaximumBytes);
    };
    auto work = onThreadPool(encode);
    co_return co_await std::move(work);
}

QCoro::Task<MiningCapture> DesktopMiningCaptureTools::video(QUrl url, double time, double start, double end, CancelToken token)
{
    if (!url.isLocalFile())
        throw KorvanelError::invalidResponse();
    const auto extract = [path = url.toLocalFile(), time, start, end, token] {
        return VideoContextExtractor::extract(path, time, start, end, token);
    };
    auto work = onThreadPool(extract);
    MiningCapture capture = co_await std::move(work);
    token.throwIfCancelled();
    co_return capture;
}

} // namespace korvanel
