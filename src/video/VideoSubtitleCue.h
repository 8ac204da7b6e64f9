#pragma once
// One line of a subtitle track: a fresh id per parse, start and end in
// seconds (finite, 0 ≤ start ≤ end) and a non-empty plain text. A track is a
// list of them sorted by start.

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace korvanel {

struct VideoSubtitleCue {
    QUuid id;
    double start = 0;
    double end = 0;
    QString text;

    bool operator==(const VideoSubtitleCue&) const = default;
};

using VideoSubtitleTrack = QList<VideoSubtitleCue>;

// The index of the line shown at `time`: the latest-starting line that has
// begun, while it runs, or up to 0.35 s after its end when playback is
// paused with pause-at-line-end on. An earlier line that still runs is not
// shown. Nothing for an empty track or a time that is not a number.
std::optional<qsizetype> currentCueIndex(const VideoSubtitleTrack& cues, double time, bool pauseAtCueEnd, bool isPlaying);

} // namespace korvanel
