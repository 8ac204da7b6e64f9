/*
 * Clamps the playback position into the file, derives the frame window from that clamped value,
 * and fits the audio bounds separately from the raw line times.
 */
#include "mining/VideoContextTimes.h"

#include "core/MiningCaptureTools.h"

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

constexpr double timeScale = 600;

} // namespace

double VideoContextTimes::onFrameGrid(double seconds)
{
    return double(std::llround(seconds * timeScale)) / timeScale;
}

VideoContextTimes VideoContextTimes::make(double duration, double time, double start, double end)
{
    const double d = duration;
    if (!std::isfinite(time))
        time = 0;
    if (!std::isfinite(start))
        start = 0;

    VideoContextTimes times;
    if (time < 0 || d - 0.05 < 0)
        times.stillTime = 0;
    else
        times.stillTime = std::min(time, d - 0.05);

    // Near the file's end the window slides back: with d = 10 and stillTime = 9.9, firstFrame is 8
    // and span 1.99.
    times.firstFrame = std::max(0.0, std::min(d - 2, times.stillTime - 0.75));
    times.span = std::max(0.0, std::min(times.firstFrame + 2, d - 0.01) - times.firstFrame);
    const int last = MiningCaptureTools::videoFrameCount - 1;
    // Dividing by last puts frames on both window edges; a zero span repeats one time.
    for (int i = 0; i <= last; ++i)
        times.frameTimes.append(onFrameGrid(times.firstFrame + times.span * i / last));

    const double audioStart = std::max(0.0, std::min(start, d - 0.01));
    if (!std::isfinite(end))
        end = audioStart + 0.1;
    times.audioStart = onFrameGrid(audioStart);
    // The cap at d comes last, so it overrides the 0.1 s minimum.
    times.audioEnd = onFrameGrid(std::min(std::max(end, audioStart + 0.1), d));
    return times;
}

} // namespace korvanel
