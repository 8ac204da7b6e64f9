#pragma once
// Accessibility of the review screen's own painted parts: the card, the
// keyboard's home on the screen, is a group named by its word; the saved
// context's source title is a link. Installed once, by the screen.

namespace korvanel {

void installReviewAccessibility();

} // namespace korvanel
