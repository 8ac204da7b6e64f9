#pragma once
// Accessibility of the painted word views: the furigana text reads out its
// text without readings, the frequency badge its description as a value,
// the pitch graph its accent. Installed once, by the first such view.

namespace korvanel {

void installPresentationAccessibility();

} // namespace korvanel
