#pragma once
// The input script of the headless runner (and of `play --script`): one command a
// line, run at the start of a frame by the frame driver. The player is polled once at
// the start of every frame; commands that take frames (wait, frames, walk, drive) keep
// it busy for those frames, the others take the frame they run in, and a `wait` or
// `frames` of no frames lets the next line run at once, in the same frame.
//
// The verbs are one table (kVerbs in harness.cpp): a row gives a verb's name, its
// number of arguments, the check of its arguments when the script is read and the
// handler that runs it. Adding or replacing a verb is a row and a handler.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace app {

struct ScriptLine {
  int number = 0;    // 1-based line in the file
  std::string text;  // the line as written, comment stripped and trimmed
  std::string cmd;   // the verb
  std::vector<std::string> args;
};

// Parses the script (a pure function of its text, so a fuzzer can call it); a
// malformed line (unknown verb, missing, bad or out-of-range argument) is an error
// naming its line. `fps` is the frame rate `wait` is counted in. A UTF-8 byte-order
// mark at the start is skipped.
std::vector<ScriptLine> parse_script(std::string_view text, std::vector<std::string>& errors, int fps = 60);
struct ParsedScript {
  std::vector<ScriptLine> lines;
  std::vector<std::string> errors;  // "line N: reason"; empty when the script is good
};
ParsedScript parse(std::string_view text, int fps = 60);

// The moving parts of `walk` and `drive`: the game provides them once its rig exists.
struct RigMover {
  // Steers the rig toward `target` for one frame (sets its controller's input).
  std::function<void(eng::World&, eng::GameObject& target)> steer;
  // Stops steering.
  std::function<void(eng::World&)> stop;
  // Optional: whether the rig this mover moves is the live rig now; false with the
  // reason fails the line at once (`drive` while the character walks).
  std::function<bool(eng::World&, std::string& why)> ready;
};
void set_rig_mover(bool driving, RigMover m);

// How a click reaches a button: by default straight to its bindings; the window
// front end routes it through the UI's hit-testing at the button's rectangle.
using ClickRouter = std::function<bool(eng::GameObject& button, std::string& error)>;
// The devices of a window (`key`, `pad`, `window` lines): only the window front end
// has them; without a router those lines fail, saying so.
using DeviceRouter = std::function<bool(const ScriptLine& line, std::string& error)>;

class ScriptPlayer;

// One verb of the input script.
struct Verb {
  std::string_view name;
  int min_args, max_args;
  // Checks the arguments when the script is read; null: any words will do.
  bool (*check)(const std::vector<std::string>& args, int fps, std::string& error);
  // Runs the line at the start of a frame; false with the reason in `error`.
  bool (*run)(ScriptPlayer& player, const ScriptLine& line, std::string& error);
};
std::span<const Verb> verbs();
const Verb* find_verb(std::string_view name);

class ScriptPlayer {
 public:
  ScriptPlayer(eng::World& w, std::vector<ScriptLine> lines, int fps);
  // Call at the start of every frame, after the clock has advanced.
  void frame_start();
  bool finished() const { return failed_ || idle_now(); }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }  // "line N: reason"
  void set_click_router(ClickRouter r) { click_router_ = std::move(r); }
  void set_device_router(DeviceRouter r) { device_router_ = std::move(r); }
  // Adds a line at the end (the built-in player decides its lines as it goes).
  void push(ScriptLine line) { lines_.push_back(std::move(line)); }
  // True when every line so far has run and none keeps it busy.
  bool idle() const { return !failed_ && idle_now(); }

  // --- for the verbs' handlers ---------------------------------------------------
  eng::World& world() { return world_; }
  int fps() const { return fps_; }
  const ClickRouter& click_router() const { return click_router_; }
  const DeviceRouter& device_router() const { return device_router_; }
  // The line takes this frame and n - 1 more; 0 lets the next line run at once.
  void take_frames(std::int64_t n);
  // Starts moving the rig toward `zone` with `mover`, one frame at a time, until it
  // touches the zone's trigger or 120 seconds of game time have passed.
  bool start_move(bool driving, eng::GameObject& zone, int line, std::string& error);
  // Runs frames until `target` is active in the hierarchy (it is looked for again each
  // frame: it may not exist yet), or fails after `seconds` of game time.
  void start_until(const std::string& target, double seconds, int line);
  // What `down TARGET` pressed, so that `up TARGET` finds it even when an `@` target
  // no longer names an active button.
  void hold(const std::string& target, eng::ObjectId button);
  eng::ObjectId let_go(const std::string& target);

 private:
  bool idle_now() const { return next_ >= lines_.size() && busy_frames_ == 0 && !walking_ && until_line_ == 0; }
  bool walk_step(std::string& err);
  // One frame of `until`: true once the target shows, false with `err` when time is up.
  bool until_met(bool& failed, std::string& err);
  eng::World& world_;
  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  std::int64_t busy_frames_ = 0;
  bool no_frame_ = false;  // the line just run took no frame
  int fps_;
  bool failed_ = false;
  std::string error_;
  ClickRouter click_router_;
  DeviceRouter device_router_;
  std::vector<std::pair<std::string, eng::ObjectId>> held_;
  // walk / drive in progress
  bool walking_ = false;
  bool walk_driving_ = false;
  eng::ObjectId walk_zone_;
  // Where the zone is and how near the rig's centre must come to touch it, taken when
  // the line starts: a zone that switches itself off (or is destroyed) when the rig
  // touches it leaves no contact behind to read.
  glm::vec3 walk_zone_centre_{0};
  float walk_zone_reach_ = 0;
  eng::ObjectId last_rig_;  // the rig that steered last
  double walk_deadline_ = 0;
  int walk_line_ = 0;
  // until in progress (its line number; 0: none)
  std::string until_target_;
  double until_deadline_ = 0;
  int until_line_ = 0;
};

// Resolves a TARGET or ZONE: "Script.Field", "Script.Field[i]", "@Script.Op",
// "@Script.Op(ARG)" or "/Scene/Path". Returns nullptr with a reason.
eng::GameObject* resolve_target(eng::World& w, const std::string& target, std::string& err);
// One line from its text, checked as parse_script checks it.
std::optional<ScriptLine> make_line(const std::string& text, std::string& error);
// Parses an ARG: an integer (32 bits), a decimal number or a double-quoted string.
// Nullopt with the reason in `why` when given.
std::optional<eng::OpArg> parse_arg(const std::string& s, std::string* why = nullptr);

// The player rig: the car while the game drives, else the walking character.
eng::GameObject* player_rig(eng::World& w);

}  // namespace app
