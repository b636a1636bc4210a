#pragma once
// A control's binding to a script operation, as content writes it: the object that
// carries the script, the script's class, the operation and its argument. Buttons,
// slider changes and animation events hold these and fire them; the target is held
// by id, so a binding to a destroyed object does nothing.
#include <string>

#include "engine/base/ids.hpp"
#include "engine/core/registry.hpp"

namespace eng {

struct OpBinding {
  ObjectId target;
  std::string script;  // class name of the script on the target object
  std::string op;
  OpArg arg;
  // For slider bindings: pass the control's value instead of `arg` (a dynamic float).
  bool pass_value = false;

  // Runs the operation through the world's guard. A missing target or script is a
  // logged error, not a fault of the caller. Returns whether it ran.
  bool fire() const;
  bool fire_with_value(float v) const;
  // The live script this binding reaches, if any.
  Behaviour* script_instance() const;
};

}  // namespace eng
