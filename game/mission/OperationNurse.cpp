/*
 * Plays the end of the delivery as a timed chain that starts when a collider tagged "Operation"
 * enters. The entry stops the nurse and turns the fade on, ChildBirth follows 4 s later and
 * Complete 7 s after that, so the level completes 11 s after the entry. The delayed steps are
 * reached by name and must stay registered.
 */
#include "game/mission/OperationNurse.hpp"

#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/base/log.hpp"
#include "engine/physics/components.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/mission/PlayerHandler.hpp"

void OperationNurse::on_trigger_enter(eng::Collider& other) {
  if (other.game_object().tag() != "Operation") return;
  eng::GameObject& nurse = *NurseStaff;
  auto* mover = nurse.get_component<eng::PathMover>();
  auto* anim = nurse.get_component<eng::Animator>();
  // Both components are checked before anything changes, so a nurse lacking one leaves the scene
  // as it was.
  if (!mover || !anim) eng::fault(fmt::format("{} needs a path mover and an animation controller", nurse.path()));
  mover->pause();  // for good: nothing resumes her
  anim->play("Idle");
  NurseTriggerObejct->set_active(false);
  PlayerHandler::Instance->FadeImage->set_active(true);
  invoke("ChildBirth", 4);
}

void OperationNurse::ChildBirth() {
  PlayerHandler::Instance->FadeImage->set_active(false);
  Level_Manager::instance->ShowTextNote("Doctor! Congratulation Mother You born a Sweet Baby Boy");
  // The new camera goes on before the old one goes off, so the switch has no step with both off.
  ChildCamera->set_active(true);
  PatientCamera->set_active(false);
  BabyCoat->set_active(true);
  invoke("Complete", 7);
}

void OperationNurse::Complete() { Level_Manager::instance->Complete(); }

ENG_SCRIPT(OperationNurse) {
  using O = OperationNurse;
  s.field("NurseStaff", &O::NurseStaff);
  s.field("NurseTriggerObejct", &O::NurseTriggerObejct);
  s.field("ChildCamera", &O::ChildCamera);
  s.field("PatientCamera", &O::PatientCamera);
  s.field("BabyCoat", &O::BabyCoat);
  s.op("ChildBirth", &O::ChildBirth);
  s.op("Complete", &O::Complete);
}
