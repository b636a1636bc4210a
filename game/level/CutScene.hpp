#pragma once
// The opening cut scene's timer: 20 game seconds after the scene starts it hands
// the screen to the player, unless the player has skipped already.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class CutScene : public eng::Behaviour {
  ENG_SCRIPT_CLASS(CutScene)
 public:
  eng::List<eng::Ref<eng::GameObject>> CutSceneLevels;  // every cut-scene object hidden when play begins

  static eng::WorldStatic<eng::Ref<CutScene>> Instance;
  // False from the start of a gameplay scene until its cut scene ends; keeps its
  // value across scene loads until the next timer starts.
  static bool CutSceneActive;

  void on_start() override;
  void Wait();
};
