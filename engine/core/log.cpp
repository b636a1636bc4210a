/*
 * Sends each log line to standard error, unless silenced, and to the current world's open trace,
 * if there is one.
 */
#include "engine/core/log.hpp"

#include <cstdio>

#include "engine/core/world.hpp"

namespace eng {

namespace {
bool g_stderr = true;
}

void set_log_to_stderr(bool on) { g_stderr = on; }

void log_line(LogLevel level, std::string_view msg) {
  bool err = level == LogLevel::Error;
  if (g_stderr) {
    // A string_view need not end in a zero byte, so the length is passed explicitly.
    std::fprintf(stderr, "%s%.*s\n", err ? "error: " : "", static_cast<int>(msg.size()), msg.data());
  }
  if (World* w = World::current()) {
    if (TraceWriter* t = w->trace()) t->begin("log").str("level", err ? "error" : "info").str("msg", msg).end();
  }
}

void log_info(std::string_view msg) { log_line(LogLevel::Info, msg); }
void log_error(std::string_view msg) { log_line(LogLevel::Error, msg); }

}  // namespace eng
