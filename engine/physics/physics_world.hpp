// The physics world: rigid bodies, colliders, triggers, swept character walkers, raycasts, and the
// trigger/collision events computed after each step. It knows nothing about scene objects: callers
// hand it poses and sizes and an opaque `user` key per collider, and get ids and events back.
//
// Index
//   [ids]      BodyId, ColliderId, WalkerId
//   [descs]    Pose, Shape, BodyDesc, ColliderDesc, WalkerDesc, WorldConfig
//   [results]  Hit, Event
//   [world]    PhysicsWorld
//
// Rules that callers rely on:
//   - Ids are never reused within a world. A stale or unset id is never undefined behaviour: getters
//     return nullopt, setters return false and change nothing.
//   - Bad runtime input (non-finite numbers, sizes <= 0, a layer outside 0..31, a body id that is
//     gone) is refused: add_* return an unset id, setters return false; state is left unchanged.
//   - Removing anything emits NO events (no exits for what it was touching). Disabling emits the
//     exits on the next step or update_contacts(), and nothing after that.
//   - Trigger and collision state is sampled at the end of step()/update_contacts() (and, for walkers,
//     along each move_walker()); anything that passes through a trigger between two samples is missed.
//     set_*_pose are teleports and sample nothing on the way.
//   - Deterministic: same calls in the same order give bitwise the same poses and events. No wall
//     clock, no threads.
//   - Work follows what moves. Static colliders and triggers cost nothing per step until they are
//     moved or changed; a dynamic body at rest falls asleep after 2 s and costs nothing until it is
//     moved, given a velocity, touched by a walker or an awake body, or something next to it moves
//     or goes. Whatever drives a body through bullet_body() must wake it (activate) or make it
//     with never_sleep.
#pragma once

#include <compare>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace eng::phys {

// [ids] ----------------------------------------------------------------------------------------

template <class Tag>
struct Id {
  std::uint32_t value = 0;  // 0 is "none"
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr auto operator<=>(const Id&, const Id&) = default;
};
struct BodyTag;
struct ColliderTag;
struct WalkerTag;
using BodyId = Id<BodyTag>;
using ColliderId = Id<ColliderTag>;
using WalkerId = Id<WalkerTag>;

inline constexpr int kLayerCount = 32;
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

// [descs] --------------------------------------------------------------------------------------

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Sizes are final: the caller has already applied its object's scale.
struct Shape {
  enum class Kind : std::uint8_t { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  glm::vec3 size{1.0f};  // Box: full extents
  float radius = 0.5f;   // Sphere, Capsule
  float height = 2.0f;   // Capsule: total height along local Y, both caps included

  static Shape box(glm::vec3 full_extents) { return {Kind::Box, full_extents, 0.5f, 2.0f}; }
  static Shape sphere(float r) { return {Kind::Sphere, glm::vec3{1.0f}, r, 2.0f}; }
  static Shape capsule(float r, float total_height) { return {Kind::Capsule, glm::vec3{1.0f}, r, total_height}; }
};

struct BodyDesc {
  Pose pose;
  float mass = 1.0f;  // used while dynamic; a body that starts dynamic needs mass > 0
  bool kinematic = false;
  bool use_gravity = true;
  bool lock_rotation = false;  // dynamic bodies that must stay upright
  float linear_damping = 0.0f;
  float angular_damping = 0.05f;
  float friction = 0.5f;  // for all of the body's colliders
  float restitution = 0.0f;
  bool never_sleep = false;  // stays awake at rest (bodies driven through Bullet directly)
  std::uint64_t user = 0;
};

struct ColliderDesc {
  Shape shape;
  glm::vec3 centre{0.0f};  // shape centre in the collider's own frame
  // With `body` set: the collider's pose relative to the body. Without: its world pose, and the
  // collider is static (moved only by set_collider_pose).
  Pose pose;
  BodyId body;
  bool trigger = false;
  bool enabled = true;
  int layer = 0;           // 0..31
  std::uint64_t user = 0;  // returned in events and hits
};

// A character capsule moved only by move_walker (swept, slides along what it hits) or
// set_walker_pose (teleport). The capsule always stands upright along world Y; `pose.rotation` is
// stored for the caller and does not turn the capsule or its centre offset.
struct WalkerDesc {
  float radius = 0.3f;
  float height = 1.8f;     // total, caps included
  glm::vec3 centre{0.0f};  // capsule centre relative to pose.position
  Pose pose;
  int layer = 0;
  std::uint64_t user = 0;
  bool enabled = true;
};

struct WorldConfig {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  float fixed_step = 1.0f / 60.0f;
  int max_substeps = 8;  // per step(); time beyond that is dropped so a long frame cannot snowball
};

// [results] ------------------------------------------------------------------------------------

struct Hit {
  ColliderId collider;
  std::uint64_t user = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

struct Event {
  enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
  ColliderId trigger_or_a;  // the trigger; for CollisionEnter the lower id of the two
  ColliderId other;
  std::uint64_t user_a, user_b;  // user keys of trigger_or_a and other
};

// [world] --------------------------------------------------------------------------------------

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldConfig& config = {});
  ~PhysicsWorld();
  // Not movable: Bullet holds pointers back into the world's records. Hold it by unique_ptr or
  // std::optional to replace it.
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Bodies. A body's solid colliders make up its shape; its centre of mass stays at the body origin.
  BodyId add_body(const BodyDesc& desc);
  bool remove_body(BodyId id);  // also removes its colliders, without events
  // Kinematic: moved only by set_body_pose, pushes dynamic bodies, ignores gravity and velocity.
  // Switching to dynamic keeps the pose and starts from rest; it needs mass > 0.
  bool set_kinematic(BodyId id, bool kinematic);
  std::optional<bool> is_kinematic(BodyId id) const;
  std::optional<Pose> get_body_pose(BodyId id) const;
  bool set_body_pose(BodyId id, const Pose& pose);          // teleport; a dynamic body keeps its velocity
  bool set_linear_velocity(BodyId id, glm::vec3 velocity);  // false for kinematic bodies
  std::optional<glm::vec3> get_linear_velocity(BodyId id) const;

  // Colliders.
  ColliderId add_collider(const ColliderDesc& desc);
  bool remove_collider(ColliderId id);  // no events; walkers' colliders go with remove_walker
  bool set_collider_enabled(ColliderId id, bool enabled);
  // The pose relative to the collider's body, or its world pose when it has none.
  bool set_collider_pose(ColliderId id, const Pose& pose);
  std::optional<Pose> get_collider_pose(ColliderId id) const;  // world pose of the collider frame
  bool set_collider_layer(ColliderId id, int layer);

  // Filtering. Filtered pairs neither touch nor produce events; this also covers walker sweeps
  // and raycasts against the walker's layer.
  bool set_layers_collide(int a, int b, bool collide);  // symmetric; all pairs collide at first
  bool layers_collide(int a, int b) const;
  bool ignore_collision(ColliderId a, ColliderId b, bool ignore);

  // Walkers. A walker has a collider of its own (walker_collider) that appears in events and hits
  // and can be used with ignore_collision.
  WalkerId add_walker(const WalkerDesc& desc);
  bool remove_walker(WalkerId id);
  // Sweeps the capsule along `displacement` in sub-moves of at most radius/2 (moves longer than
  // 1024 sub-moves get longer ones), sliding along solid colliders (up to 4 slides per sub-move;
  // triggers never block). A move with no Y part keeps Y exactly and is never stopped by a floor:
  // surfaces facing up (normal.y > 0.7) are ignored, so seams and lips lower than about 0.3 *
  // radius are walked through; there is no step-up and no gravity. Dynamic bodies block a walker
  // like walls do; it does not push them. Trigger overlaps are sampled after every sub-move, so
  // one long move cannot skip a trigger it passes through. Returns the displacement applied.
  glm::vec3 move_walker(WalkerId id, glm::vec3 displacement);
  bool set_walker_pose(WalkerId id, const Pose& pose);  // teleport
  std::optional<Pose> get_walker_pose(WalkerId id) const;
  bool set_walker_enabled(WalkerId id, bool enabled);  // a disabled walker ignores move_walker
  ColliderId walker_collider(WalkerId id) const;

  // Simulation. step advances in fixed steps (WorldConfig::fixed_step, carrying the remainder to
  // the next call), then computes events. update_contacts computes events without simulating (for
  // teleports). Each of them replaces the event list.
  void step(float dt);
  void update_contacts();
  // Order: every TriggerExit, then every TriggerEnter, then every CollisionEnter, each sorted by
  // (trigger_or_a, other). Exits first so that moving straight from one zone into the next reads
  // as leave-then-enter.
  const std::vector<Event>& events() const;
  // The dynamic bodies whose pose the last step()/update_contacts() changed, in id order: the
  // only ones a caller mirroring poses needs to read back. Teleports are not in it.
  const std::vector<BodyId>& moved_bodies() const;
  std::optional<bool> is_awake(BodyId id) const;

  // Closest solid collider along the ray whose layer is in `layer_mask`; triggers are never hit,
  // walkers are. A ray that starts inside a collider does not hit that collider. Colliders of
  // `ignore` (a body, e.g. the car casting from its own chassis) are skipped.
  std::optional<Hit> raycast(glm::vec3 origin, glm::vec3 dir, float max_dist, std::uint32_t layer_mask = kAllLayers,
                             BodyId ignore = {}) const;
  // Rays cast one after another in a small box (a car's wheels in one step) can share one
  // broadphase query: between begin_ray_region and end_ray_region, a ray that lies inside the
  // box looks only at the solids that overlap it; any other ray, or any collider or body
  // added, removed or moved since the begin, goes the usual way. The hits are the same.
  void begin_ray_region(glm::vec3 lo, glm::vec3 hi);
  void end_ray_region();

  void set_gravity(glm::vec3 gravity);

  // For engine/vehicle only (the raycast vehicle is an action of the Bullet world). Null when gone.
  btDiscreteDynamicsWorld* bullet_world();
  btRigidBody* bullet_body(BodyId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::phys
