#pragma once
// The game's debug log: plain English lines, normal or error. Every line goes to
// standard error and to the sink, which the world sets: the running world's trace,
// as a "log" event, when one is open.
#include <string_view>

namespace eng {

enum class LogLevel { Info, Error };

void log_info(std::string_view msg);
void log_error(std::string_view msg);
void log_line(LogLevel level, std::string_view msg);

// Tests and the window may silence standard error; the trace still gets every line.
void set_log_to_stderr(bool on);

// Where every line goes besides standard error (nowhere until one is set).
using LogSink = void (*)(LogLevel level, std::string_view msg);
void set_log_sink(LogSink sink);

}  // namespace eng
