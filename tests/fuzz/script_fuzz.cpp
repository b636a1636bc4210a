// The input-script parser: any bytes must parse into lines or errors, never crash,
// hang or trip a sanitizer. Every line it accepts must parse again, alone, into the
// same verb and arguments (the line text is what error messages and the trace show).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const std::vector<app::ScriptLine> lines = app::parse_script(text, errors);
  for (const app::ScriptLine& line : lines) {
    if (line.number < 1 || line.cmd.empty()) std::abort();
    std::vector<std::string> again_errors;
    const std::vector<app::ScriptLine> again = app::parse_script(line.text, again_errors);
    if (!again_errors.empty() || again.size() != 1) std::abort();
    if (again[0].cmd != line.cmd || again[0].args != line.args) std::abort();
  }
  return 0;
}
