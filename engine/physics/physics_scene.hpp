#pragma once
// The physics of the scene graph: keeps the physics world in step with the physics
// components, runs the fixed steps, and delivers trigger and collision events to
// scripts.
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.hpp"

namespace eng {

class World;
class Collider;
class RigidBody;
class CharacterBody;

class PhysicsScene {
 public:
  explicit PhysicsScene(World& w);
  ~PhysicsScene();
  // One frame of game time: pushes moved kinematic bodies and static colliders,
  // simulates, pulls dynamic bodies back into their objects, delivers events.
  void step(double game_dt);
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

 private:
  void sync_to_sim();
  void forget_contacts(uint64_t serial);
  void deliver_events();
  World& world_;
  phys::PhysicsWorld sim_;
  std::unordered_map<uint64_t, Collider*> colliders_;  // by component serial
  std::unordered_map<uint64_t, RigidBody*> bodies_;
  uint64_t synced_epoch_ = 0;  // Transform::epoch() after the last sync
  std::set<std::pair<uint64_t, uint64_t>> touching_;  // (trigger, other) serials
  std::vector<phys::Event> events_;
};

}  // namespace eng
