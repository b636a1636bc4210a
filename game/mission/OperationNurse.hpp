#pragma once
// The operation-room trigger of the delivery: when the nurse, walking her path from
// the patient's bed, comes in, she stops, the fade covers the birth, and the newborn
// is shown; the level completes 7 s after that.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

class OperationNurse : public eng::Behaviour {
  ENG_SCRIPT_CLASS(OperationNurse)
 public:
  eng::Ref<eng::GameObject> NurseStaff;  // animation controller and path mover
  eng::Ref<eng::GameObject> NurseTriggerObejct;
  eng::Ref<eng::GameObject> ChildCamera;
  eng::Ref<eng::GameObject> PatientCamera;
  eng::Ref<eng::GameObject> BabyCoat;

  void on_trigger_enter(eng::Collider& other) override;
  void ChildBirth();
  void Complete();
};
