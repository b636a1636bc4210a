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
// instead of handing the walking controller its input straight.
#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "app/harness.hpp"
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
  // "keys" or "pad": installs the walking mover; false for another word.
  bool walk_by(const std::string& how);

 private:
  void push_key(int code, bool down, bool shift);
  bool connect(std::string& error);
  void disconnect();
  void steer_keys(eng::World& w, eng::GameObject& zone);
  void steer_pad(eng::World& w, eng::GameObject& zone);
  void stop();

  SDL_Window* win_;
  SDL_Joystick* pad_ = nullptr;
  int pad_index_ = -1;
  std::vector<int> tap_ups_, due_ups_;  // pad buttons to let go in two frames, in one
  std::array<int, 4> walk_keys_{};      // the keys the mover holds (codes; 0: none)
  keys::Map keys_{};                    // the bindings, reloaded when they change
  uint32_t keys_revision_ = 0;
  bool keys_loaded_ = false;
  bool walk_pad_ = false;
};

}  // namespace app::window
