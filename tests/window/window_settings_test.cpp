// The window's settings file: what is written reads back, a missing file is no
// fault, a broken one is ignored with one line naming it, and a save replaces the
// file whole.
#include "app/window/window_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using app::window::load_window_settings;
using app::window::save_window_settings;
using app::window::WindowSettings;

namespace {

struct Dir {
  fs::path path = fs::temp_directory_path() / ("window_settings_test_" + std::to_string(::getpid()));
  Dir() { fs::create_directories(path); }
  ~Dir() { fs::remove_all(path); }
};

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(WindowSettings, WhatIsSavedReadsBackAndASaveLeavesNoTemporaryFile) {
  Dir d;
  const fs::path f = app::window::window_settings_file(d.path / "data");  // the folder is made on the first save
  std::string warning, err;
  EXPECT_FALSE(load_window_settings(f, warning));
  EXPECT_EQ(warning, "");  // no file yet: nothing to say

  const WindowSettings placed{1600, 900, -40, 30, true};
  ASSERT_TRUE(save_window_settings(f, placed, err)) << err;
  EXPECT_EQ(load_window_settings(f, warning), placed);
  const WindowSettings unplaced{800, 600, std::nullopt, std::nullopt, false};
  ASSERT_TRUE(save_window_settings(f, unplaced, err)) << err;
  EXPECT_EQ(load_window_settings(f, warning), unplaced);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(std::distance(fs::directory_iterator(f.parent_path()), fs::directory_iterator()), 1);

  // A folder that cannot be made (a file stands in its place): false, with the reason.
  write(d.path / "blocked", "");
  EXPECT_FALSE(save_window_settings(d.path / "blocked" / "window.json", placed, err));
  EXPECT_NE(err.find("blocked"), std::string::npos) << err;
}

TEST(WindowSettings, ABrokenFileIsIgnoredWithOneLineNamingFileAndLine) {
  Dir d;
  const fs::path f = d.path / "window.json";
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"{\"width\": 1280, \"height\": 72", ":1: "},  // cut short
      {"[1280, 720]", ":1: expected an object"},     // not an object
      {"{\"width\": 1280,\n \"height\": 20}", ":2: \"height\" is a whole number from 64 to 16384"},
      {"{\"width\": 1280.5}", ":1: \"width\" is a whole number"},
      {"{\"width\": \"big\"}", ":1: \"width\" is a whole number"},
      {"{\"fullscreen\": 1}", ":1: \"fullscreen\" is true or false"},
      {"{\"x\": 10}", "\"x\" and \"y\" go together"},
      {"{\n\"colour\": 3}", ":2: unknown member \"colour\""},
      {"", ":1: "},  // empty
  };
  for (const Case& c : cases) {
    write(f, c.text);
    std::string warning;
    EXPECT_FALSE(load_window_settings(f, warning)) << c.text;
    EXPECT_TRUE(warning.starts_with(f.string())) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << c.text << " -> " << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
  }
}

}  // namespace
