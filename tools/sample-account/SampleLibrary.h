#pragma once
// The sample run's media library: a Japanese EPUB and a Japanese TXT book,
// imported through the library's own import into the run's data folder
// (the default library folder under the run's HOME) before the window opens.
// Their words 猫, 本, 日本語, 吾輩, 名前 and 人間 are in the sample
// account's dictionary.

namespace korvanel::sample {

// Imports the two books unless the library already holds books. Runs the
// event loop until the imports end.
void installSampleLibrary();

} // namespace korvanel::sample
