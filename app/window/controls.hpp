#pragma once
// Keyboard and gamepad: WASD or the arrows (the left stick, the d-pad) walk
// relative to the camera; Space or E (A) is the HUD's action button, held like a
// finger on it; Esc (Start) taps the pause button. The pointer is the UI layer's.
#include <SDL.h>

#include "engine/core/world.hpp"

namespace app::window {

class Controls {
 public:
  Controls() = default;
  ~Controls() { close(); }
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Key and controller events; others are ignored.
  void handle(const SDL_Event& e, eng::World& w);
  // Once a frame before the world runs: hands the walk to the game.
  void apply(eng::World& w);
  void close();

 private:
  void action(eng::World& w, bool down);
  void pause(eng::World& w);

  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID pad_id_ = -1;
  bool walking_ = false;  // the last walk handed over was not zero
  eng::ObjectId held_;    // the action button under a held key
  int held_by_ = 0;       // how many keys and buttons hold it
};

}  // namespace app::window
