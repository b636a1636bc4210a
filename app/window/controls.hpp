#pragma once
// Keyboard and gamepad: WASD or the arrows (the left stick, the d-pad) walk
// relative to the camera; Space or E (A) is the HUD's action button, held like a
// finger on it; Esc (Start) taps the pause button. The pointer is the UI layer's,
// whose on-screen stick is added to the walk here.
//
// In the car: W/Up and the right trigger drive, S/Down and the left trigger brake
// and then back, A/D or the arrows and the left stick steer, Space brakes (E is
// still the action button). The scene's pedals and, in the buttons mode, its
// left/right buttons are read while held; the wheel or stick of the other modes
// comes in as `car_touch`.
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
  // `car_touch`: steering (x) and throttle (y) from the on-screen wheel or stick.
  void apply(eng::World& w, glm::vec2 touch = {0, 0}, glm::vec2 car_touch = {0, 0});
  // The steering the player gives the car now (keys, pad and screen), -1..1.
  float car_steer() const { return car_steer_; }
  void close();

 private:
  void action(eng::World& w, bool down);
  void pause(eng::World& w);

  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID pad_id_ = -1;
  bool drive(eng::World& w, glm::vec2 car_touch);
  bool walking_ = false;  // the last walk handed over was not zero
  bool driving_ = false;  // the last car input handed over was not zero
  eng::ObjectId car_;     // the car it went to
  float car_steer_ = 0;
  bool space_action_ = false;  // Space went down as the action key (not as the brake)
  eng::ObjectId held_;         // the action button under a held key
  int held_by_ = 0;            // how many keys and buttons hold it
};

}  // namespace app::window
