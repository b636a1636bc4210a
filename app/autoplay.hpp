#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct AutoplayOptions {
  std::filesystem::path content_dir;
  std::optional<std::filesystem::path> data_dir;  // a fresh temporary store when absent
  std::optional<std::filesystem::path> config;
  std::string trace;
  bool career = false;
  int level = -1;
  int fps = 60;
  double level_bound_seconds = 900;  // game seconds one level may take before the player gives up
};

int autoplay_command(const AutoplayOptions& o);

}  // namespace app
