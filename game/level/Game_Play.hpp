#pragma once
// The career gameplay HUD: pause, resume, restart, home and next-level buttons, the
// action button that fires the current task, the task list with its tick boxes, the
// instruction and skip panels of the level start, the walking controls, the
// ad-timer panel and the volumes of the scene's music and effects sources.
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class Game_Play : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Game_Play)
 public:
  eng::Ref<eng::GameObject> Pause_Penal;
  eng::Ref<eng::GameObject> PauseButton;  // hidden until play begins
  eng::Ref<eng::GameObject> ActionPerformButton;
  eng::Ref<eng::GameObject> Instruction_Penal;
  eng::Ref<eng::GameObject> SkipPenal;
  eng::Ref<eng::GameObject> CF2Control;          // the walking controls; hidden until play begins
  eng::List<eng::Ref<eng::GameObject>> Text;     // the three task lines, each with a label
  eng::List<eng::Ref<eng::GameObject>> TickBox;  // the tick beside each task line

  static eng::WorldStatic<eng::Ref<Game_Play>> Game;
  static bool SkipActive;  // the player has skipped this level's opening cut scene
  // What the action button runs before its sound: PlayerHandler.Instance.TakeAction().
  // The mission script sits above the HUD (docs/layers.md), so it plugs itself in here.
  static inline void (*action_handler)() = nullptr;
  static inline const std::string BackGroundPrefeb = "BackGroundPrefeb";
  static inline const std::string UiEffectprefeb = "UiEffectprefeb";

  float Backgroundfloat = 0;
  float UiEffectfloat = 0;
  eng::Ref<eng::AudioSource> BackGroundAudio;
  eng::Ref<eng::AudioSource> UiEffectAudio;
  eng::Ref<eng::GameObject> AdTimerPenal;

  void on_start() override;

  void OnClickFunction(std::string Name);
  void Home();
  void NextLevel();
  void ControlType(int a);
  void ActionOn();
  void ActionButtonOff();
  void ActionPerform();
  void SkipOk();
  void ADTimerPenal();
  void buttonClicked();
  void TaskText();
};
