#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  std::filesystem::path content_dir;
  std::filesystem::path data_dir;
  std::string scene;
  std::vector<std::string> sets;
  std::string script;
  std::optional<double> seconds;
  std::string trace;
  std::optional<std::filesystem::path> config;
  int fps = 60;
};

int run_command(const RunOptions& o);

}  // namespace app
