#pragma once
// The on-screen car controls that the scene does not draw itself, one set per
// steering mode of the settings, shown while the mission shows its car controls
// (RccCanvas):
//   0 touch-screen buttons: the scene's own left/right buttons (nothing here)
//   1 device tilt: a level that tilts with the steering (the arrow keys or a pad's
//     stick stand in for the device)
//   2 steering wheel: a wheel to turn by dragging round its centre; it springs back
//     when let go
//   3 joystick: a stick that steers (left/right) and drives (up) or brakes and backs
//     (down)
// The scene's pedals (gas, brake) work in every mode, and so do the keys and a pad.
// Figures are reference pixels of the 1280 x 720 canvas, scaled as the widgets are
// (eng::canvas_scale).
#include <imgui.h>

#include <glm/vec2.hpp>

#include "app/window/ui_layer.hpp"

namespace app::window {

class CarControls {
 public:
  // Once a frame, before the events: whether the car controls show, the steering
  // mode, the window's size in points. Hiding lets go of what is held.
  void refresh(bool showing, int mode, float width, float height);
  // Pointer events, before the UI layer's: true when the wheel or the stick takes
  // (or holds) that pointer, which the UI layer then does not see.
  bool pointer_down(float x, float y, PointerId id);
  bool pointer_move(float x, float y, PointerId id);
  bool pointer_up(float x, float y, PointerId id);
  void cancel();
  // The wheel springs back while not held.
  void update(float dt);
  // x: steering -1..1 (right positive); y: throttle -1..1 (the stick only).
  glm::vec2 input() const;
  // `tilt`: the steering given now, for the tilt level (mode 1).
  void draw(ImDrawList& dl, float tilt) const;

  static constexpr float kMaxWheelTurn = 2.0f;  // radians either way: full lock
  static constexpr float kStickDeadZone = 0.15f;

 private:
  bool inside(float x, float y) const;
  bool showing_ = false;
  int mode_ = 0;
  float scale_ = 1;
  glm::vec2 centre_{0};
  float radius_ = 0;
  bool held_ = false;
  PointerId by_ = kMouse;
  float last_angle_ = 0;  // the holding pointer's angle round the centre at its last move
  float wheel_ = 0;       // the wheel's turn, radians, clockwise on the screen positive
  glm::vec2 knob_{0};     // the stick's knob from the centre, window points
};

}  // namespace app::window
