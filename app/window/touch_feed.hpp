#pragma once
// The fingers that scripts see (eng::Touches): how many touch the screen and how far
// the first of them moved since the last frame. Fingers and a mouse drag with the
// left button count alike, whether or not a control under them takes the press: a
// swipe that starts on a button still turns the showroom.
//
// The window calls begin_frame() before each frame's events, the event calls for
// every finger and mouse event, then publish() before the world's frame. Figures are
// window points; publish() turns them into pixels, y up like the canvas.
#include <array>
#include <glm/vec2.hpp>

#include "app/window/ui_layer.hpp"
#include "engine/ui/touch.hpp"

namespace app::window {

class TouchFeed {
 public:
  static constexpr int kMaxFingers = 10;  // more at once are not counted

  void begin_frame() { moved_ = {0, 0}; }
  void down(PointerId id, float x, float y);
  void move(PointerId id, float x, float y);
  void up(PointerId id);
  // Focus lost: the lifts may never come.
  void cancel();

  int count() const { return count_; }
  // `pixels_per_point`: the drawable's size over the window's.
  void publish(eng::Touches& t, float pixels_per_point) const;

 private:
  struct Finger {
    PointerId id;
    glm::vec2 at;
  };
  int find(PointerId id) const;
  std::array<Finger, kMaxFingers> fingers_{};  // in the order they came down
  int count_ = 0;
  glm::vec2 moved_{0, 0};  // of the first finger, this frame
};

}  // namespace app::window
