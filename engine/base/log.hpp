#pragma once
// The log: plain English lines. The game's scripts write their debug log through
// log_info and log_error (normal and error lines, as the game's authors chose them:
// "Loading..." is one of its error lines); the engine writes its own warnings and
// the faults it caught (a script operation stopped, a binding that does nothing, a
// store that cannot be saved) through log_fault. Every line goes to the sink, which
// the world sets (the running world's trace, as a "log" event, level "error" for a
// fault as for the game's errors), and to the log file when one is open (the data
// directory's expecting.log, for a player's bug report). Standard error gets the
// faults only, unless the log is verbose (`--verbose`): the game's chatter ("Pro :0",
// "Native Banner loaded") would bury what a person needs to see.
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel {
  Info,   // the game's debug log
  Error,  // the game's debug log, an error line
  Fault,  // the engine's own warning or caught fault
};

void log_info(std::string_view msg);
void log_error(std::string_view msg);
void log_fault(std::string_view msg);
void log_line(LogLevel level, std::string_view msg);

// Tests and the window may silence standard error; the trace and the log file still
// get every line.
void set_log_to_stderr(bool on);
// The game's debug log (info and error lines) on standard error too.
void set_log_verbose(bool on);
bool log_verbose();

// Where every line goes besides standard error (nowhere until one is set).
using LogSink = void (*)(LogLevel level, std::string_view msg);
void set_log_sink(LogSink sink);

// Opens `dir`/expecting.log for this run's lines, keeping the previous run's as
// expecting.log.1. False with a reason when it cannot be written; the game goes on
// without it. A second call closes the first file.
bool open_log_file(const std::filesystem::path& dir, std::string& error);
void close_log_file();
// Seconds since the run began, written before each line of the log file (the world's
// real clock, which the base cannot see); without one the lines have no time.
using LogClock = double (*)();
void set_log_clock(LogClock clock);

}  // namespace eng
