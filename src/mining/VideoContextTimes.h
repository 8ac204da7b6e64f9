#pragma once
// The moments a video context is made of, from the file's length and the
// player's position and subtitle line: the still's time, the window of the
// twelve frames and the stretch of audio. Every time is in seconds from the
// start of the file, on the 1/600 s grid the frames are asked for.

#include <QList>

namespace korvanel {

struct VideoContextTimes {
    double stillTime = 0;  // the playback position, kept inside the file
    double firstFrame = 0; // the window's start, 0.75 s before the still where it can be
    double span = 0;       // the window's length: two seconds unless the file ends first
    QList<double> frameTimes;
    double audioStart = 0;
    double audioEnd = 0; // at least 0.1 s after audioStart unless the file ends first

    // `duration` must be positive and finite. A position or bound that is
    // not a finite number counts as 0 (the end as the start plus 0.1 s).
    static VideoContextTimes make(double duration, double time, double start, double end);

    // A time rounded to the nearest 1/600 s.
    static double onFrameGrid(double seconds);
};

} // namespace korvanel
