#pragma once
// The cloze practice of a grammar point's examples: the question made from
// an example sentence whose answer is marked "<g>…</g>".

#include "model/GrammarRecords.h"

#include <QString>

#include <optional>

namespace korvanel::GrammarPractice {

// The sentence with every marked part (shortest match, not across a line
// break) made a gap "＿＿＿", furigana groups kept; none when the example has
// no answer, an empty one or no mark.
std::optional<QString> question(const GrammarExample& example);

} // namespace korvanel::GrammarPractice
