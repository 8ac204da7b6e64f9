#pragma once
// The context media of a mined word (MiningCapture) and the tools that make
// them (MiningCaptureTools): a JPEG of an image, a rendered picture of a
// text, and the frames and sound of a stretch of a video. The model and the
// readers reach the tools through this interface; src/mining implements it
// over Qt's image writer and FFmpeg, and tests script it.

#include "base/Cancellation.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvanel {

struct MiningCapture {
    QByteArray image;                // one JPEG still
    QList<QByteArray> frames;        // JPEG frames of a video in time order; empty for stills
    std::optional<QByteArray> audio; // an AAC clip in an M4A file; absent for stills and silent videos

    friend bool operator==(const MiningCapture&, const MiningCapture&) = default;
};

class MiningCaptureTools {
public:
    // The limits the callers pass: screen regions, manga pages and rendered
    // texts; each video frame; the audio clip of a video.
    static constexpr double pictureMaximumSize = 1600;
    static constexpr qsizetype pictureMaximumBytes = 8'388'608;
    static constexpr double frameMaximumSize = 960;
    static constexpr qsizetype frameMaximumBytes = 409'600;
    static constexpr qsizetype audioMaximumBytes = 8'388'608;
    // How many frames a video context has, and which of them is its still.
    static constexpr int videoFrameCount = 12;
    static constexpr int videoStillIndex = 6;

    MiningCaptureTools() = default;
    virtual ~MiningCaptureTools() = default;
    MiningCaptureTools(const MiningCaptureTools&) = delete;
    MiningCaptureTools& operator=(const MiningCaptureTools&) = delete;

    // The image scaled down (never up) so that its longer side in pixels is
    // at most `maximumSize`, on white, as a JPEG of quality 72. Fails with
    // KorvanelError::fileTooLarge when the JPEG is larger than `maximumBytes`
    // or none could be made (a null image); there is no second attempt.
    // Encodes on the thread pool.
    virtual QCoro::Task<QByteArray> jpeg(QImage image, double maximumSize, qsizetype maximumBytes) = 0;

    // `title`, a blank line and `text` drawn black on white in a picture
    // 1000 wide and 220 to 3000 high (longer text is cut at the bottom), as
    // the JPEG of jpeg() with the picture limits. Laid out and drawn on the
    // calling (main) thread with the application's fonts, encoded on the
    // thread pool.
    virtual QCoro::Task<QByteArray> readingImage(QString title, QString text) = 0;

    // The context of a local video file (`url` a file URL) at the playback
    // position `time` (seconds) whose subtitle line runs from `start` to
    // `end`: twelve exact frames over the two seconds around `time` (the
    // seventh is also the still) and, when the file has sound, the line's
    // audio as AAC in M4A. Fails with KorvanelError::invalidResponse for a
    // file that is no readable video of positive length, fileTooLarge for
    // audio over 8 MiB, the media library's error for a frame or the audio
    // that cannot be made, and CancelledError when `token` fires (checked
    // between frames). Works on the thread pool; no temporary file remains.
    virtual QCoro::Task<MiningCapture> video(QUrl url, double time, double start, double end, CancelToken token = {}) = 0;
};

} // namespace korvanel
