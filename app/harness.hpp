#pragma once
// The input script of the headless runner (and of `play --script`): one command a
// line, run at the start of a frame by whichever loop drives the world. The player
// is polled once at the start of every frame; commands that take frames (wait,
// frames, walk, drive) keep it busy for those frames.
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.hpp"
#include "engine/core/world.hpp"

namespace app {

struct ScriptLine {
  int number = 0;    // 1-based line in the file
  std::string text;  // the line as written, comment stripped and trimmed
  std::string cmd;   // the verb
  std::vector<std::string> args;
};

// Parses the script; a malformed line (unknown verb, missing or bad argument) is an
// error naming its line.
std::vector<ScriptLine> parse_script(const std::string& text, std::vector<std::string>& errors);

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

class ScriptPlayer {
 public:
  ScriptPlayer(eng::World& w, std::vector<ScriptLine> lines, int fps);
  // Call at the start of every frame, after the clock has advanced.
  void frame_start();
  bool finished() const { return failed_ || (next_ >= lines_.size() && busy_frames_ == 0 && !walking_); }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }  // "line N: reason"
  void set_click_router(ClickRouter r) { click_router_ = std::move(r); }
  // Adds a line at the end (the built-in player decides its lines as it goes).
  void push(ScriptLine line) { lines_.push_back(std::move(line)); }
  // True when every line so far has run and none keeps it busy.
  bool idle() const { return !failed_ && next_ >= lines_.size() && busy_frames_ == 0 && !walking_; }

 private:
  bool run(const ScriptLine& line, std::string& err);
  bool walk_step(std::string& err);
  eng::World& world_;
  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  long busy_frames_ = 0;
  int fps_;
  bool failed_ = false;
  std::string error_;
  ClickRouter click_router_;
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
};

// Resolves a TARGET or ZONE: "Script.Field", "Script.Field[i]", "@Script.Op",
// "@Script.Op(ARG)" or "/Scene/Path". Returns nullptr with a reason.
eng::GameObject* resolve_target(eng::World& w, const std::string& target, std::string& err);
// One line from its text, checked as parse_script checks it.
std::optional<ScriptLine> make_line(const std::string& text, std::string& error);
// Parses an ARG: an integer, a decimal number or a double-quoted string.
std::optional<eng::OpArg> parse_arg(const std::string& s);

// The player rig: the car while the game drives, else the walking character.
eng::GameObject* player_rig(eng::World& w);

}  // namespace app
