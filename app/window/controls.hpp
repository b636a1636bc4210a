#pragma once
// Keyboard and gamepad: WASD or the arrows (the left stick, the d-pad) walk
// relative to the camera; Space or E (A) is the HUD's action button, held like a
// finger on it; Esc (Start) taps the pause button. The pointer is the UI layer's,
// whose on-screen stick is added to the walk here.
#include <SDL.h>

#include <glm/vec2.hpp>

#include "engine/core/world.hpp"

namespace app::window {

// A walk given on the screen (x right, y away from the viewer) as a direction on the
// ground in world axes (x, z), relative to the active camera: up the screen is where
// the camera looks, flattened. Without a camera the screen's axes are the world's.
glm::vec2 ground_direction(eng::World& w, glm::vec2 screen);

class Controls {
 public:
  Controls() = default;
  ~Controls() { close(); }
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Key and controller events; others are ignored.
  void handle(const SDL_Event& e, eng::World& w);
  // Once a frame before the world runs: hands the walk to the game, from the keys,
  // the pad and `touch` (the on-screen stick, as UiLayer::stick gives it) together.
  void apply(eng::World& w, glm::vec2 touch = {0, 0});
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
