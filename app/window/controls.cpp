#include "app/window/controls.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "app/window/game_input.hpp"
#include "engine/render/render.hpp"

namespace app::window {

// The bindings name keys by their HID usage codes, which SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_SPACE == keys::kSpace && SDL_SCANCODE_UP == keys::kUp &&
              SDL_SCANCODE_ESCAPE == keys::kEscape && SDL_SCANCODE_F11 == keys::kF11);

namespace {

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
}

bool is_action(eng::World& w, const eng::GameObject& o) {
  const eng::Button* b = action_button(w);
  return b && &b->game_object() == &o;
}
bool is_pause(eng::World& w, const eng::GameObject& o) {
  const eng::Button* b = pause_button(w);
  return b && &b->game_object() == &o;
}
bool is_resume(eng::World&, const eng::GameObject& o) {
  const eng::Button* b = o.get_component<eng::Button>();
  return b && is_resume_button(*b);
}
bool is_horn(eng::World&, const eng::GameObject& o) { return is_horn_button(o); }

}  // namespace

void Controls::close() {
  if (pad_) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  pad_id_ = -1;
}

void Controls::reload_keys() {
  if (keys_loaded_ && keys_revision_ == keys::revision()) return;
  keys_ = keys::load();
  keys_revision_ = keys::revision();
  keys_loaded_ = true;
}

void Controls::forget_keys() {
  down_.fill(false);
  for (Press* p : {&enter_, &use_, &brake_, &pad_a_}) p->down = false;
}

void Controls::update_focus(eng::World& w, UiLayer& ui) {
  items_.clear();
  ui.focusables(items_);
  // The car's pedals and left/right buttons are the movement keys' already.
  const CarButtons car = car_buttons(w);
  std::erase_if(items_, [&](const FocusItem& i) {
    for (const eng::Button* b : {car.left, car.right, car.gas, car.brake})
      if (b && b->game_object().id() == i.id) return true;
    return false;
  });
  // The pause button has Esc, P and Start, the horn its own key, and Home or Menu
  // leave the level: the focus goes elsewhere first, and the action keys leave them
  // alone, so that walking up to a task with E or Space never pauses or quits.
  const eng::Button* pause = pause_button(w);
  for (FocusItem& i : items_)
    if (const eng::GameObject* o = w.get(i.id))
      i.aside = (pause && &pause->game_object() == o) || is_horn_button(*o) || leaves_level(*o);
  nav_.update(items_);
}

const FocusItem* Controls::find_item(eng::World& w, bool (*pred)(eng::World&, const eng::GameObject&)) const {
  for (const FocusItem& i : nav_.items())
    if (const eng::GameObject* o = w.get(i.id); o && pred(w, *o)) return &i;
  return nullptr;
}

const FocusItem* Controls::action_item(eng::World& w) const { return find_item(w, is_action); }

void Controls::press(Press& p, bool down, eng::World& w, UiLayer& ui, const FocusItem* target, bool any) {
  if (down) {
    if (p.down) return;
    const FocusItem* item = target ? target : nav_.focused_item();
    // A control set aside is pressed by the action keys only once the player has
    // put the focus on it (or tried to move it from there).
    if (!item || item->slider || (!any && item->aside && item->id != chosen_)) return;
    p.down = true;
    p.x = item->rect.x + item->rect.w * 0.5f;
    p.y = item->rect.y + item->rect.h * 0.5f;
    ui.pointer_down(w, p.x, p.y, p.id);
    return;
  }
  if (!p.down) return;
  p.down = false;
  // Let go where it went down: the UI layer clicks only if the control is still the
  // one there, as it does for a finger.
  ui.pointer_up(w, p.x, p.y, p.id);
}

bool Controls::tap(eng::World& w, UiLayer& ui, const FocusItem* item) {
  if (!item) return false;
  const float x = item->rect.x + item->rect.w * 0.5f, y = item->rect.y + item->rect.h * 0.5f;
  ui.pointer_down(w, x, y, kTapPointer);
  ui.pointer_up(w, x, y, kTapPointer);
  return true;
}

bool Controls::resume_or_back(eng::World& w, UiLayer& ui) {
  if (tap(w, ui, find_item(w, is_resume))) return true;
  return tap(w, ui, nav_.back_item());
}

bool Controls::pause_level(eng::World& w, UiLayer& ui) {
  update_focus(w, ui);
  if (find_item(w, is_resume)) return false;  // paused already
  return tap(w, ui, find_item(w, is_pause));
}

void Controls::navigate(FocusMove m, eng::World& w) {
  engaged_ = true;
  const FocusItem* f = nav_.focused_item();
  if (f && f->slider && (m == FocusMove::Left || m == FocusMove::Right)) {
    eng::GameObject* o = w.get(f->id);
    if (eng::Slider* s = o ? o->get_component<eng::Slider>() : nullptr) {
      const float step = (s->max_value() - s->min_value()) / 20;
      s->set_value_from_player(s->value() + (m == FocusMove::Right ? step : -step));
    }
  } else {
    nav_.move(m);
  }
  // Whatever the move did, the player looks at the focus now.
  chosen_ = nav_.focused();
}

void Controls::handle(const SDL_Event& e, eng::World& w, UiLayer& ui) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int sc = e.key.keysym.scancode;
      const bool down = e.type == SDL_KEYDOWN;
      if (sc <= 0 || sc >= SDL_NUM_SCANCODES) return;
      if (e.key.repeat) {
        // A held arrow or Tab walks the focus on, as in any list.
        if (down && !moving_live(w)) {
          if (sc == SDL_SCANCODE_TAB) navigate((e.key.keysym.mod & KMOD_SHIFT) ? FocusMove::Prev : FocusMove::Next, w);
          if (sc == SDL_SCANCODE_UP) navigate(FocusMove::Up, w);
          if (sc == SDL_SCANCODE_DOWN) navigate(FocusMove::Down, w);
          if (sc == SDL_SCANCODE_LEFT) navigate(FocusMove::Left, w);
          if (sc == SDL_SCANCODE_RIGHT) navigate(FocusMove::Right, w);
        }
        return;
      }
      if (down) {
        // A row of the key panel waiting for a key takes it, whatever it is.
        if (KeyBindings* kb = key_bindings(w); kb && kb->waiting() >= 0) {
          kb->capture(sc);
          return;
        }
      }
      down_[static_cast<size_t>(sc)] = down;
      reload_keys();
      const bool moving = moving_live(w);
      if (down) {
        engaged_ = true;
        if (sc == SDL_SCANCODE_TAB) navigate((e.key.keysym.mod & KMOD_SHIFT) ? FocusMove::Prev : FocusMove::Next, w);
        if (!moving) {
          if (sc == SDL_SCANCODE_UP) navigate(FocusMove::Up, w);
          if (sc == SDL_SCANCODE_DOWN) navigate(FocusMove::Down, w);
          if (sc == SDL_SCANCODE_LEFT) navigate(FocusMove::Left, w);
          if (sc == SDL_SCANCODE_RIGHT) navigate(FocusMove::Right, w);
        }
        if (sc == SDL_SCANCODE_ESCAPE && !resume_or_back(w, ui)) tap(w, ui, find_item(w, is_pause));
        if (sc == keys_[keys::Pause] && !tap(w, ui, find_item(w, is_resume))) tap(w, ui, find_item(w, is_pause));
        if (sc == keys_[keys::Horn]) tap(w, ui, find_item(w, is_horn));
      }
      if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) {
        if (!(e.key.keysym.mod & KMOD_ALT)) press(enter_, down, w, ui, nullptr, true);
      }
      if (sc == keys_[keys::Use]) press(use_, down, w, ui, action_item(w), false);
      // The Brake key is the brake in the car; a press that began as an action key
      // ends as one.
      if (sc == keys_[keys::Brake] && (!down || !driven_car(w))) press(brake_, down, w, ui, action_item(w), false);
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
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.which != pad_id_) return;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (down) engaged_ = true;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          press(pad_a_, down, w, ui, action_item(w), false);
          break;
        case SDL_CONTROLLER_BUTTON_B:
          if (down) resume_or_back(w, ui);
          break;
        case SDL_CONTROLLER_BUTTON_START:
          if (down && !tap(w, ui, find_item(w, is_resume))) tap(w, ui, find_item(w, is_pause));
          break;
        case SDL_CONTROLLER_BUTTON_Y:
          if (down) tap(w, ui, find_item(w, is_horn));
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          if (down) navigate(FocusMove::Up, w);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          if (down) navigate(FocusMove::Down, w);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          if (down) navigate(FocusMove::Left, w);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          if (down) navigate(FocusMove::Right, w);
          break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
          if (down) navigate(FocusMove::Prev, w);
          break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
          if (down) navigate(FocusMove::Next, w);
          break;
        default:
          break;
      }
      return;
    }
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

glm::vec2 screen_direction(eng::World& w, glm::vec2 g) {
  // ground_direction is a rotation (or nothing): its inverse is its transpose.
  const glm::vec2 right = ground_direction(w, {1, 0}), fwd = ground_direction(w, {0, 1});
  return {glm::dot(g, right), glm::dot(g, fwd)};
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
  // The scene's pedals and left/right buttons drive through the canvas's own script
  // (CarTouchControls), as the input script's `down` does; not counted again here.
  float steer = car_touch.x, throttle = car_touch.y, brake = 0;
  steer += static_cast<float>(key(keys_[keys::Right]) || key(SDL_SCANCODE_RIGHT)) -
           static_cast<float>(key(keys_[keys::Left]) || key(SDL_SCANCODE_LEFT));
  throttle += static_cast<float>(key(keys_[keys::Forward]) || key(SDL_SCANCODE_UP)) -
              static_cast<float>(key(keys_[keys::Back]) || key(SDL_SCANCODE_DOWN));
  if (key(keys_[keys::Brake]) && !brake_.down) brake = 1;
  if (pad_) {
    constexpr float kDead = 0.2f;
    const float sx = stick(pad_, SDL_CONTROLLER_AXIS_LEFTX);
    if (std::abs(sx) > kDead) steer += (sx - std::copysign(kDead, sx)) / (1 - kDead);
    throttle += stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - stick(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_X)) brake = 1;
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
  reload_keys();
  if (drive(w, car_touch)) return;
  glm::vec2 v = touch;
  v.x += static_cast<float>(key(keys_[keys::Right]) || key(SDL_SCANCODE_RIGHT));
  v.x -= static_cast<float>(key(keys_[keys::Left]) || key(SDL_SCANCODE_LEFT));
  v.y += static_cast<float>(key(keys_[keys::Forward]) || key(SDL_SCANCODE_UP));
  v.y -= static_cast<float>(key(keys_[keys::Back]) || key(SDL_SCANCODE_DOWN));
  if (pad_) {
    glm::vec2 s{stick(pad_, SDL_CONTROLLER_AXIS_LEFTX), -stick(pad_, SDL_CONTROLLER_AXIS_LEFTY)};
    // A round dead zone, then the rest of the throw rescaled to start from zero.
    constexpr float kDead = 0.2f;
    const float len = glm::length(s);
    if (len > kDead) v += s / len * std::min(1.0f, (len - kDead) / (1 - kDead));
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
