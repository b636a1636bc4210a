#pragma once
// Screen layout of widgets. Content places a widget in reference pixels of a
// 1280x720 canvas; the window asks for its rect on the real screen, which scales
// every pixel figure by canvas_scale: the reference canvas matched by the window's
// shorter side relative to it, min(width / 1280, height / 720). So the whole
// reference canvas always fits: a screen wider than 16:9 (21:9) shows more of the
// canvas sideways, a narrower one (4:3, 16:10) more of it above and below, and a
// layout that holds at 1280x720 holds at every aspect ratio.
//
// A rect is stored as anchors and offsets, the same four numbers whichever way
// content wrote them:
//   anchor_min, anchor_max  corners of the anchor box, as fractions (0..1) of the
//                           parent's rect (the screen for a widget with no
//                           RectTransform above it)
//   offset_min, offset_max  reference pixels from the anchor box's lower-left and
//                           upper-right corners to the rect's (so a rect inset 10 px
//                           on every side has offset_min (10, 10), offset_max (-10, -10))
//   pivot                   the point the rect is placed and sized about, 0..1 of it
// Coordinates are y-up with the origin at the lower left of the screen;
// ScreenRect::flipped gives the y-down form for renderers that want it.
#include <glm/vec2.hpp>

#include "engine/core/object.hpp"

namespace eng {

inline constexpr float kReferenceWidth = 1280;
inline constexpr float kReferenceHeight = 720;

// Screen pixels per reference pixel on a screen of this size (0 for an empty one).
inline float canvas_scale(float screen_w, float screen_h) {
  if (!(screen_w > 0) || !(screen_h > 0)) return 0;
  const float sw = screen_w / kReferenceWidth, sh = screen_h / kReferenceHeight;
  return sw < sh ? sw : sh;
}

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // lower-left corner and size, in screen pixels
  // The same rect with y measured down from the top of a screen `screen_h` high.
  ScreenRect flipped(float screen_h) const { return {x, screen_h - (y + h), w, h}; }
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

class RectTransform : public Component {
  ENG_COMPONENT(RectTransform)
 public:
  glm::vec2 anchor_min{0.5f, 0.5f};
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 offset_min{-50, -50};  // a 100 x 100 rect centred on its anchor by default
  glm::vec2 offset_max{50, 50};
  glm::vec2 pivot{0.5f, 0.5f};

  // The other way of writing the same rect: `size` is added to the anchor box's size
  // (for point anchors it is the rect's size), and `pos` is where the pivot sits
  // relative to the pivot's point of the anchor box. Uses the current pivot.
  void set_size_and_pos(glm::vec2 size, glm::vec2 pos);
  glm::vec2 size_delta() const { return offset_max - offset_min; }
  glm::vec2 anchored_position() const { return offset_min + size_delta() * pivot; }

  // Where the widget is on a screen of this size, through its RectTransform parents.
  ScreenRect screen_rect(float screen_w, float screen_h) const;
  // The rect of the nearest RectTransform above this one, or the whole screen.
  ScreenRect parent_rect(float screen_w, float screen_h) const;
};

// The root of a UI tree. Canvases draw in ascending sort order; equal orders in
// scene order.
class Canvas : public Component {
  ENG_COMPONENT(Canvas)
 public:
  int sort_order = 0;
};

}  // namespace eng
