/*
 * Sends each log line to up to three places: stderr, a log file and a sink callback. The setters
 * and open_log_file change file-level state that log_line reads on every call, so a change applies
 * from the next line on. The three level functions only forward to log_line.
 */
#include "engine/base/log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {
bool g_stderr = true;
bool g_verbose = false;
LogSink g_sink = nullptr;
std::FILE* g_file = nullptr;
LogClock g_clock = nullptr;
}  // namespace

void set_log_clock(LogClock clock) { g_clock = clock; }

void set_log_to_stderr(bool on) { g_stderr = on; }
void set_log_verbose(bool on) { g_verbose = on; }
bool log_verbose() { return g_verbose; }
void set_log_sink(LogSink sink) { g_sink = sink; }

bool open_log_file(const std::filesystem::path& dir, std::string& error) {
  // Close before renaming, so a second call rotates a finished file and leaks no handle.
  close_log_file();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path path = dir / "expecting.log";
  // Keeps one earlier log. Errors in ec are ignored; an unusable directory shows up when fopen
  // fails.
  if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, dir / "expecting.log.1", ec);
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    error = path.string() + ": cannot write the log: " + std::strerror(errno);
    return false;
  }
  // Whole lines reach the file as they are logged, so a crash or a kill loses none;
  // a steady frame logs nothing, so this costs nothing there.
  std::setvbuf(g_file, nullptr, _IOLBF, 4096);
  return true;
}

void close_log_file() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void log_line(LogLevel level, std::string_view msg) {
  const bool err = level != LogLevel::Info;
  // Without verbose only faults reach stderr; the file and the sink get every level.
  if (g_stderr && (level == LogLevel::Fault || g_verbose))
    std::fprintf(stderr, "%s%.*s\n", err ? "error: " : "", static_cast<int>(msg.size()), msg.data());
  if (g_file) {
    if (g_clock) std::fprintf(g_file, "%9.3f ", g_clock());
    std::fprintf(g_file, "%s%.*s\n", err ? "error: " : "", static_cast<int>(msg.size()), msg.data());
  }
  if (g_sink) g_sink(level, msg);
}

void log_info(std::string_view msg) { log_line(LogLevel::Info, msg); }
void log_error(std::string_view msg) { log_line(LogLevel::Error, msg); }
void log_fault(std::string_view msg) { log_line(LogLevel::Fault, msg); }

}  // namespace eng
