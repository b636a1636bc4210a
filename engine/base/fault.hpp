#pragma once
// A fault inside one script operation: an unset reference, an index outside a list,
// a missing component. The engine's guard catches it, logs it, traces it and lets
// the frame go on; it never escapes into the frame loop.
#include <stdexcept>
#include <string>

namespace eng {

class ScriptFault : public std::runtime_error {
 public:
  explicit ScriptFault(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void fault(const std::string& what) { throw ScriptFault(what); }

}  // namespace eng
