/*
 * Each frame the buttons are read into one input value, which goes to the live car. The id of the
 * car last given a non-zero input is kept, so that its share can be cleared when another car takes
 * over or the controls are hidden.
 */
#include "game/level/CarTouchControls.hpp"

#include "engine/core/world.hpp"

namespace {
// An unset button, or one pressed but not usable, counts as not held.
float held(const eng::Ref<eng::Button>& b) {
  const eng::Button* p = b.get();
  return p && p->pressed() && p->usable() ? 1.0f : 0.0f;
}
}  // namespace

eng::CarInput CarTouchControls::held_input() const {
  eng::CarInput in;
  in.throttle = held(Accelerate);
  in.brake = held(Brake);
  // Left and right held together cancel out: 1 - 1 = 0.
  if (eng::vehicle::mobile_steering() == eng::vehicle::kTouchButtons) in.steer = held(SteerRight) - held(SteerLeft);
  return in;
}

void CarTouchControls::let_go() {
  if (eng::GameObject* o = eng::world().get(car_))
    if (auto* c = o->get_component<eng::CarController>()) c->set_screen_input({});
  car_ = {};
}

void CarTouchControls::on_update() {
  const eng::CarInput in = held_input();
  const bool any = in.throttle > 0 || in.brake > 0 || in.steer != 0;
  eng::CarController* car = eng::vehicle::live_car(eng::world());
  // Nothing held and nothing given: the car is left alone (no work per frame).
  if (!any && !car_.valid()) return;
  if (car_.valid() && (!car || car->game_object().id() != car_)) let_go();  // another car took over
  if (!car) return;
  car->set_screen_input(in);
  // On release the zero input above still reaches the car once; forgetting the car then lets later
  // idle frames return early.
  car_ = any ? car->game_object().id() : eng::ObjectId{};
}

void CarTouchControls::on_disable() { let_go(); }

ENG_SCRIPT(CarTouchControls) {
  s.field("SteerLeft", &CarTouchControls::SteerLeft);
  s.field("SteerRight", &CarTouchControls::SteerRight);
  s.field("Accelerate", &CarTouchControls::Accelerate);
  s.field("Brake", &CarTouchControls::Brake);
}
