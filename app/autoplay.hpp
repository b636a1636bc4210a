#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace app {

struct AutoplayOptions {
  std::filesystem::path content_dir;
  std::optional<std::filesystem::path> data_dir;  // a fresh temporary store when absent
  std::optional<std::filesystem::path> config;
  std::string trace;
  bool career = false;
  int level = -1;
  std::vector<std::string> sets;  // --set KEY=VALUE, written before the first frame
  int course = -1;                // free drive: this course with vehicle `car`
  int car = -1;
  int fps = 60;
  std::string chain = "first";       // --chain: the task chain the gameplay scene's zones are tagged for
  double level_bound_seconds = 900;  // game seconds one level may take before the player gives up
  // Called after every frame's work, for a test that looks at each screen the player meets.
  std::function<void(eng::World&)> after_frame;
};

int autoplay_command(const AutoplayOptions& o);

}  // namespace app
