#pragma once
// Russian descriptions of mpv's error codes (interface-text keys), so a
// playback failure never shows mpv's own English text.

#include <QString>

namespace korvanel {

class PlaybackErrorText {
public:
    PlaybackErrorText() = delete;
    // The key for `errorCode` (one of mpv's negative codes); a general text
    // for codes not in the table.
    static QString key(int errorCode);
};

} // namespace korvanel
