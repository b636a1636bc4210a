#pragma once
// The game clock. Headless runs step it by a fixed 1/fps; the window steps it by the
// measured frame time, capped. Game time is real time times the time scale, so a
// time scale of 0 stops every delayed call and sequence that counts game seconds.
#include <cstdint>

namespace eng {

class Clock {
 public:
  // Starts a new frame that lasted `real_dt` seconds of real time.
  void advance(double real_dt) {
    ++frame_;
    real_dt_ = real_dt;
    dt_ = real_dt * scale_;
    time_ += dt_;
    real_time_ += real_dt;
  }

  long frame() const { return frame_; }
  double time() const { return time_; }            // game seconds since the run began
  double real_time() const { return real_time_; }  // real seconds since the run began
  float delta_time() const { return static_cast<float>(dt_); }
  float unscaled_delta_time() const { return static_cast<float>(real_dt_); }
  double delta_time_exact() const { return dt_; }
  float time_scale() const { return scale_; }
  void set_time_scale_raw(float s) { scale_ = s < 0 ? 0 : s; }
  int target_fps() const { return target_fps_; }
  void set_target_fps_raw(int fps) { target_fps_ = fps; }
  bool sleep_never() const { return sleep_never_; }
  void set_sleep_never_raw(bool v) { sleep_never_ = v; }

 private:
  long frame_ = 0;  // frame 0 is the first frame; advance() is not called for it
  double time_ = 0, real_time_ = 0, dt_ = 0, real_dt_ = 0;
  float scale_ = 1;
  int target_fps_ = -1;
  bool sleep_never_ = false;
};

// The clock that timed sequences read: the running world's. The world sets the
// source (time sits below the world and cannot name it); with no world running, a
// sequence that waits is a script fault.
using ClockSource = const Clock* (*)();
void set_clock_source(ClockSource source);
const Clock& current_clock();

}  // namespace eng
