#pragma once
// What the import learns of a video file through FFmpeg's libraries: whether
// it plays (a video stream with a decoder), its duration, and one frame for
// the cover. Synchronous; run it on a worker.

#include <QImage>
#include <QString>

#include <optional>

namespace korvanel {

struct LocalVideoProbe {
    bool playable = false;
    // Seconds; 0 when the file does not say.
    double duration = 0;

    // Opens the file with the "file" protocol and video containers only.
    // Throws MediaFailure when the file cannot be opened as media.
    static LocalVideoProbe probe(const QString& path);

    // The frame shown at `seconds` (the first frame at or after it, else
    // the last one), fitted into `maximumSide`² and turned as the stream's
    // display matrix says; nothing when no frame decodes.
    static std::optional<QImage> frame(const QString& path, double seconds, int maximumSide);
};

} // namespace korvanel
