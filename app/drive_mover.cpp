// The harness's `drive ZONE`: the built-in driver (engine/vehicle's RouteDriver)
// takes the live car along the road graph to the zone through the car's own
// controller, one frame at a time, and lets go when the harness says the car
// touches the zone. The built-in player drives through the same verb.
#include <fmt/format.h>

#include "app/harness.hpp"
#include "engine/core/world.hpp"
#include "engine/vehicle/driver.hpp"

namespace {

struct Drive {
  eng::ObjectId zone;
  eng::ObjectId car;
  eng::vehicle::RouteDriver driver;
};
Drive& drive() {
  static Drive d;
  return d;
}

bool ready(eng::World& w, std::string& why) {
  eng::CarController* car = eng::vehicle::live_car(w);
  eng::GameObject* rig = app::player_rig(w);
  if (car && rig == &car->game_object()) return true;
  if (!car)
    why = "the car is not the live rig: no active car has its controller enabled";
  else
    why = fmt::format("the car is not the live rig: {} is walking", rig->path());
  return false;
}

void steer(eng::World& w, eng::GameObject& zone) {
  eng::CarController* car = eng::vehicle::live_car(w);
  if (!car) return;  // the car was taken away: the harness times the line out
  Drive& d = drive();
  if (!d.driver.planned() || d.zone != zone.id() || d.car != car->game_object().id()) {
    d.zone = zone.id();
    d.car = car->game_object().id();
    d.driver.plan(*car, zone.transform().position(), eng::vehicle::road_graph(w));
  }
  d.driver.steer(*car, w.clock().delta_time());
}

void stop(eng::World& w) {
  Drive& d = drive();
  if (eng::CarController* car = eng::vehicle::live_car(w); car && car->game_object().id() == d.car) d.driver.stop(*car);
  d = Drive{};
}

// Registered at static initialisation; the harness keeps its mover slots in
// function-local statics, so the order in which files start does not matter.
[[maybe_unused]] const bool registered = [] {
  app::set_rig_mover(true, {steer, stop, ready});
  return true;
}();

}  // namespace
