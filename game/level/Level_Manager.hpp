#pragma once
// The career level on stage: which level's objects and cut scene are shown, where
// the mother starts, the instruction typed when play begins, the text note through
// which the mission tells the player what to do next, and the level's end (the
// completion panel with its reward, or the fail panel).
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class Dialough;

class Level_Manager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Level_Manager)
 public:
  // One entry per career level, indexed by the level index 0..9.
  eng::List<eng::Ref<eng::GameObject>> Levels;
  eng::List<eng::Ref<eng::GameObject>> CutScene;
  eng::List<eng::Ref<eng::GameObject>> StartPosition;
  eng::List<std::string> DiaLoughText;
  eng::Ref<eng::GameObject> Mother;
  eng::Ref<eng::GameObject> CompletePenal;
  eng::Ref<eng::GameObject> FailPenal;
  eng::Ref<Dialough> Instruction;
  eng::Ref<eng::GameObject> TextNote;  // the text note's label; its parent is the panel
  eng::Ref<eng::GameObject> FirstCamera;

  static eng::WorldStatic<eng::Ref<Level_Manager>> instance;

  void on_start() override;

  void StartGame();
  void InstructionOk();
  void CutSceneOff();
  void Fail();
  void Complete();

  // The text note: show with a text (panel and label), set the label only, hide the panel.
  void ShowTextNote(std::string text);
  void SetTextNote(std::string text);
  void HideTextNote();
};

// Switches on the camera component of `camera_root` or of an active child of it.
void enable_gameplay_camera(eng::GameObject& camera_root);

// An interstitial request that never stops the caller: without an ad manager in
// reach nothing is shown and the caller goes on, as when no ad is ready.
void request_interstitial();
