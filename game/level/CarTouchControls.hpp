#pragma once
// The vehicle package's on-screen car controls: a canvas of buttons held like pedals
// (accelerate, brake) and, in the touch-screen buttons steering mode, left and right.
// While shown it hands what is held to the car the player drives, as the car's
// on-screen share of input (CarController::set_screen_input), beside the keys, a pad
// and the built-in driver. A press comes from the window's pointer or the input
// script's `down`/`up`, so both drive the car alike.
//
// Any of the four may be left unset (the scene has no such button). Hidden, the
// controls let go of the car.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"

class CarTouchControls : public eng::Behaviour {
  ENG_SCRIPT_CLASS(CarTouchControls)
 public:
  eng::Ref<eng::Button> SteerLeft;
  eng::Ref<eng::Button> SteerRight;
  eng::Ref<eng::Button> Accelerate;
  eng::Ref<eng::Button> Brake;

  void on_update() override;
  void on_disable() override;

  // What the held buttons give now (steering only in the buttons mode).
  eng::CarInput held_input() const;

 private:
  void let_go();
  eng::ObjectId car_;  // the car given a share last; none when nothing is held
};
