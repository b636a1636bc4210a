/*
 * Moves and animates scene objects with independent scripts that share only the small easing and
 * frame-time helpers here. Most of the motion is advanced per frame from state kept in the script.
 * The sliding panel works in two steps: opening or closing changes a stored position, and
 * on_update eases the panel towards its target.
 */
#include "game/level/Decorations.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/touch.hpp"
#include "engine/ui/widgets.hpp"

namespace {
constexpr float kScreenWidth = 1280, kScreenHeight = 720;  // the canvas's reference size
float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// Eases in and out between a and b: t = 0.1 gives u = 0.03 - 0.002 = 0.028, while t = 0.5 gives
// exactly half.
float smooth_step(float a, float b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float u = 3 * t * t - 2 * t * t * t;
  return b * u + a * (1 - u);
}
float dt() { return eng::world().clock().delta_time(); }
}  // namespace

// The centre of the orbit is read once, so a target that moves later is not followed.
void Rotate::on_start() {
  point = target->transform().position();
  game_object().transform().look_at(point);
}
void Rotate::on_update() { game_object().transform().rotate_around(point, {0, 1, 0}, dt() * 70 * speedMod); }

void Rotates::on_start() { angle = game_object().transform().euler_angles(); }
// The whole rotation is written from the stored angles, so a turn made elsewhere is overwritten on
// the next frame.
void Rotates::on_update() {
  angle.y += dt() * 100;
  game_object().transform().set_euler_angles(angle);
}

void tyrerotate::on_update() { game_object().transform().rotate({5, 0, 0}); }

void playhorn::playhorn1() { audio->play_one_shot(impact, 0.7f); }

void Animationtexture::on_late_update() {
  uvOffset += Animationspeed * dt();
  if (auto* img = game_object().get_component<eng::RawImage>()) {
    img->uv_rect.x = uvOffset.x;
    img->uv_rect.y = uvOffset.y;
  }
}

// Exactly one touch steers; none, or several, fall back to the slow idle orbit. A finger held
// still leaves x as it was, so the camera keeps circling at its last rate.
void CameraMove2::on_update() {
  eng::Touches& t = eng::touches();
  eng::Camera* cam = game_object().get_component<eng::Camera>();
  const float step = dt();
  if (t.count == 1) {
    if (t.delta.x != 0 || t.delta.y != 0) {
      // The clamp limits a fast swipe: at the default speed of 5, x heads for at most 10 either
      // way.
      float c = std::clamp(t.delta.x, -2.0f, 2.0f);
      x = lerp(x, c * cameraRotateSpeed, step * 3);
      if (cam) {
        cam->fov = std::clamp(cam->fov, 50.0f, 60.0f);
        cam->fov = lerp(cam->fov, 50, step);
      }
    }
  } else {
    x = lerp(x, cameraRotateSpeed * 0.02f, step * 3);
    if (cam) cam->fov = lerp(cam->fov, 60, step);
  }
  game_object().transform().rotate_around(vehicleRoot->transform().position(), {0, 1, 0}, x);
}

void UI_SlideIn::on_loaded() {
  rectObject = game_object().get_component<eng::RectTransform>();
  if (rectObject) startingPosition = anchoredPosition = rectObject->anchored_position();
}

void UI_SlideIn::place(glm::vec2 p) {
  if (rectObject) rectObject->set_size_and_pos(rectObject->size_delta(), p);
}

// Only jumps the panel one screen away; on_update brings it back. From the bottom, y = 100 becomes
// -620.
void UI_SlideIn::OpenWindow() {
  switch (static_cast<SlideType>(slideType)) {
    case SlideType::FromBottom:
      startingPosition.y -= kScreenHeight;
      break;
    case SlideType::FromTop:
      startingPosition.y += kScreenHeight;
      break;
    case SlideType::FromLeft:
      startingPosition.x -= kScreenWidth;
      break;
    case SlideType::FromRight:
      startingPosition.x += kScreenWidth;
      break;
  }
  place(startingPosition);
}

void UI_SlideIn::CloseWindow() { anchoredPosition.y = 1.25f * kScreenHeight; }

// smooth is the share passed to the easing each frame, not a duration: at 0.5 a gap of 720 shrinks
// to 360, then 180. At 0 the panel stays put.
void UI_SlideIn::on_update() {
  auto type = static_cast<SlideType>(slideType);
  if (type == SlideType::FromLeft || type == SlideType::FromRight)
    startingPosition.x = smooth_step(startingPosition.x, anchoredPosition.x, smooth);
  else
    startingPosition.y = smooth_step(startingPosition.y, anchoredPosition.y, smooth);
  place(startingPosition);
}

ENG_SCRIPT(Rotate) {
  s.field("target", &Rotate::target);
  s.field("speedMod", &Rotate::speedMod);
}
ENG_SCRIPT(Rotates) {}
ENG_SCRIPT(tyrerotate) {}
ENG_SCRIPT(playhorn) {
  s.field("impact", &playhorn::impact);
  s.field("audio", &playhorn::audio);
  s.op("playhorn1", &playhorn::playhorn1);
}
ENG_SCRIPT(Animationtexture) {}
ENG_SCRIPT(CameraMove2) {
  s.field("cameraRotateSpeed", &CameraMove2::cameraRotateSpeed);
  s.field("vehicleRoot", &CameraMove2::vehicleRoot);
}
ENG_SCRIPT(UI_SlideIn) {
  s.field("slideType", &UI_SlideIn::slideType);
  s.field("smooth", &UI_SlideIn::smooth);
  s.op("OpenWindow", &UI_SlideIn::OpenWindow);
  s.op("CloseWindow", &UI_SlideIn::CloseWindow);
}
