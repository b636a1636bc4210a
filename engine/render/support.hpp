#pragma once
// Small pieces the engine's widget, sound, animation and render components share:
// the colour type, and the opening of a trace event about one scene object.
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/trace/trace.hpp"

namespace eng {

// Linear 0..1 channels; content writes "#rrggbb", "#rrggbbaa" or [r, g, b(, a)].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Starts `event` with "obj" and "ref" filled in; the caller adds its fields and end()s.
// Only call it with a non-null trace: an untraced run must not build the path.
inline TraceWriter& begin_object_event(TraceWriter& t, std::string_view event, const GameObject& o) {
  return t.begin(event).str("obj", o.path()).str_list("ref", o.world().refs_of(o.id()));
}

}  // namespace eng
