#pragma once
// The animation controller of a character: named bool parameters, named states,
// an avatar (the rig it drives), and clips whose events call script operations.
//
// What content declares is all there is: setting a parameter or playing a state the
// controller does not have logs an error and does nothing else.
//
// The controller runs while it is enabled and its object is active in the hierarchy.
// Each time it starts running it enters a state: that of the first transition whose
// parameter holds the transition's value, else the default state (so parameters
// survive a deactivation, and a character brought back carrying something carries on).
// Entering a state that has a clip schedules the clip's events on the game clock
// from that moment; a looping clip schedules them again each time round. Events
// are dropped when the controller stops running or another state is entered, so a
// stopped controller fires nothing. Events run in the delayed-call phase of the frame.
//
// Scripts' calls (set_bool, play, set_enabled, set_avatar) are trace events whenever
// they are made, also on a controller that is not running: a parameter set then is
// kept, a state played then is not (the controller picks its state when it starts).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/binding.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace eng {

struct AnimEvent {
  double time = 0;  // seconds from the start of the clip, 0..length
  OpBinding binding;
};

struct AnimClip {
  std::string name;
  std::string state;  // the state that plays it
  double length = 0;  // seconds
  bool loop = false;  // ignored for a clip of length 0
  std::vector<AnimEvent> events;
};

// Entering `state` when `param` is set to `value` (from any state but `state` itself).
struct AnimTransition {
  std::string param;
  bool value = true;
  std::string state;
};

class Animator : public Component {
  ENG_COMPONENT(Animator)
 public:
  // --- content (before the controller first runs) ------------------------------
  void declare_param(std::string name, bool initial = false);
  void declare_state(std::string name);
  void set_default_state(std::string name) { default_state_ = std::move(name); }
  void add_clip(AnimClip clip) { clips_.push_back(std::move(clip)); }
  void add_transition(AnimTransition t) { transitions_.push_back(std::move(t)); }
  bool has_param(std::string_view name) const;
  bool has_state(std::string_view name) const;
  const std::vector<AnimClip>& clips() const { return clips_; }

  // --- scripts -------------------------------------------------------------
  void set_bool(std::string_view name, bool v);
  bool get_bool(std::string_view name) const;
  // Enters the state now; playing the state it is in already changes nothing.
  void play(std::string_view state);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  void set_enabled_quiet(bool on);  // content's initial state: no trace
  const std::string& avatar() const { return avatar_; }
  void set_avatar(std::string name);
  void set_avatar_quiet(std::string name) { avatar_ = std::move(name); }

  // --- renderer ---------------------------------------------------------------
  const std::string& state() const { return state_; }
  double state_entered_at() const { return entered_; }  // game seconds
  bool running() const;

  void on_active_changed(bool active) override;
  void on_removed() override;

 private:
  friend class ClipEventQueue;
  struct Param {
    std::string name;
    bool value = false;
  };
  const Param* find_param(std::string_view name) const;
  Param* find_param(std::string_view name) {
    return const_cast<Param*>(static_cast<const Animator*>(this)->find_param(name));
  }
  const AnimClip* clip_of(std::string_view state) const;
  void enter(std::string_view state);
  void start_running();
  void stop_running();

  std::vector<Param> params_;
  std::vector<std::string> states_;
  std::string default_state_;  // empty: the first declared state
  std::vector<AnimClip> clips_;
  std::vector<AnimTransition> transitions_;
  std::string avatar_;
  std::string state_;
  double entered_ = 0;
  bool enabled_ = true;
  bool was_running_ = false;
};

// The clip events due in a world, in due order; the world polls it once a frame in
// its delayed-call phase, which costs one comparison when nothing is due.
class ClipEventQueue : public World::Module {
 public:
  explicit ClipEventQueue(World& w) : world_(w) {}
  void schedule(const Animator& a, int clip, int event, double due);
  void drop(const Animator& a);
  size_t pending() const { return items_.size(); }
  void on_delayed_calls() override;

 private:
  struct Item {
    double due;
    uint64_t order;
    ObjectId obj;
    uint64_t serial;
    int clip, event;
  };
  World& world_;
  std::vector<Item> items_;  // sorted by (due, order)
  uint64_t next_order_ = 1;
};

}  // namespace eng
