#pragma once
// Libraries that write straight to standard error (ALSA's "cannot find card '0'"
// lines, a windowing library that finds no server) bury the one line a person
// needs on a machine without a display or a sound card. While a QuietStderr lives,
// file descriptor 2 goes to a scratch file; `release` puts it back and hands over
// what was written, for the caller to show (with --verbose) or to drop, having said
// in one line of its own what is missing.
#include <SDL_log.h>

#include <string>

namespace app::window {

class QuietStderr {
 public:
  // `on` false: nothing is held back (--verbose).
  explicit QuietStderr(bool on);
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
  // Restores standard error; returns what was held back. Releasing twice returns "".
  std::string release();

 private:
  int saved_ = -1;
  int scratch_ = -1;
};

// SDL's own log without --verbose: warnings and worse only, one line each.
void sdl_log_quietly(void* userdata, int category, SDL_LogPriority priority, const char* message);

}  // namespace app::window
