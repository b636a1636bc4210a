#pragma once
// The vacuum cleaner the character pushes in the housework: every piece of rubbish
// (tagged "Wasteted") that comes into its trigger is picked up and counted in the
// mission script's GarbageValue. With the eleventh piece the fade covers the room and,
// 3 s later, the mission's GarbageCollect takes over again.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/components.hpp"

class VacumeCleaner : public eng::Behaviour {
  ENG_SCRIPT_CLASS(VacumeCleaner)
 public:
  int ValueCheck = 0;  // the mission's rubbish count before the last piece
  eng::Ref<eng::GameObject> VacumeCollectSound;

  void on_trigger_enter(eng::Collider& other) override;
  void on_update() override;
  void GarbageDone();

 private:
  bool handed_back_ = false;  // the one hand-back has been placed
};
