#pragma once
// The physics of the scene graph: keeps the physics world in step with the physics
// components, runs the fixed steps, and delivers trigger and collision events to
// scripts.
//
// It watches the transforms of the objects that carry physics and of their ancestors:
// a move is queued once, and a step pushes only what was queued and pulls back only the
// bodies the simulation moved, so a town of walls and zones costs nothing while only
// the player walks.
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/world_module.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

class World;
class Collider;
class RigidBody;
class CharacterBody;

// The world's physics module (World::physics()): made with the first body or
// collider, stepped in the frame's physics phase.
class PhysicsScene final : public TransformWatcher, public WorldModule {
 public:
  explicit PhysicsScene(World& w);
  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;
  // One frame of game time: pushes moved kinematic bodies and static colliders,
  // simulates, pulls dynamic bodies back into their objects, delivers events.
  void step(double game_dt);
  void on_physics_step(double game_dt) override { step(game_dt); }
  phys::PhysicsWorld& sim() { return sim_; }

  void add(RigidBody& b);
  void remove(RigidBody& b);
  void add(Collider& c);
  void remove(Collider& c);
  void add(CharacterBody& c);
  void remove(CharacterBody& c);
  Collider* collider_by_key(uint64_t key) const;
  // Whether the simulation has the two overlapping (a trigger and what is in it),
  // as of the last step.
  bool touching(const Collider& a, const Collider& b) const;

  void transform_changed(GameObject& o) override;

 private:
  void watch(GameObject& o);
  void sync_to_sim();
  void push_moved(GameObject& o);
  void forget_contacts(uint64_t serial);
  void deliver_events();
  World& world_;
  phys::PhysicsWorld sim_;
  std::unordered_map<uint64_t, Collider*> colliders_;  // by component serial
  std::unordered_map<uint32_t, RigidBody*> bodies_;    // by body id
  std::vector<ObjectId> moved_, moving_;               // watched objects moved since the last sync
  // (trigger, other) serials, and the same pairs the other way round, so that a collider
  // that goes is forgotten without a scan.
  std::set<std::pair<uint64_t, uint64_t>> touching_, touched_by_;
  std::vector<phys::Event> events_;
};

}  // namespace eng
