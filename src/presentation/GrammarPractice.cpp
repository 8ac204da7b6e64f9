#include "presentation/GrammarPractice.h"

namespace korvanel::GrammarPractice {

std::optional<QString> question(const GrammarExample& example)
{
    // The record owns the rule (its regex is compiled once there).
    return example.exercise();
}

} // namespace korvanel::GrammarPractice
