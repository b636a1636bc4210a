#include "app/window/controls.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "app/window/game_input.hpp"
#include "engine/render/render.hpp"

namespace app::window {

namespace {

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
}

}  // namespace

void Controls::close() {
  if (pad_) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  pad_id_ = -1;
}

void Controls::action(eng::World& w, bool down) {
  if (down) {
    if (held_by_++ > 0) return;  // already held by another key
    eng::Button* b = action_button(w);
    held_ = b ? b->game_object().id() : eng::ObjectId{};
    if (b) b->press();
    return;
  }
  if (held_by_ == 0 || --held_by_ > 0) return;
  eng::GameObject* o = w.get(held_);
  held_ = {};
  eng::Button* b = o ? o->get_component<eng::Button>() : nullptr;
  if (!b) return;
  // Each call checks that the button can still be used: a release that hides it
  // leaves the click undone, as a finger lifted off a vanished button would.
  b->release();
  b->click();
}

void Controls::pause(eng::World& w) {
  if (eng::Button* b = pause_button(w)) {
    b->press();
    b->release();
    b->click();
  }
}

void Controls::handle(const SDL_Event& e, eng::World& w) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      const SDL_Scancode sc = e.key.keysym.scancode;
      const bool down = e.type == SDL_KEYDOWN;
      // Space is the brake in the car; a press that began as the action key ends as one.
      if (sc == SDL_SCANCODE_SPACE) {
        if (down) space_action_ = !driven_car(w);
        if (space_action_) action(w, down);
        if (!down) space_action_ = false;
      }
      if (sc == SDL_SCANCODE_E) action(w, down);
      if (sc == SDL_SCANCODE_ESCAPE && down) pause(w);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_) {
        pad_ = SDL_GameControllerOpen(e.cdevice.which);
        if (pad_) pad_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
      }
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && e.cdevice.which == pad_id_) close();
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (e.cbutton.which != pad_id_) return;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) action(w, e.type == SDL_CONTROLLERBUTTONDOWN);
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START && e.type == SDL_CONTROLLERBUTTONDOWN) pause(w);
      return;
    default:
      return;
  }
}

glm::vec2 ground_direction(eng::World& w, glm::vec2 v) {
  eng::Camera* cam = eng::active_camera(w);
  if (!cam) return v;
  // "Forward" is where the camera looks, flattened onto the ground.
  const eng::Transform& t = cam->game_object().transform();
  glm::vec2 fwd{t.forward().x, t.forward().z};
  if (glm::length(fwd) < 1e-3f) fwd = {t.up().x, t.up().z};  // looking straight down
  if (glm::length(fwd) < 1e-3f) return v;
  fwd = glm::normalize(fwd);
  const glm::vec2 right{fwd.y, -fwd.x};  // a quarter turn clockwise seen from above
  return right * v.x + fwd * v.y;
}

// The car's input from everything the player may hold; false when there is no car
// to drive (walking).
bool Controls::drive(eng::World& w, glm::vec2 car_touch) {
  eng::CarController* car = driven_car(w);
  if (!car) {
    // Out of the car with a pedal down: the car must not drive on by itself later.
    if (driving_)
      if (eng::GameObject* o = w.get(car_))
        if (auto* c = o->get_component<eng::CarController>()) c->set_input({});
    driving_ = false;
    car_steer_ = 0;
    return false;
  }
  if (walking_) {
    send_walk(w, 0, 0);
    walking_ = false;
  }
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  // The scene's pedals and left/right buttons drive through the canvas's own script
  // (CarTouchControls), as the input script's `down` does; not counted again here.
  float steer = car_touch.x, throttle = car_touch.y, brake = 0;
  steer += static_cast<float>(k[SDL_SCANCODE_D] || k[SDL_SCANCODE_RIGHT]) -
           static_cast<float>(k[SDL_SCANCODE_A] || k[SDL_SCANCODE_LEFT]);
  throttle += static_cast<float>(k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP]) -
              static_cast<float>(k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN]);
  if (k[SDL_SCANCODE_SPACE] && !space_action_) brake = 1;
  if (pad_) {
    constexpr float kDead = 0.2f;
    const float sx = stick(pad_, SDL_CONTROLLER_AXIS_LEFTX);
    if (std::abs(sx) > kDead) steer += (sx - std::copysign(kDead, sx)) / (1 - kDead);
    throttle += stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  }
  eng::CarInput in{std::clamp(throttle, -1.0f, 1.0f), std::clamp(steer, -1.0f, 1.0f), std::clamp(brake, 0.0f, 1.0f)};
  car_steer_ = in.steer;
  const bool active = std::abs(in.throttle) > 1e-3f || std::abs(in.steer) > 1e-3f || in.brake > 1e-3f;
  // As with walking: only a player who touches the controls drives, so that the
  // script's `drive` can steer the same car.
  if (active || driving_) car->set_input(in);
  driving_ = active;
  car_ = car->game_object().id();
  return true;
}

void Controls::apply(eng::World& w, glm::vec2 touch, glm::vec2 car_touch) {
  if (drive(w, car_touch)) return;
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  glm::vec2 v = touch;
  v.x += static_cast<float>(k[SDL_SCANCODE_D] || k[SDL_SCANCODE_RIGHT]);
  v.x -= static_cast<float>(k[SDL_SCANCODE_A] || k[SDL_SCANCODE_LEFT]);
  v.y += static_cast<float>(k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP]);
  v.y -= static_cast<float>(k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN]);
  if (pad_) {
    glm::vec2 s{stick(pad_, SDL_CONTROLLER_AXIS_LEFTX), -stick(pad_, SDL_CONTROLLER_AXIS_LEFTY)};
    // A round dead zone, then the rest of the throw rescaled to start from zero.
    constexpr float kDead = 0.2f;
    const float len = glm::length(s);
    if (len > kDead) v += s / len * std::min(1.0f, (len - kDead) / (1 - kDead));
    v.x += static_cast<float>(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) -
           static_cast<float>(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    v.y += static_cast<float>(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP)) -
           static_cast<float>(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  }
  if (const float len = glm::length(v); len > 1) v /= len;

  const bool moving = glm::length(v) > 1e-3f;
  // Only a player who touches the controls steers: the script's `walk` steers the
  // same controller, and a zero every frame would hold it still.
  if (!moving && !walking_) return;
  const glm::vec2 world_dir = moving ? ground_direction(w, v) : glm::vec2{0, 0};
  send_walk(w, world_dir.x, world_dir.y);
  walking_ = moving;
}

}  // namespace app::window
