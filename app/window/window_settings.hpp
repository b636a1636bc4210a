#pragma once
// The window's size, place and fullscreen switch, remembered between runs in a small
// file of the window's own in the data directory (not a preference of the game):
//   window.json  {"width": 1280, "height": 720, "x": 80, "y": 60, "fullscreen": false}
// width and height are the windowed size in points (64..16384), x and y its place on
// the desktop (left out when the window was never placed: centred), fullscreen whether
// it was fullscreen when the game closed. The file is written whole or not at all; a
// file that cannot be read as this is ignored with a one-line warning.
#include <filesystem>
#include <optional>
#include <string>

struct SDL_Window;

namespace app::window {

struct WindowSettings {
  int width = 1280, height = 720;
  std::optional<int> x, y;
  bool fullscreen = false;
  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

std::filesystem::path window_settings_file(const std::filesystem::path& data_dir);

// The settings in `file`; nullopt when there is none (no warning) or when it is broken
// (a one-line warning naming the file, the line where there is one, and the reason).
std::optional<WindowSettings> load_window_settings(const std::filesystem::path& file, std::string& warning);

// Writes a temporary file beside `file`, flushes it to the disk, then renames it over,
// so a crash leaves the old file or the new one, never half of one. False with the
// reason in `error` when it cannot.
bool save_window_settings(const std::filesystem::path& file, const WindowSettings& s, std::string& error);

// Whether `s` has a place and a good part of the window's title bar would lie on one
// of the displays connected now (a display unplugged since leaves it centred).
bool on_a_display(const WindowSettings& s);
// Takes the window's size and place into `s` while it is an ordinary window: not
// fullscreen, minimised or maximised, whose sizes are not the ones to come back to.
// Cheap enough to call every frame.
void note_windowed_place(SDL_Window* win, WindowSettings& s);

}  // namespace app::window
