#pragma once
// The fingers on the screen this frame, as scripts ask for them (the count and, for
// one finger, how far it moved since the last frame). The window sets it from touches
// and mouse drags before each frame; headless, no finger touches.
#include <glm/vec2.hpp>

#include "engine/core/world.hpp"

namespace eng {

struct Touches : World::Module {
  int count = 0;
  glm::vec2 delta{0, 0};  // of the first finger, in screen pixels since the last frame (y up)
};

inline Touches& touches() { return world().module<Touches>(); }

}  // namespace eng
