/*
 * Carries the settings of the physics components into their world's PhysicsScene and brings walker
 * motion back. A component joins the scene when its object becomes active, and leaves when the
 * object goes inactive or the component is removed. Its handle is set only in between, so the code
 * tests it before calling the simulation. Flags changed while the handle is empty stay in the
 * component until PhysicsScene::add reads them.
 */
#include "engine/physics/components.hpp"

#include "engine/core/world.hpp"
#include "engine/physics/physics_scene.hpp"

namespace eng {

namespace {
PhysicsScene& scene_of(const Component& c) { return c.game_object().world().physics(); }
}  // namespace

// ---------------------------------------------------------------------------
// RigidBody

void RigidBody::set_kinematic(bool on) {
  kinematic_ = on;
  if (body_) scene_of(*this).sim().set_kinematic(body_, on);
  World& w = game_object().world();
  if (TraceWriter* t = w.trace()) {
    t->begin("body")
        .str("obj", game_object().path())
        .str_list("ref", w.refs_of(game_object().id()))
        .boolean("kinematic", on)
        .end();
  }
}

void RigidBody::set_kinematic_quiet(bool on) {
  kinematic_ = on;
  if (body_) scene_of(*this).sim().set_kinematic(body_, on);
}

glm::vec3 RigidBody::velocity() const {
  if (!body_) return glm::vec3(0);
  return scene_of(*this).sim().get_linear_velocity(body_).value_or(glm::vec3(0));
}

void RigidBody::set_velocity(const glm::vec3& v) {
  // Without a body the velocity is dropped, not stored: PhysicsScene::add passes none to a new
  // body.
  if (body_) scene_of(*this).sim().set_linear_velocity(body_, v);
}

void RigidBody::on_active_changed(bool active) {
  if (active && !body_)
    scene_of(*this).add(*this);
  else if (!active && body_)
    scene_of(*this).remove(*this);
}

void RigidBody::on_removed() {
  // PhysicsScene::remove empties the handle, so a body that already left on deactivation is not
  // removed twice.
  if (body_) scene_of(*this).remove(*this);
}

// ---------------------------------------------------------------------------
// Collider

RigidBody* Collider::attached_body() const { return game_object().get_component_in_parent<RigidBody>(); }

void Collider::set_enabled(bool on) {
  enabled_ = on;
  if (id_) scene_of(*this).sim().set_collider_enabled(id_, on);
}

void Collider::on_active_changed(bool active) {
  if (active && !id_)
    scene_of(*this).add(*this);
  else if (!active && id_)
    scene_of(*this).remove(*this);
}

void Collider::on_removed() {
  if (id_) scene_of(*this).remove(*this);
}

// ---------------------------------------------------------------------------
// CharacterBody

glm::vec3 CharacterBody::move(const glm::vec3& d) {
  if (!walker_) return glm::vec3(0);
  PhysicsScene& ps = scene_of(*this);
  glm::vec3 moved = ps.sim().move_walker(walker_, d);
  if (auto pose = ps.sim().get_walker_pose(walker_)) {
    Transform& t = game_object().transform();
    // The walker supplies only the position; the object keeps its own rotation.
    t.set_world_pose_quiet(pose->position, t.rotation());
    // Marks this pose as one the simulation already has: push_moved skips a collider whose version
    // equals synced_version_, so the walker is not sent its own result.
    synced_version_ = t.version();
  }
  return moved;
}

void CharacterBody::on_active_changed(bool active) {
  if (active && !walker_)
    scene_of(*this).add(*this);
  else if (!active && walker_)
    scene_of(*this).remove(*this);
}

void CharacterBody::on_removed() {
  if (walker_) scene_of(*this).remove(*this);
}

void ignore_collision(Collider& a, Collider& b, bool ignore) {
  // Both colliders must have joined the scene; otherwise the call does nothing and is not
  // remembered for later.
  if (a.id() && b.id()) scene_of(a).sim().ignore_collision(a.id(), b.id(), ignore);
}

}  // namespace eng
