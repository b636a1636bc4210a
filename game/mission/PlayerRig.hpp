#pragma once
// The player rig's small scripts:
//   WalkController      on PlayerControl: walks the character's capsule from an input
//                       vector and keeps the walking camera behind her.
//   PlayerTriggerRelay  on the walking character and on the car: hands their trigger
//                       events to the mission script, which sits on the rig's root.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/components.hpp"

class WalkController : public eng::Behaviour {
  ENG_SCRIPT_CLASS(WalkController)
 public:
  // The walking capsule (the controlled character).
  eng::Ref<eng::CharacterBody> Character;
  // Optional: the walking camera, kept at CameraOffset from the character (world
  // axes) and looking at her chest.
  eng::Ref<eng::GameObject> Camera;
  float Speed = 3.5f;     // metres per second at full input
  float TurnSpeed = 720;  // degrees per second while turning to face the motion
  float CameraOffsetX = 0, CameraOffsetY = 3.5f, CameraOffsetZ = -5.5f;

  // The wanted motion on the ground in world axes (x east, z north); longer than 1
  // is cut to 1. Fed by the window's controls and the harness's `walk`.
  void set_input(float x, float z);
  glm::vec2 input() const { return input_; }

  void on_update() override;
  void on_late_update() override;
  void on_disable() override;

 private:
  glm::vec2 input_{0, 0};
};

class PlayerTriggerRelay : public eng::Behaviour {
  ENG_SCRIPT_CLASS(PlayerTriggerRelay)
 public:
  void on_trigger_enter(eng::Collider& other) override;
  void on_trigger_exit(eng::Collider& other) override;
};
