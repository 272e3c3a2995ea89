// Desktop points of the layer as the X server's tools (xdotool) count them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace testsupport {

// "x y" for xdotool: it counts the display's pixels from the top left, so on a scaled
// display a pixel of the desktop (origin bottom left) begins at its place times the scale.
inline std::string displayPoint(int32_t x, int32_t y) {
  int32_t scale = pm::desktopScale();
  return std::to_string(x * scale) + " " + std::to_string((pm::desktopHeight() - 1 - y) * scale);
}

}  // namespace testsupport
