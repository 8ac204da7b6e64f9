#pragma once
// Accessibility of the review screen's own painted parts: the card, the
// keyboard's home on the screen, is a group named by its word; the saved
// context's source title is a link; the scene image's web view is one
// picture. Installed by the screen, and again by each scene image web view.

namespace korvanel {

// Puts the factory first among those asked: Qt asks the factory installed
// last first, and the web engine installs its own, which claims every web
// view, when its first view is made.
void installReviewAccessibility();

} // namespace korvanel
