/*
 * Turns a stored binding into a live call: the target id and script name are looked up afresh at
 * each firing, then the operation in that script's class, and the world makes the call.
 */
#include "engine/core/binding.hpp"

#include <fmt/format.h>

#include "engine/core/world.hpp"

namespace eng {

Behaviour* OpBinding::script_instance() const {
  World* w = World::current();
  GameObject* o = w ? w->get(target) : nullptr;
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->type_name() == script) return b;
  return nullptr;
}

bool OpBinding::fire() const {
  Behaviour* b = script_instance();
  if (!b) {
    log_fault(fmt::format("binding to {}.{} does nothing: its object or script is gone", script, op));
    return false;
  }
  const OpInfo* info = b->script_class() ? b->script_class()->find_op(op) : nullptr;
  if (!info) {
    log_fault(fmt::format("binding to {}.{} does nothing: the script has no such operation", script, op));
    return false;
  }
  return World::current()->call_op(*b, *info, arg);
}

bool OpBinding::fire_with_value(float v) const {
  if (!pass_value) return fire();
  // The value goes into a copy, so the argument stored in this binding stays unchanged for later
  // firings.
  OpBinding copy = *this;
  copy.arg.kind = ArgKind::Float;
  copy.arg.f = v;
  return copy.fire();
}

}  // namespace eng
