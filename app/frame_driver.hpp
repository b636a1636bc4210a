#pragma once
// One frame of the game, the same for `run`, `autoplay` and `play`, and the input
// sources that plug into it:
//   1. begin the frame: the clock advances by the frame's real time (not for frame 0)
//   2. the input sources, in the order they were added: the input script's line, the
//      built-in player's choice, the window's events and controls
//   3. the world's own work of the frame (World::run_frame)
//   4. the stop checks, in order: the game quit; the trace could not be written; a
//      stop signal (SIGINT, SIGTERM) arrived; the time limit is reached; every source
//      that ends is done
// A source that fails (a script line) or stops the run (the window closed) in step 2
// ends the run before the world's frame.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/harness.hpp"
#include "engine/core/world.hpp"

namespace app {

class TraceOutput;

class InputSource {
 public:
  enum class Verdict { Go, Stop, Fail };
  virtual ~InputSource() = default;
  // Step 2: this frame's input. Fail sets error().
  virtual Verdict before_frame(eng::World& w) = 0;
  // After the world's frame, before the stop checks (a bound on how long it may take).
  virtual Verdict after_frame(eng::World&) { return Verdict::Go; }
  // True once this source has nothing more to give (the end of the script).
  virtual bool done() const { return false; }
  virtual std::string error() const { return {}; }
};

// The input script: its player's line at the start of every frame.
class ScriptSource : public InputSource {
 public:
  explicit ScriptSource(ScriptPlayer& p) : player_(p) {}
  Verdict before_frame(eng::World&) override {
    player_.frame_start();
    return player_.failed() ? Verdict::Fail : Verdict::Go;
  }
  bool done() const override { return player_.finished(); }
  std::string error() const override { return player_.error(); }

 private:
  ScriptPlayer& player_;
};

// A source made of a function: the window's events, which need the window's state.
class FunctionSource : public InputSource {
 public:
  explicit FunctionSource(std::function<Verdict(eng::World&)> f) : f_(std::move(f)) {}
  Verdict before_frame(eng::World& w) override { return f_(w); }

 private:
  std::function<Verdict(eng::World&)> f_;
};

class FrameDriver {
 public:
  enum class Outcome {
    Running,      // the run goes on
    Done,         // every source that ends has ended (stop_when_done)
    TimeUp,       // the time limit was reached
    Quit,         // the game quit
    Stopped,      // a source stopped the run (the window was closed)
    Failed,       // a source failed: failed_source()->error() says why
    TraceFailed,  // the trace could not be written
    Interrupted,  // SIGINT or SIGTERM
  };
  struct Limits {
    std::optional<double> seconds;  // real seconds
    bool stop_when_done = false;    // stop once every source is done
  };
  FrameDriver(eng::World& w, Limits limits) : world_(w), limits_(limits) {}
  void add(InputSource& s) { sources_.push_back(&s); }
  // The trace is checked after every frame.
  void watch(const TraceOutput* trace) { trace_ = trace; }

  // One frame of `real_dt` seconds (ignored for frame 0).
  Outcome step(double real_dt);
  // Frames of `dt` seconds until the outcome is not Running.
  Outcome run(double dt);
  long frames() const { return frames_; }
  const InputSource* failed_source() const { return failed_; }

 private:
  eng::World& world_;
  Limits limits_;
  std::vector<InputSource*> sources_;
  const TraceOutput* trace_ = nullptr;
  const InputSource* failed_ = nullptr;
  long frames_ = 0;
};

// SIGINT and SIGTERM ask the frame driver to stop after the frame in progress, so
// that the trace and the saved progress are closed with what they have. The first
// signal caught, or 0.
void catch_stop_signals();
int stop_signal();
// After cleaning up: ends the process by the signal caught, as its default action
// would have (the shell then sees a run killed by it). Does nothing without one.
void reraise_stop_signal();

}  // namespace app
