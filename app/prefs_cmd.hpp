/*
 * Declares a command on preferences, which returns an int, and its options: a data directory plus
 * verb, key and value strings.
 */
#pragma once
#include <filesystem>
#include <string>

namespace app {

struct PrefsOptions {
  std::filesystem::path data_dir;
  std::string verb, key, value;
};

int prefs_command(const PrefsOptions& o);

}  // namespace app
