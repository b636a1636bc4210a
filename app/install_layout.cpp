/*
 * Finds the game's files from where the running binary lies and launches the window front end. The
 * path functions build on one another: the binary's folder gives the share folder, which gives
 * content and font. Each call works its path out afresh, and the two environment overrides are
 * returned as they stand, with no check that they exist.
 */
#include "app/install_layout.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace app {

namespace fs = std::filesystem;

fs::path binary_dir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

// For /opt/x/bin this gives /opt/x/share/expecting; the ".." is folded as text, without reading
// the disk.
fs::path share_dir() { return (binary_dir() / ".." / "share" / "expecting").lexically_normal(); }

fs::path default_content_dir() {
  if (const char* env = std::getenv("EXPECTING_CONTENT"); env && *env) return env;
  return share_dir() / "content";
}

fs::path default_font_file() {
  if (const char* env = std::getenv("EXPECTING_FONT"); env && *env) return env;
  std::error_code ec;
  fs::path shipped = share_dir() / "fonts" / "DejaVuSans.ttf";
  if (fs::exists(shipped, ec)) return shipped;
  // Where Debian's fonts-dejavu-core puts it.
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

fs::path play_binary() { return binary_dir() / "expecting-play"; }

int exec_play(int argc, char** argv) {
  const fs::path exe = play_binary();
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    fmt::print(stderr, "expecting play: this build has no window front end ({} is missing)\n", exe.string());
    return 2;
  }
  // Must outlive args, which points into its buffer until execv.
  const std::string path = exe.string();
  std::vector<char*> args;
  args.push_back(const_cast<char*>(path.c_str()));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);  // argv[1] is "play"
  args.push_back(nullptr);
  ::execv(path.c_str(), args.data());
  // Reached only when execv failed, since success never returns.
  fmt::print(stderr, "expecting play: cannot run {}: {}\n", path, std::strerror(errno));
  return 2;
}

}  // namespace app
