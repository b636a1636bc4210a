#pragma once
// `expecting play`: the game in a window (SDL2, OpenGL 3.3 core through libepoxy,
// Dear ImGui for the widgets, SDL audio with our own synthesizer).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct PlayOptions {
  std::filesystem::path content_dir;
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> config;
  std::string scene;
  std::vector<std::string> sets;
  std::string script;
  std::string trace;
  std::optional<double> seconds;
  std::vector<std::string> screenshots;  // "SECONDS:FILE" or "line:N:FILE"
  std::string size;                      // WxH; empty: as the window was when last closed, else 1280x720
  bool fullscreen = false;
  bool frame_stats = false;
  bool verbose = false;
  bool quit_after_script = false;
  std::string chain = "first";
  std::string walk_by;  // "keys" or "pad": the script's `walk` goes through them
};

// Adds the `play` subcommand; --content, --data-dir and --config write the strings
// that the other subcommands share.
CLI::App* add_play_command(CLI::App& cli, PlayOptions& o, std::string& content_dir, std::string& data_dir,
                           std::string& config);
// 0 when the window was closed, the time ran out or the script ended (with
// --quit-after-script); 1 when a script line failed;
// 2 for bad arguments, content that cannot be loaded, or no window.
int play_command(const PlayOptions& o);

}  // namespace app
