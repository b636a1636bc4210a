/*
 * Walks a character from a stored input vector, keeps a camera on her and passes trigger events on
 * to the mission script. The input stays in force until it is replaced or the walker is disabled;
 * each update turns it into one capsule step and a limited turn, and the late update aims the
 * camera from the position that step left.
 */
#include "game/mission/PlayerRig.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.hpp"
#include "game/mission/PlayerHandler.hpp"

using eng::world;

// ---------------------------------------------------------------------------
// WalkController

void WalkController::set_input(float x, float z) {
  // Shorter vectors keep their length for slower walking: (3, 4) becomes (0.6, 0.8), while (0.3,
  // 0.4) stays. Without the finite test a NaN would pass the length check and reach the position.
  glm::vec2 v{x, z};
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) v = {0, 0};
  const float len = glm::length(v);
  input_ = len > 1 ? v / len : v;
}

// Input persists between frames, so without this she would walk on with the old vector once
// enabled again.
void WalkController::on_disable() { input_ = {0, 0}; }

void WalkController::on_update() {
  if (glm::length(input_) < 1e-4f) return;
  eng::CharacterBody& body = *Character;
  eng::GameObject& who = body.game_object();
  if (!who.active_in_hierarchy()) return;
  // A held character (kinematic body) stays where the task put her.
  if (auto* rb = who.get_component<eng::RigidBody>(); rb && rb->is_kinematic()) return;

  const float dt = world().clock().delta_time();
  if (dt <= 0) return;
  const glm::vec3 step{input_.x * Speed * dt, 0, input_.y * Speed * dt};
  body.move(step);

  // Turn toward the motion (yaw only; +z is the character's forward axis).
  eng::Transform& t = who.transform();
  const float want = glm::degrees(std::atan2(input_.x, input_.y));
  const glm::vec3 fwd = t.forward();
  const float have = glm::degrees(std::atan2(fwd.x, fwd.z));
  // The remainder picks the shorter way round: from 170 to -170 the raw difference is -340, which
  // becomes 20. With a TurnSpeed of 720 and a 0.02 s frame, 14.4 of those degrees are turned now.
  float diff = std::remainder(want - have, 360.0f);
  const float max_turn = TurnSpeed * dt;
  diff = std::clamp(diff, -max_turn, max_turn);
  const glm::quat yaw = glm::angleAxis(glm::radians(have + diff), glm::vec3(0, 1, 0));
  t.set_world_pose_quiet(t.position(), yaw);
}

void WalkController::on_late_update() {
  if (!Camera || !Character) return;  // the camera is optional
  eng::GameObject& cam = *Camera;
  if (!cam.active_in_hierarchy()) return;
  const glm::vec3 at = Character->game_object().transform().position() + glm::vec3(0, 1.2f, 0);
  const glm::vec3 from =
      Character->game_object().transform().position() + glm::vec3(CameraOffsetX, CameraOffsetY, CameraOffsetZ);
  glm::vec3 dir = at - from;
  // An offset of exactly (0, 1.2, 0) puts the camera on its target, and normalizing that zero
  // vector would give NaN.
  if (glm::length(dir) < 1e-4f) return;
  dir = glm::normalize(dir);
  // quatLookAt looks down -z; our cameras look along +z, hence the flipped direction.
  const glm::quat rot = glm::quatLookAt(-dir, glm::vec3(0, 1, 0));
  cam.transform().set_world_pose_quiet(from, rot);
}

ENG_SCRIPT(WalkController) {
  s.field("Character", &WalkController::Character);
  s.field("Camera", &WalkController::Camera);
  s.field("Speed", &WalkController::Speed);
  s.field("TurnSpeed", &WalkController::TurnSpeed);
  s.field("CameraOffsetX", &WalkController::CameraOffsetX);
  s.field("CameraOffsetY", &WalkController::CameraOffsetY);
  s.field("CameraOffsetZ", &WalkController::CameraOffsetZ);
}

// ---------------------------------------------------------------------------
// PlayerTriggerRelay

namespace {

// A handler on this object or above it wins over the shared instance; the result can be null,
// which both callers test.
PlayerHandler* mission_of(const eng::GameObject& o) {
  if (auto* h = o.get_component_in_parent<PlayerHandler>()) return h;
  return PlayerHandler::Instance.get();
}

}  // namespace

// Events that arrive while the mission script is disabled are dropped, not kept for later.
void PlayerTriggerRelay::on_trigger_enter(eng::Collider& other) {
  if (PlayerHandler* h = mission_of(game_object()); h && h->active_and_enabled())
    world().guard(h, "trigger enter", [&] { h->on_trigger_enter(other); });
}

void PlayerTriggerRelay::on_trigger_exit(eng::Collider& other) {
  if (PlayerHandler* h = mission_of(game_object()); h && h->active_and_enabled())
    world().guard(h, "trigger exit", [&] { h->on_trigger_exit(other); });
}

ENG_SCRIPT(PlayerTriggerRelay) {}
