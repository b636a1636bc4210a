#pragma once
// The game's debug log: plain English lines, normal or error. Every line goes to
// standard error and, when a trace is open, to the trace as a "log" event.
#include <string_view>

namespace eng {

enum class LogLevel { Info, Error };

void log_info(std::string_view msg);
void log_error(std::string_view msg);
void log_line(LogLevel level, std::string_view msg);

// Tests and the window may silence standard error; the trace still gets every line.
void set_log_to_stderr(bool on);

}  // namespace eng
