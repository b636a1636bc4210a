#pragma once
// The colour of widgets, shapes and cameras.

namespace eng {

// Linear 0..1 channels; content writes "#rrggbb", "#rrggbbaa" or [r, g, b(, a)].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace eng
