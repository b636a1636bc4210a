#pragma once
// What every command of the binary shares: where content and saved data live, the
// platform configuration, and booting a world from content.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/harness.hpp"
#include "app/install_layout.hpp"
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
  double scene_load_seconds = 0.5;  // real seconds a scene load takes to reach 0.9
  eng::sdk::ServicesConfig services;  // remote configuration, analytics, the Android bridge
};
// Reads FILE; a malformed file is an error naming file and line.
bool load_config(const std::filesystem::path& file, PlatformConfig& out, std::string& error);

// Everything a running game needs, opened in order and closed in reverse.
struct Session {
  std::unique_ptr<eng::ContentLibrary> content;
  std::unique_ptr<eng::PrefStore> prefs;
  std::unique_ptr<eng::World> world;
  PlatformConfig config;
};

// Opens and validates content (faults are printed as file:line: reason), opens the
// store in `data_dir` and makes the world. Returns nullopt with exit status 2 on bad
// content or configuration.
std::unique_ptr<Session> open_session(const std::filesystem::path& content_dir, const std::filesystem::path& data_dir,
                                      const std::optional<std::filesystem::path>& config_file);
// Starts the boot scene, or `scene` with the boot chain's surviving objects first.
bool boot(Session& s, const std::string& scene);

// --script FILE ('-' is standard input; empty: no script, no lines): the parsed lines,
// or nullopt with the exit status (2 when the file cannot be read, 1 for a bad line,
// each named on stderr).
std::optional<std::vector<ScriptLine>> read_script(const std::string& path, int& status);

// --trace FILE ('-' is standard output): the file and its writer, closed in order.
class TraceOutput {
 public:
  // False (with the reason on stderr) when the file cannot be written; an empty path
  // opens nothing and traces nothing.
  bool open(const std::string& path);
  eng::TraceWriter* writer() const { return writer_.get(); }
  ~TraceOutput();

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<eng::TraceWriter> writer_;
};

// "--set KEY=VALUE": an integer, or a float when VALUE has a decimal point.
bool apply_set(const std::string& kv, std::string& error);

}  // namespace app
