#pragma once
// The handle of an asynchronous scene load: what a script (or a sequence waiting on
// it) sees of a load that the world runs and completes.
#include <string>

namespace eng {

class World;

class AsyncLoad {
 public:
  const std::string& scene() const { return scene_; }
  // 0 to 0.9 while loading; 1 once the scene is active.
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  bool allow_activation() const { return allow_; }
  // The scene is not in the build: this load never completes.
  bool failed() const { return failed_; }
  void set_allow_activation(bool on) { allow_ = on; }

 private:
  friend class World;
  std::string scene_;
  double started_real_ = 0;
  float progress_ = 0;
  bool done_ = false;
  bool allow_ = true;
  bool failed_ = false;
};

}  // namespace eng
