#pragma once
// What every command of the binary shares: where content and saved data live, the
// platform configuration, and booting a world from content.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/harness.hpp"
#include "app/install_layout.hpp"
#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/sdk/services.hpp"
#include "engine/trace/trace.hpp"

namespace app {

std::filesystem::path default_data_dir();

// The platform configuration of --config (see docs/config.md).
struct PlatformConfig {
  std::string platform = "desktop";
  std::string identifier = "com.expecting.game";
  double scene_load_seconds = 0.5;    // real seconds a scene load takes to reach 0.9
  eng::sdk::ServicesConfig services;  // remote configuration, analytics, the Android bridge
};
// Reads FILE; a malformed file is an error naming file and line.
bool load_config(const std::filesystem::path& file, PlatformConfig& out, std::string& error);

// Everything a running game needs, opened in order and closed in reverse.
// The data directory's log file, closed when the session ends (after the world,
// which may still log while it goes).
struct SessionLog {
  SessionLog() = default;
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;
  ~SessionLog() { eng::close_log_file(); }
};

struct Session {
  SessionLog log;
  std::unique_ptr<eng::ContentLibrary> content;
  std::unique_ptr<eng::PrefStore> prefs;
  std::unique_ptr<eng::World> world;
  PlatformConfig config;
};

// Opens and validates content (faults are printed as file:line: reason), makes the
// world with `trace` attached, then opens the store in `data_dir`, so that the
// store's own log lines (a corrupt file moved aside) reach the trace. A scratch store
// (DataDir::temporary) is not synced to disk. Returns nullptr (exit status 2) on bad
// content or configuration.
std::unique_ptr<Session> open_session(const std::filesystem::path& content_dir, const std::filesystem::path& data_dir,
                                      const std::optional<std::filesystem::path>& config_file,
                                      eng::TraceWriter* trace = nullptr, bool scratch_store = false);

// Where `run` and `autoplay` keep the saved progress: --data-dir, or a fresh
// temporary directory (said on standard error) that is removed when the command ends.
class DataDir {
 public:
  // False (with the reason on stderr) when no temporary directory can be made.
  bool open(const std::optional<std::filesystem::path>& given, const char* command);
  const std::filesystem::path& path() const { return path_; }
  // A fresh directory of this command's own, removed at its end: its store needs no
  // syncing to disk (PrefStore::Options::sync_to_disk).
  bool temporary() const { return temporary_; }
  ~DataDir();

 private:
  std::filesystem::path path_;
  bool temporary_ = false;
};

// The --chain option: which task chain the gameplay scene's zones are tagged for.
// Accepts "first" and "second"; otherwise false with the message in `error`.
bool check_chain(const std::string& chain, std::string& error);
// --seconds: a finite number, 0 or more; otherwise false with the message in `error`.
bool check_seconds(const std::optional<double>& seconds, std::string& error);
// Starts the boot scene, or `scene` with the boot chain's surviving objects first.
bool boot(Session& s, const std::string& scene);

// The last line of a headless run on standard error: where it ended and how much
// it did ("run: reached Menu at 15.0 s, 1391 events").
std::string run_summary(const char* command, eng::World& w, const eng::TraceWriter* trace);

// --script FILE ('-' is standard input; empty: no script, no lines): the parsed lines,
// `wait` counted at `fps`, or nullopt with the exit status (2 when the file cannot be
// read or is a directory, 1 for a bad line, each named on stderr).
std::optional<std::vector<ScriptLine>> read_script(const std::string& path, int& status, int fps = 60);

// --trace FILE ('-' is standard output): the file and its writer, closed in order.
// The file only ever holds whole lines: what is written to it is cut at the last
// line end, the rest waits for the next write or the close. A write that fails (the
// disk is full) is remembered with the system's reason.
class TraceOutput {
 public:
  TraceOutput();
  // False (with the reason on stderr) when the file cannot be opened; an empty path
  // opens nothing and traces nothing.
  bool open(const std::string& path);
  eng::TraceWriter* writer() const { return writer_.get(); }
  // A write has failed.
  bool failed() const;
  // Flushes and closes. False, with the file and the reason on stderr, when the
  // trace could not be written in full. Closing twice is closing once.
  bool close();
  ~TraceOutput();
  TraceOutput(const TraceOutput&) = delete;
  TraceOutput& operator=(const TraceOutput&) = delete;

  struct Sink;  // the file under the stdio stream

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<eng::TraceWriter> writer_;
  bool reported_ = false;
};

// "KEY=VALUE": an integer, or a float when VALUE has a decimal point. Errors start
// with `what`, the input as the user wrote it (default "--set KEY=VALUE").
bool apply_set(const std::string& kv, std::string& error, std::string_view what = {});
// The same for a key and a value given apart (`prefs set KEY VALUE`).
bool set_pref(const std::string& key, const std::string& value, std::string& error, std::string_view what);

}  // namespace app
