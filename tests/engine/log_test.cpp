// Where a log line goes: the game's debug log (info and error lines) only to the log
// file and the sink unless the log is verbose; the engine's own faults to standard
// error as well, always.
#include "engine/base/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace eng;

namespace {

std::vector<std::string> g_sunk;
void sink(LogLevel level, std::string_view msg) {
  g_sunk.push_back(std::string(level == LogLevel::Info    ? "info "
                               : level == LogLevel::Error ? "error "
                                                          : "fault ") +
                   std::string(msg));
}

TEST(LogRouting, GameLinesStayOffStderrUnlessVerboseAndFaultsAlwaysReachIt) {
  const fs::path dir = fs::temp_directory_path() / ("log_test_" + std::to_string(::getpid()));
  std::string err;
  ASSERT_TRUE(open_log_file(dir, err)) << err;
  set_log_sink(&sink);
  set_log_to_stderr(true);
  set_log_clock(nullptr);  // lines without times, to compare
  struct Case {
    LogLevel level;
    bool verbose;
    const char* on_stderr;  // what standard error shows ("" nothing)
  };
  const Case cases[] = {
      {LogLevel::Info, false, ""},
      {LogLevel::Error, false, ""},
      {LogLevel::Fault, false, "error: line\n"},
      {LogLevel::Info, true, "line\n"},
      {LogLevel::Error, true, "error: line\n"},
      {LogLevel::Fault, true, "error: line\n"},
  };
  for (const Case& c : cases) {
    set_log_verbose(c.verbose);
    testing::internal::CaptureStderr();
    log_line(c.level, "line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.on_stderr)
        << "level " << static_cast<int>(c.level) << (c.verbose ? ", verbose" : "");
  }
  set_log_verbose(false);
  set_log_sink(nullptr);
  close_log_file();
  // The file and the sink get every line, whatever standard error showed.
  std::ifstream in(dir / "expecting.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "line\nerror: line\nerror: line\nline\nerror: line\nerror: line\n");
  EXPECT_EQ(g_sunk, (std::vector<std::string>{"info line", "error line", "fault line", "info line", "error line",
                                              "fault line"}));
  fs::remove_all(dir);
}

}  // namespace
