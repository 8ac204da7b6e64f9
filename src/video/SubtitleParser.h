#pragma once
// SRT and WebVTT text into a subtitle track. A pure function: it reports no
// error; a block it cannot read is skipped.

#include "video/VideoSubtitleCue.h"

#include <QString>

#include <optional>

namespace korvanel {

class SubtitleParser {
public:
    SubtitleParser() = delete;

    // The cues of the whole text, sorted by start (ties keep file order).
    static VideoSubtitleTrack parse(const QString& text);

    // One time stamp ("00:00:01,500", "01:02.5", "12.5", cue settings after
    // a space dropped) in seconds; nothing when it is not readable. Public
    // for its tests.
    static std::optional<double> parseTime(const QString& text);
    // A decimal number with an optional sign, fraction and exponent, and
    // nothing around it; nothing when it is not finite.
    static std::optional<double> readNumber(QStringView text);
};

} // namespace korvanel
