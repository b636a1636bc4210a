#pragma once
// Physics as components of scene objects:
//   RigidBody ("rigidbody"): dynamic or kinematic; a dynamic body drives its object,
//     a kinematic one follows it.
//   Collider ("collider"): box, sphere or capsule, solid or trigger, on the object's
//     layer; part of the nearest RigidBody up the parent chain, else static.
//   CharacterBody ("character"): the walking character's capsule, moved by sweeps
//     so that it slides along walls and never tunnels; it enters and leaves triggers.
// Sizes are world units (an object's scale does not change its collider).
#include <glm/glm.hpp>

#include "engine/core/object.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

class PhysicsScene;

class RigidBody : public Component {
  ENG_COMPONENT(rigidbody)
 public:
  bool is_kinematic() const { return kinematic_; }
  // The kinematic switch, as scripts set it (traced as "body").
  void set_kinematic(bool on);
  void set_kinematic_quiet(bool on);  // content setting at load
  float mass = 1;
  bool use_gravity = true;
  bool lock_rotation = true;
  glm::vec3 velocity() const;
  void set_velocity(const glm::vec3& v);

  void on_active_changed(bool active) override;
  void on_removed() override;
  phys::BodyId body() const { return body_; }

 private:
  friend class PhysicsScene;
  bool kinematic_ = false;
  phys::BodyId body_;
  uint64_t synced_version_ = 0;
};

class Collider : public Component {
  ENG_COMPONENT(collider)
 public:
  phys::Shape shape;
  glm::vec3 centre{0};
  bool trigger = false;
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // The rigid body this collider belongs to, if any.
  RigidBody* attached_body() const;

  void on_active_changed(bool active) override;
  void on_removed() override;
  phys::ColliderId id() const { return id_; }

 protected:
  friend class PhysicsScene;
  bool enabled_ = true;
  phys::ColliderId id_;
  uint64_t synced_version_ = 0;
};

class CharacterBody : public Collider {
  ENG_COMPONENT(character)
 public:
  CharacterBody() { shape = phys::Shape::capsule(0.3f, 1.8f); }
  // Sweeps the capsule by `displacement`, sliding along what it hits; moves the
  // object (untraced: frame-by-frame motion). Returns the distance moved.
  glm::vec3 move(const glm::vec3& displacement);
  void on_active_changed(bool active) override;
  void on_removed() override;
  phys::WalkerId walker() const { return walker_; }

 private:
  friend class PhysicsScene;
  phys::WalkerId walker_;
};

// Switches collisions (and events) between two colliders on or off.
void ignore_collision(Collider& a, Collider& b, bool ignore = true);

}  // namespace eng
