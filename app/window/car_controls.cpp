/*
 * Turns pointer drags on an on-screen wheel or stick into steering and throttle, and draws the
 * control of the current mode. refresh places the control for the frame, and the pointer events
 * are then measured from that centre. One pointer at a time holds it, and its moves change the
 * wheel's angle or the knob's offset, which input scales to -1..1 and draw shows. Once let go, the
 * knob centres at once while update eases the wheel back.
 */
#include "app/window/car_controls.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/ui/rect.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace app::window {

namespace {

// Where the wheel and the stick sit: lower left, where the scene's left/right
// buttons are in the buttons mode (those are hidden in the other modes).
constexpr float kCentreX = 180, kCentreY = 150, kRadius = 115;  // reference pixels from the lower left
constexpr float kSpring = 8;                                    // 1/s: how fast a let-go wheel comes back

float angle_of(glm::vec2 d) { return std::atan2(d.y, d.x); }

ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

}  // namespace

void CarControls::refresh(bool showing, int mode, float width, float height) {
  const bool takes = showing && (mode == eng::vehicle::kSteeringWheel || mode == eng::vehicle::kJoystick);
  // Must compare with the old mode_ before it is overwritten: a drag begun on the wheel must not
  // carry on as a stick.
  if ((!takes || mode != mode_) && held_) cancel();
  showing_ = showing;
  mode_ = mode;
  scale_ = eng::canvas_scale(width, height);
  // Window y grows downward, hence the subtraction: at scale 1 in a window 720 high the centre is
  // (180, 570).
  centre_ = {kCentreX * scale_, height - kCentreY * scale_};
  radius_ = kRadius * scale_;
}

// Takes touches up to a tenth beyond the radius.
bool CarControls::inside(float x, float y) const { return glm::length(glm::vec2(x, y) - centre_) <= radius_ * 1.1f; }

bool CarControls::pointer_down(float x, float y, PointerId id) {
  if (!showing_ || held_ || !inside(x, y)) return false;
  if (mode_ != eng::vehicle::kSteeringWheel && mode_ != eng::vehicle::kJoystick) return false;
  held_ = true;
  by_ = id;
  // The grab angle is the starting point, so the wheel doesn't jump to the pointer; the stick's
  // knob does, through the move below.
  last_angle_ = angle_of(glm::vec2(x, y) - centre_);
  pointer_move(x, y, id);
  return true;
}

bool CarControls::pointer_move(float x, float y, PointerId id) {
  if (!held_ || id != by_) return false;
  const glm::vec2 d = glm::vec2(x, y) - centre_;
  if (mode_ == eng::vehicle::kSteeringWheel) {
    // Near the centre the angle is noise: the wheel stays as it is.
    if (glm::length(d) > radius_ * 0.15f) {
      const float a = angle_of(d);
      // remainder takes the short way across the seam at pi: from 3.1 to -3.1 is a turn of about
      // +0.083, not -6.2. last_angle_ follows even at full lock, so dragging back turns the wheel
      // at once.
      wheel_ = std::clamp(wheel_ + std::remainder(a - last_angle_, 2 * 3.14159265f), -kMaxWheelTurn, kMaxWheelTurn);
      last_angle_ = a;
    }
  } else {
    const float len = glm::length(d);
    // Past the rim the knob stays on it, in the pointer's direction.
    knob_ = len > radius_ ? d / len * radius_ : d;
  }
  return true;
}

bool CarControls::pointer_up(float x, float y, PointerId id) {
  if (!held_ || id != by_) return false;
  // Must come before held_ is cleared, or the final position would be ignored.
  pointer_move(x, y, id);
  held_ = false;
  knob_ = {0, 0};
  return true;
}

void CarControls::cancel() {
  held_ = false;
  knob_ = {0, 0};
}

void CarControls::update(float dt) {
  if (!held_ && wheel_ != 0) {
    // Exponential decay gives the same return at any frame rate: a 1/60 s step keeps about 0.875
    // of the turn. It never reaches zero by itself, hence the cut-off below.
    wheel_ *= std::exp(-kSpring * std::max(0.0f, dt));
    if (std::abs(wheel_) < 1e-3f) wheel_ = 0;
  }
}

glm::vec2 CarControls::input() const {
  if (!showing_) return {0, 0};
  // Doesn't ask for held_, so a wheel springing back still steers; a turn of 1 radian gives 0.5.
  if (mode_ == eng::vehicle::kSteeringWheel) return {wheel_ / kMaxWheelTurn, 0};
  if (mode_ == eng::vehicle::kJoystick && held_) {
    glm::vec2 v{knob_.x / radius_, -knob_.y / radius_};  // up the screen drives
    const float len = glm::length(v);
    if (len < kStickDeadZone) return {0, 0};
    // Rescaled so that output starts from zero at the dead zone's edge: a knob halfway out gives
    // 0.35 / 0.85, about 0.41. The early return also keeps a zero length out of the division.
    return v / len * std::min(1.0f, (len - kStickDeadZone) / (1 - kStickDeadZone));
  }
  return {0, 0};
}

void CarControls::draw(ImDrawList& dl, float tilt) const {
  if (!showing_) return;
  const ImVec2 c(centre_.x, centre_.y);
  if (mode_ == eng::vehicle::kSteeringWheel) {
    dl.AddCircle(c, radius_ * 0.92f, rgba(30, 30, 30, 210), 48, radius_ * 0.16f);
    dl.AddCircle(c, radius_ * 0.92f, rgba(230, 230, 230, 200), 48, radius_ * 0.04f);
    // Three spokes and a mark at the top, turned with the wheel.
    for (float spoke : {-1.5708f, 0.5236f, 2.618f}) {
      // The spokes sit at -90, 30 and 150 degrees, 120 apart; with y downward, adding a positive
      // turn moves them clockwise.
      const float a = spoke + wheel_;
      dl.AddLine(c, ImVec2(c.x + std::cos(a) * radius_ * 0.85f, c.y + std::sin(a) * radius_ * 0.85f),
                 rgba(40, 40, 40, 220), radius_ * 0.1f);
    }
    const float top = -1.5708f + wheel_;
    dl.AddCircleFilled(ImVec2(c.x + std::cos(top) * radius_ * 0.92f, c.y + std::sin(top) * radius_ * 0.92f),
                       radius_ * 0.09f, rgba(231, 76, 60, 240), 16);
    dl.AddCircleFilled(c, radius_ * 0.22f, rgba(60, 60, 60, 230), 24);
  } else if (mode_ == eng::vehicle::kJoystick) {
    dl.AddCircleFilled(c, radius_, rgba(255, 255, 255, 60), 48);
    dl.AddCircle(c, radius_, rgba(255, 255, 255, 140), 48, 3 * scale_);
    dl.AddCircleFilled(ImVec2(c.x + knob_.x, c.y + knob_.y), radius_ * 0.42f, rgba(255, 255, 255, 170), 32);
  } else if (mode_ == eng::vehicle::kTilt) {
    // A level: a bar through the centre that leans with the steering.
    const float a = std::clamp(tilt, -1.0f, 1.0f) * 0.5f;
    // Full tilt leans the bar half a radian, about 29 degrees, with the right end down for
    // positive steering.
    const ImVec2 d(std::cos(a) * radius_, std::sin(a) * radius_);
    dl.AddCircle(c, radius_ * 0.6f, rgba(255, 255, 255, 90), 40, 2 * scale_);
    dl.AddLine(ImVec2(c.x - d.x, c.y - d.y), ImVec2(c.x + d.x, c.y + d.y), rgba(255, 255, 255, 200), 8 * scale_);
    dl.AddCircleFilled(c, 10 * scale_, rgba(241, 196, 15, 230), 16);
  }
}

}  // namespace app::window
