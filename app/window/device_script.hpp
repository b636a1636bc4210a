#pragma once
// The input script's lines for the window's devices, played through SDL itself so
// that they take the path a person's keys and pad take:
//   key NAME [down|up]       a key by the names of the key bindings ("W", "Space",
//                            "Enter", "Escape", "Tab", "Up"); "shift+" in front holds
//                            Shift with it. Without down or up: pressed and let go.
//   pad connect | disconnect SDL's virtual game controller comes or goes
//   pad BUTTON [down|up]     a, b, x, y, back, start, lb, rb, up, down, left, right
//                            (the last four the d-pad); without down or up: pressed
//                            in this frame, let go in the next (the pad is read once
//                            a frame)
//   pad stick X Y            the left stick, each -1..1 (Y up)
//   window EVENT             focus-lost, focus-gained, minimized or restored
// Key and window lines become events in SDL's queue; pad lines set the virtual
// controller, whose changes SDL turns into events.
//
// With walk_by, the script's `walk` steers the character through the keys (the
// Forward/Back/Left/Right keys, eight ways) or through the virtual pad's stick
// instead of handing the walking controller its input straight, and `drive` takes
// the car there through the keys (Forward, Back, Left, Right, Brake) or the pad (the
// left stick, the triggers, X). The built-in driver decides where to go; its wishes
// reach the car only as a player's keys or pad: a key is held on the frames that
// make its share of the wish (held for half of them: half a turn of the wheel).
#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "app/harness.hpp"
#include "engine/vehicle/driver.hpp"
#include "game/flow/KeyBindings.hpp"

namespace app::window {

class DeviceScript {
 public:
  explicit DeviceScript(SDL_Window* win) : win_(win) {}
  ~DeviceScript() { disconnect(); }
  DeviceScript(const DeviceScript&) = delete;
  DeviceScript& operator=(const DeviceScript&) = delete;

  // Once a frame before the window's events: lets go of the pad's taps of the last
  // frame (those of this frame come up in the next).
  void frame();
  bool run(const ScriptLine& line, std::string& error);
  // "keys" or "pad": installs the walking and driving movers; false for another word.
  bool walk_by(const std::string& how);

 private:
  void push_key(int code, bool down, bool shift);
  bool connect(std::string& error);
  void disconnect();
  void steer_keys(eng::World& w, eng::GameObject& zone);
  void steer_pad(eng::World& w, eng::GameObject& zone);
  void stop();
  // What the built-in driver would do this frame to take the car to `zone`, without
  // doing it; false when no car is live.
  bool route_wish(eng::World& w, eng::GameObject& zone, eng::CarInput& wish);
  void drive_keys(eng::World& w, eng::GameObject& zone);
  void drive_pad(eng::World& w, eng::GameObject& zone);
  void stop_driving(eng::World& w);
  void hold_keys(std::array<int, 5>& held, const std::array<int, 5>& want);
  const keys::Map& bindings();

  SDL_Window* win_;
  SDL_Joystick* pad_ = nullptr;
  int pad_index_ = -1;
  std::vector<int> tap_ups_, due_ups_;  // pad buttons to let go in two frames, in one
  std::array<int, 5> walk_keys_{};      // the keys the walk holds (codes; 0: none)
  std::array<int, 5> drive_keys_{};     // the keys the drive holds: forward, back, left, right, brake
  eng::vehicle::RouteDriver route_;
  eng::ObjectId route_zone_, route_car_;
  // What each key has made of the wish so far, less what was held: a key goes down
  // once its share passes half a frame.
  float steer_due_ = 0, throttle_due_ = 0, brake_due_ = 0;
  keys::Map keys_{};  // the bindings, reloaded when they change
  uint32_t keys_revision_ = 0;
  bool keys_loaded_ = false;
  bool walk_pad_ = false;
};

}  // namespace app::window
