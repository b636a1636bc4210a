#include "engine/base/log.hpp"

#include <cstdio>

namespace eng {

namespace {
bool g_stderr = true;
LogSink g_sink = nullptr;
}  // namespace

void set_log_to_stderr(bool on) { g_stderr = on; }
void set_log_sink(LogSink sink) { g_sink = sink; }

void log_line(LogLevel level, std::string_view msg) {
  bool err = level == LogLevel::Error;
  if (g_stderr) {
    std::fprintf(stderr, "%s%.*s\n", err ? "error: " : "", static_cast<int>(msg.size()), msg.data());
  }
  if (g_sink) g_sink(level, msg);
}

void log_info(std::string_view msg) { log_line(LogLevel::Info, msg); }
void log_error(std::string_view msg) { log_line(LogLevel::Error, msg); }

}  // namespace eng
