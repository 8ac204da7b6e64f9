#pragma once
// The video half of the capture tools, over FFmpeg's libraries: the twelve
// exact frames around a playback position and the audio of a subtitle line,
// read from a local file. Synchronous and free of any main-thread state, so
// the tools run it on a worker thread.

#include "core/MiningCaptureTools.h"

#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace korvanel {

// A frame or the audio that the media libraries could not make; what() is
// their own text.
class MediaLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VideoContextExtractor {
public:
    VideoContextExtractor() = delete;

    // The capture of MiningCaptureTools::video() for the file at `path`.
    // Frames are found by one seek to the key frame before the window and a
    // decode forward through it: each is the frame shown at its time, turned
    // as the file's display matrix asks and limited to 960 × 540. The audio
    // goes through a temporary "<UUID>.m4a" in the temporary folder, removed
    // on every way out. `token` is checked between frames and audio packets.
    static MiningCapture extract(const QString& path, double time, double start, double end, const CancelToken& token);

    // The clockwise turn in degrees, in [0, 360), that shows a picture
    // stored under this display matrix upright; 0 for a matrix without one.
    static double displayRotation(const std::array<std::int32_t, 9>& matrix);
};

} // namespace korvanel
