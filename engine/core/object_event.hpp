#pragma once
// The opening of a trace event about one scene object, shared by the engine's
// widget, sound, animation and render components.
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/trace/trace.hpp"

namespace eng {

// Starts `event` with "obj" and "ref" filled in; the caller adds its fields and end()s.
// Only call it with a non-null trace: an untraced run must not build the path.
inline TraceWriter& begin_object_event(TraceWriter& t, std::string_view event, const GameObject& o) {
  return t.begin(event).str("obj", o.path()).str_list("ref", o.world().refs_of(o.id()));
}

}  // namespace eng
