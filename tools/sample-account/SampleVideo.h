#pragma once
// The sample run's video: the clip and its Japanese subtitles that
// tools/run-sample-account.sh makes for the run are imported into the run's
// media library before the window opens, so the video module has something
// to play.

class QString;

namespace korvanel::sample {

// Imports the video at `path` and the subtitles beside it (same name, ".srt")
// into the default media library; waits for both. Nothing for an empty path.
void addSampleVideo(const QString& path);

} // namespace korvanel::sample
