/*
 * Converts between the two ways of writing a widget's rect and resolves it to screen pixels by
 * recursing up through its RectTransform ancestors.
 */
#include "engine/ui/rect.hpp"

namespace eng {

void RectTransform::set_size_and_pos(glm::vec2 size, glm::vec2 pos) {
  offset_min = pos - size * pivot;
  offset_max = pos + size * (glm::vec2(1) - pivot);
}

ScreenRect RectTransform::parent_rect(float screen_w, float screen_h) const {
  for (GameObject* p = game_object().parent(); p; p = p->parent())
    if (auto* rt = p->get_component<RectTransform>()) return rt->screen_rect(screen_w, screen_h);
  return {0, 0, screen_w, screen_h};
}

ScreenRect RectTransform::screen_rect(float screen_w, float screen_h) const {
  const ScreenRect p = parent_rect(screen_w, screen_h);
  const float scale = canvas_scale(screen_w, screen_h);
  const glm::vec2 origin(p.x, p.y), size(p.w, p.h);
  // Anchors follow the parent's size, offsets the canvas scale: at 1920x1080 (scale 1.5) a default
  // rect under the screen starts at x = 960 - 75 = 885 and is 150 wide.
  const glm::vec2 lo = origin + anchor_min * size + offset_min * scale;
  const glm::vec2 hi = origin + anchor_max * size + offset_max * scale;
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace eng
