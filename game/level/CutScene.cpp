/*
 * Hands the screen from the cut scene to play through one delayed call, which swaps cut-scene
 * objects for the HUD, camera and mother. Game_Play::SkipOk does the same handover early and sets
 * SkipActive, which turns this call into a no-op.
 */
#include "game/level/CutScene.hpp"

#include "engine/base/log.hpp"
#include "game/level/Game_Play.hpp"
#include "game/level/Level_Manager.hpp"

eng::WorldStatic<eng::Ref<CutScene>> CutScene::Instance;
bool CutScene::CutSceneActive = false;

void CutScene::on_start() {
  CutSceneActive = false;
  Instance = this;
  invoke("Wait", 20);
}

void CutScene::Wait() {
  if (Game_Play::SkipActive) {
    eng::log_info("LevelSkip");
    return;
  }
  for (auto& c : CutSceneLevels) c->set_active(false);
  Game_Play& hud = *Game_Play::Game;
  hud.Instruction_Penal->set_active(true);
  hud.SkipPenal->set_active(false);
  hud.CF2Control->set_active(true);
  hud.PauseButton->set_active(true);
  Level_Manager& lm = *Level_Manager::instance;
  enable_gameplay_camera(*lm.FirstCamera);
  lm.Mother->set_active(true);
  // Set before InstructionOk, since Dialough types nothing while it is false.
  CutSceneActive = true;
  lm.InstructionOk();
}

ENG_SCRIPT(CutScene) {
  s.field("CutSceneLevels", &CutScene::CutSceneLevels);
  s.op("Wait", &CutScene::Wait);
}
