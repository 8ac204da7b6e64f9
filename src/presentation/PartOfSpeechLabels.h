#pragma once
// The short Russian labels of the part-of-speech and usage codes that the
// dictionary attaches to a sense ("n", "v5k", "adj-na", "n3", "приор. форма"),
// shown as chips under the sense. Pure: they read no state and never fail.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvanel {

// The labels of a row's codes, in order, one or more per code; equal labels
// of different codes are kept.
QStringList metadataDisplayLabels(const QStringList& codes);

// The labels of one code text that may hold several codes separated by
// spaces, commas or semicolons. Unknown codes come back as written; JLPT
// levels come back upper-cased and "p" as "P", neither translated.
QStringList posLabels(const std::optional<QString>& text);

} // namespace korvanel
