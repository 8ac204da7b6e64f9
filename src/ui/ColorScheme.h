#pragma once
// The two colour schemes a window is drawn in.

namespace korvanel {

enum class ColorScheme { light, dark };

} // namespace korvanel
