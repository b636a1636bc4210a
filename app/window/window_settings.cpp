/*
 * Keeps the window's size, place and fullscreen switch in a small JSON file, and decides which of
 * a live window's states are worth keeping. Loading holds values to the same limits that
 * note_windowed_place applies before it stores a size or place, so what that function takes from a
 * window can be read back later. Saving checks no limits itself. The functions share no state: the
 * caller owns the WindowSettings and passes it from one to the next.
 */
#include "app/window/window_settings.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/base/jsonc.hpp"

namespace app::window {

namespace fs = std::filesystem;

namespace {

constexpr int kMinSize = 64, kMaxSize = 16384;
constexpr int kMaxPlace = 1 << 20;  // desktops are large, but not this large

// write may accept only part of the text, so the loop drops what went out and continues with the
// rest. An interrupted call is retried; a result of zero counts as failure, so the loop cannot
// spin.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

fs::path window_settings_file(const fs::path& data_dir) { return data_dir / "window.json"; }

std::optional<WindowSettings> load_window_settings(const fs::path& file, std::string& warning) {
  std::error_code ec;
  // With an error code passed, a failed lookup also yields false, so a path that cannot be
  // examined counts as absent and gives no warning.
  if (!fs::exists(file, ec)) return std::nullopt;
  WindowSettings s;
  try {
    const eng::jsonc::Value v = eng::jsonc::parse_file(file);
    // One bad member discards the whole file, including values already stored in s.
    auto broken = [&](int line, std::string_view why) {
      warning = fmt::format("{}:{}: {}; the window opens at its default size", file.string(), line, why);
      return std::nullopt;
    };
    if (!v.is_object()) return broken(v.line, "expected an object");
    for (const auto& m : v.members()) {
      const eng::jsonc::Value& x = m.value;
      if (m.key == "fullscreen") {
        if (!x.is_bool()) return broken(x.line, "\"fullscreen\" is true or false");
        s.fullscreen = x.as_bool();
        continue;
      }
      const bool size = m.key == "width" || m.key == "height";
      if (!size && m.key != "x" && m.key != "y") return broken(m.key_line, fmt::format("unknown member \"{}\"", m.key));
      const int lo = size ? kMinSize : -kMaxPlace, hi = size ? kMaxSize : kMaxPlace;
      // The range is checked on the wide value, before the cast to int below could cut it.
      if (!x.is_integer() || x.as_int() < lo || x.as_int() > hi)
        return broken(x.line, fmt::format("\"{}\" is a whole number from {} to {}", m.key, lo, hi));
      const int n = static_cast<int>(x.as_int());
      if (m.key == "width") s.width = n;
      if (m.key == "height") s.height = n;
      if (m.key == "x") s.x = n;
      if (m.key == "y") s.y = n;
    }
    if (s.x.has_value() != s.y.has_value()) return broken(v.line, "\"x\" and \"y\" go together");
  } catch (const eng::jsonc::ParseError& e) {
    warning = fmt::format("{}; the window opens at its default size", e.message());
    return std::nullopt;
  }
  return s;
}

bool save_window_settings(const fs::path& file, const WindowSettings& s, std::string& error) {
  // Doubled braces are fmt's escape for a literal one.
  std::string text = fmt::format("{{\"width\": {}, \"height\": {}", s.width, s.height);
  if (s.x && s.y) text += fmt::format(", \"x\": {}, \"y\": {}", *s.x, *s.y);
  text += fmt::format(", \"fullscreen\": {}}}\n", s.fullscreen ? "true" : "false");

  std::error_code ec;
  // ec is not examined here: if the directory is still lacking, the open below fails and reports
  // it.
  fs::create_directories(file.parent_path(), ec);
  fs::path tmp = file;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = fmt::format("cannot write {}: {}", tmp.string(), std::strerror(errno));
    return false;
  }
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  // close may overwrite errno, so the reason is kept first.
  const int saved = errno;
  ::close(fd);
  if (!written) {
    error = fmt::format("cannot write {}: {}", tmp.string(), std::strerror(saved));
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    // The message is built before the remove below, which reuses ec.
    error = fmt::format("cannot rename {} to {}: {}", tmp.string(), file.string(), ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool on_a_display(const WindowSettings& s) {
  if (!s.x || !s.y) return false;
  // The middle of the title bar's first 200 points: the place a person grabs it by.
  const SDL_Point grip{*s.x + std::min(s.width, 200) / 2, *s.y + 8};
  // A window 1280 wide at (80, 60) is tested at (180, 68). If SDL reports an error as a negative
  // count, the loop does not run and the answer is false.
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&grip, &r)) return true;
  }
  return false;
}

void note_windowed_place(SDL_Window* win, WindowSettings& s) {
  if (!win) return;
  const Uint32 flags = SDL_GetWindowFlags(win);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(win, &w, &h);
  SDL_GetWindowPosition(win, &x, &y);
  // Size and place are judged separately: when one is out of range its old values stay, and the
  // other is still taken.
  if (w >= kMinSize && w <= kMaxSize && h >= kMinSize && h <= kMaxSize) s.width = w, s.height = h;
  if (std::abs(x) <= kMaxPlace && std::abs(y) <= kMaxPlace) s.x = x, s.y = y;
}

}  // namespace app::window
