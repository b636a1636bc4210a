/*
 * Points descriptor 2 at a temporary file and later back again, which also catches output that
 * bypasses stdio; saved_ is non-negative only while the redirection holds.
 */
#include "app/window/quiet_stderr.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app::window {

QuietStderr::QuietStderr(bool on) {
  if (!on) return;
  std::fflush(stderr);
  std::error_code ec;
  std::string name = (std::filesystem::temp_directory_path(ec) / "expecting-stderr-XXXXXX").string();
  scratch_ = ec ? -1 : mkstemp(name.data());
  if (scratch_ < 0) return;  // no scratch file: say everything, as --verbose would
  // The open descriptor keeps the data alive without a name, so no later cleanup is needed.
  unlink(name.c_str());
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(scratch_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(scratch_);
    saved_ = scratch_ = -1;
  }
}

QuietStderr::~QuietStderr() {
  const std::string rest = release();
  (void)rest;
}

std::string QuietStderr::release() {
  if (saved_ < 0) return {};
  // Text still buffered must reach the scratch file before descriptor 2 is switched back.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text;
  // dup2 made both descriptors share one offset, which now stands after the last write.
  if (lseek(scratch_, 0, SEEK_SET) == 0) {
    char buf[4096];
    for (ssize_t n; (n = read(scratch_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  }
  close(scratch_);
  scratch_ = -1;
  return text;
}

void sdl_log_quietly(void*, int, SDL_LogPriority priority, const char* message) {
  if (priority >= SDL_LOG_PRIORITY_WARN) std::fprintf(stderr, "play: SDL: %s\n", message);
}

}  // namespace app::window
