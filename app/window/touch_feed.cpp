#include "app/window/touch_feed.hpp"

namespace app::window {

int TouchFeed::find(PointerId id) const {
  for (int i = 0; i < count_; ++i)
    if (fingers_[i].id == id) return i;
  return -1;
}

void TouchFeed::down(PointerId id, float x, float y) {
  if (const int i = find(id); i >= 0) {  // a down without its up: the same finger again
    fingers_[i].at = {x, y};
    return;
  }
  if (count_ == kMaxFingers) return;
  fingers_[count_++] = {id, {x, y}};
}

void TouchFeed::move(PointerId id, float x, float y) {
  const int i = find(id);
  if (i < 0) return;  // a mouse moving with no button down, a finger not counted
  if (i == 0) moved_ += glm::vec2{x, y} - fingers_[0].at;
  fingers_[i].at = {x, y};
}

void TouchFeed::up(PointerId id) {
  const int i = find(id);
  if (i < 0) return;
  // The next finger becomes the first; its movement counts from its next move.
  for (int k = i; k + 1 < count_; ++k) fingers_[k] = fingers_[k + 1];
  --count_;
  if (i == 0) moved_ = {0, 0};
}

void TouchFeed::cancel() {
  count_ = 0;
  moved_ = {0, 0};
}

void TouchFeed::publish(eng::Touches& t, float pixels_per_point) const {
  t.count = count_;
  t.delta = count_ > 0 ? glm::vec2{moved_.x, -moved_.y} * pixels_per_point : glm::vec2{0, 0};
}

}  // namespace app::window
