#pragma once
// expecting analytics [--data-dir DIR] [--config FILE] (list | flush): the analytics
// events queued in a data directory, and uploading them now.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <string>

namespace app {

// Adds the command to `cli`; the returned function runs it once parsed (with the data
// directory the command line chose) and gives its exit status.
std::function<int(const std::filesystem::path& data_dir)> add_analytics_command(CLI::App& cli, std::string& data_dir,
                                                                                CLI::App*& cmd);

}  // namespace app
