#pragma once
// The vehicle package: a drivable car, the chase camera that follows it, the mobile
// steering mode of the package's settings, the road graph that the built-in driver
// plans on, and the path mover that walks a character along a list of points.
//
// Index
//   [settings]  the mobile steering mode (process-wide, never saved)
//   [car]       CarController ("vehicle"): four raycast wheels on the object's rigid body
//   [camera]    ChaseCamera ("chase_camera"): follows the car it is pointed at
//   [roads]     RoadGraph ("road_graph"): nodes and two-way edges, shortest routes
//   [path]      PathMover ("path_mover"): walks its object along points at a speed
//   [world]     the live car, the road graph of the loaded scenes
//
// Traps:
//   - A car is a rigid body held up by its wheels: the vehicle turns its rigid body's
//     gravity on and lets it turn about the vertical axis, whatever the rigidbody
//     member says, because a car without either cannot drive.
//   - Holding the car (its rigid body kinematic) stops it whatever the controller is
//     given; releasing it starts it from rest.
//   - Cameras and path movers are moved after the frame's updates and physics (with
//     the delayed calls), on the game clock: a paused game stops them.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.hpp"

namespace eng {

class World;
class RigidBody;

// [settings] -------------------------------------------------------------------------

namespace vehicle {

// The mobile steering modes of the settings.
enum SteeringMode : int { kTouchButtons = 0, kTilt = 1, kSteeringWheel = 2, kJoystick = 3 };

// The package's settings live for the process, like the package's own settings
// object: a mode chosen in the menu still holds in the gameplay scene. Not saved.
int mobile_steering();
// Sets the mode (0..3; anything else is refused and logged) and traces a "car"
// event with "steering" on `source`, the object of the script that asked (the
// settings have no object of their own). Returns whether it was set.
bool set_mobile_steering(int mode, const GameObject& source);
// Back to the default (touch-screen buttons), for tests.
void reset_settings();

}  // namespace vehicle

// [car] ------------------------------------------------------------------------------

// What the car is given each frame. Throttle -1..1 (negative: backwards, or braking
// while still rolling forwards), steer -1..1 (positive: to the right, toward +x when
// facing +z), brake 0..1.
struct CarInput {
  float throttle = 0;
  float steer = 0;
  float brake = 0;
};

class CarController : public Component {
  ENG_COMPONENT(vehicle)
 public:
  // Content settings (see docs/content.md, "vehicle").
  float mass = 1200;                 // kg
  glm::vec3 size{1.8f, 1.4f, 4.2f};  // width, height, length: where the wheels go
  float wheel_radius = 0.35f;        // m
  float max_speed = 14;              // m/s forwards; backwards a third of it
  float engine_force = 2500;         // N at full throttle
  float brake_force = 60;            // N·s per wheel and physics step at full brake
  float max_steer = 35;              // degrees at standstill; less as the car goes faster

  CarController();
  ~CarController() override;

  // The controller switch, as scripts set it (traced as "car" with "controller").
  // Disabled: input is ignored and the parking brake holds the car.
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  void set_enabled_quiet(bool on) { enabled_ = on; }  // content setting at load

  // The driver's input (the keys, a pad, the built-in driver); kept until changed.
  // Non-finite parts read as 0.
  void set_input(const CarInput& in);
  const CarInput& input() const { return input_; }
  // The on-screen controls' share, kept apart so that a pedal held on the screen and
  // a key that steers drive together: the car runs on the sum of both (each part
  // clamped to its range, the stronger brake).
  void set_screen_input(const CarInput& in);
  const CarInput& screen_input() const { return screen_; }
  CarInput combined_input() const;

  // Signed speed along the car's forward axis (m/s) and the present steering limit.
  float forward_speed() const;
  float steer_limit_degrees() const;
  float steer_limit_at(float speed) const;  // degrees at that speed (m/s, either way)
  float wheelbase() const { return 2 * wheel_z(); }
  // Whether the car's rigid body is kinematic (held) right now.
  bool held() const;
  // Whether the wheels are on the physics world (the car's object is active and has
  // a rigid body).
  bool rigged() const { return rig_ != nullptr; }
  int wheels_on_ground() const;

  void on_active_changed(bool active) override;
  void on_removed() override;

  // Content-time: set the rigid body up as a car (mass, gravity, free to turn about
  // the vertical axis) before it enters the physics world.
  static void configure_body(RigidBody& rb, float mass);

 private:
  struct Rig;
  friend struct Rig;
  float wheel_z() const;
  void build();
  void teardown();
  World* world_ = nullptr;
  bool enabled_ = true;
  CarInput input_;
  CarInput screen_;
  std::unique_ptr<Rig> rig_;
};

// [camera] ---------------------------------------------------------------------------

class ChaseCamera : public Component {
  ENG_COMPONENT(chase_camera)
 public:
  float distance = 6.5f;  // m behind the target
  float height = 2.6f;    // m above the target
  float smoothing = 6;    // 1/s: how fast the camera closes on its place (0: at once)

  ~ChaseCamera() override;
  GameObject* target() const;
  // Points the camera (traced as "car" with "camera_target"); null clears it.
  void set_target(GameObject* target);
  void set_target_quiet(GameObject* target);  // content setting at load

  // Puts the camera at its place behind the target at once.
  void snap();
  // One frame of following: `dt` game seconds.
  void follow(float dt);

  void on_active_changed(bool active) override;
  void on_removed() override;

 private:
  bool place(glm::vec3& eye, glm::vec3& look) const;
  World* world_ = nullptr;
  ObjectId target_;
  bool snapped_ = false;
  bool registered_ = false;
};

// [roads] ----------------------------------------------------------------------------

class RoadGraph : public Component {
  ENG_COMPONENT(road_graph)
 public:
  ~RoadGraph() override;
  std::vector<glm::vec3> nodes;  // world positions
  // Two-way edges; returns false (and adds nothing) for an index outside the nodes.
  bool add_edge(int a, int b);
  const std::vector<std::vector<int>>& neighbours() const { return adj_; }

  // The node closest to `p` on the ground plane (x, z); the lowest index of equals;
  // -1 when there are none.
  int nearest(glm::vec3 p) const;
  // The shortest route from node `from` to node `to` by road length (both ends
  // included; of routes of equal length the one through lower indices). Empty when
  // `to` cannot be reached or an index is outside the nodes.
  std::vector<int> route(int from, int to) const;

  void on_active_changed(bool active) override;
  void on_removed() override;

 private:
  World* world_ = nullptr;
  bool registered_ = false;
  std::vector<std::vector<int>> adj_;  // sorted, no duplicates
};

// [path] -----------------------------------------------------------------------------

class PathMover : public Component {
  ENG_COMPONENT(path_mover)
 public:
  std::vector<glm::vec3> points;  // world positions, walked in order
  float speed = 1.5f;             // m/s of game time
  bool loop = false;              // from the last point back to the first, for ever
  bool face = true;               // turn (about the vertical) to face the way it goes

  ~PathMover() override;
  // Enabled and not paused: it walks every frame until it reaches the end.
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  void set_enabled_quiet(bool on) { enabled_ = on; }  // content setting at load
  // Stops where it is; with `resume_after` > 0 it walks on by itself after that many
  // game seconds, else it waits for resume().
  void pause(float resume_after = 0);
  void resume();
  bool paused() const { return paused_; }
  // The point it walks toward next; points.size() once it has reached the end.
  size_t next_point() const { return next_; }
  bool finished() const { return !loop && next_ >= points.size(); }
  // Back to the first point's start (the object is not moved).
  void restart() { next_ = 0; }

  // One frame of walking: `dt` game seconds.
  void advance(float dt);

  void on_active_changed(bool active) override;
  void on_removed() override;

 private:
  void sync_registration();
  World* world_ = nullptr;
  bool enabled_ = true;
  bool paused_ = false;
  double resume_at_ = -1;  // game time of an automatic resume; < 0: none
  size_t next_ = 0;
  bool registered_ = false;
};

// [world] ----------------------------------------------------------------------------

namespace vehicle {

// The car the player drives now: the first car (in activation order) on an active
// object whose controller is enabled; null when there is none.
CarController* live_car(World& w);
// The first active road graph of the loaded scenes; null when there is none.
RoadGraph* road_graph(World& w);

}  // namespace vehicle

}  // namespace eng
