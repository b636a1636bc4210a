#pragma once
// The built-in driver: takes a car along the roads to a goal through the car's own
// controller (throttle, brake, steering), as a person would; it never moves the car
// itself. The input script's `drive` and the built-in player both use it.
//
// The route: from the road node nearest the car to the node nearest the goal on the
// road graph (when there is one), then straight to the goal. Steering is pure
// pursuit: aim at the point of the route a look-ahead distance beyond the car, and
// turn the front wheels by the angle that puts the car on an arc through it. Speed
// drops before sharp corners and toward the goal. A car that stops against something
// backs off for a moment and tries again.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/vehicle/vehicle.hpp"

namespace eng::vehicle {

class RouteDriver {
 public:
  // Plans a route for `car` to `goal` (`roads` may be null: straight there).
  void plan(const CarController& car, glm::vec3 goal, const RoadGraph* roads);
  bool planned() const { return !route_.empty(); }
  const std::vector<glm::vec3>& route() const { return route_; }

  // One frame: sets the car's input for the next physics steps. `dt` game seconds.
  void steer(CarController& car, float dt);
  // Lets go: the brake on, the wheels straight; forgets the route.
  void stop(CarController& car);

 private:
  // The point `ahead` metres along the route beyond the car's projection on it.
  glm::vec3 point_ahead(glm::vec3 at, float ahead);
  float corner_speed(glm::vec3 at, float max_speed) const;

  std::vector<glm::vec3> route_;
  size_t seg_ = 0;         // the route's segment the car is on (route_[seg_] -> route_[seg_ + 1])
  float stuck_for_ = 0;    // seconds pushing without moving
  float backing_for_ = 0;  // seconds of backing off left
  float back_steer_ = 0;
};

}  // namespace eng::vehicle
