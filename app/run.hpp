/*
 * Holds the options of one headless run and declares the function that carries it out and returns
 * its exit status.
 */
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  std::filesystem::path content_dir;
  std::optional<std::filesystem::path> data_dir;  // a fresh temporary store when absent
  std::string scene;
  std::vector<std::string> sets;
  // "-" is shown as <stdin> in messages; empty means no script.
  std::string script;
  std::optional<double> seconds;
  std::string trace;
  std::optional<std::filesystem::path> config;
  int fps = 60;
  std::string chain = "first";
};

int run_command(const RunOptions& o);

}  // namespace app
