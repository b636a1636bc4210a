/*
 * Runs the gameplay HUD: it shows the current level's tasks, answers the buttons and moves between
 * scenes. The saved "Levels" value is a zero-based index that picks the task list and is raised by
 * NextLevel. Game and the static flags link this script with CutScene, which uses the HUD's panels
 * when its timer fires. Pausing works through the world's time scale, so the paths that resume
 * play set it back to 1.
 */
#include "game/level/Game_Play.hpp"

#include <fmt/format.h>

#include <array>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/flow/LoadingScreens.hpp"
#include "game/flow/SoundManager.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/Level_Manager.hpp"

using eng::world;

eng::WorldStatic<eng::Ref<Game_Play>> Game_Play::Game;
// A plain static outlives a scene load, which is why on_start clears it: a skip in one level would
// otherwise cancel the cut-scene timer of the next.
bool Game_Play::SkipActive = false;

namespace {

// One level's entry: the line written to the log, then the three task texts in label order.
struct LevelTasks {
  const char* log;
  std::array<const char*, 3> lines;
};

// The task list of each career level index; the trailing blanks of the first lines of
// indices 7 and 8 belong to the texts.
const std::array<LevelTasks, 10> kTasks = {{
    {"Level 1 case",
     {"Go to wash room and wash her teath & Dress", "Now Wake up her child for School he is late",
      "Now Make Yami Break Fast Egg for her Child"}},
    {"Levels 2 case",
     {"Mother go to the kitchen & Childern Change her School Dress", "Drop the child from School he is getting late",
      "Shop Some Food From the shoping mall and reach home"}},
    {"Level 3 case",
     {"Change Cloth & go to the hospital for health checkup", "Go to the Hospital Reception and take appointment",
      "Meet Doctor and discuss from morning pain condition you feel"}},
    {"Levels 4 case",
     {"Go to the CT Scane Room and meet nurse", "Take CT Scane Report and check it from doctor",
      "Reach the Doctor along with CT Scane Report"}},
    {"Level 5 case",
     {"Drive the Car reach The Pharmacy Store", "Reach Home & drop your medicine on table",
      "Call your Husband and tell Good News you have"}},
    {"Levels 6 case",
     {"Dad First You Reach the Car and reach the School", "Go to the Child School Where your Child is waiting for you",
      "Now to the home from your Child and change dress"}},
    {"Level 7 case",
     {"First mom take Medicine you buy from pharmacy store",
      "Play Some Activity like excercise running jumping for fit", "Take Some Food and then go to the room take rest"}},
    {"Levels 8 case",
     {"Reach the Phone Where you place on table and call ", "Go to the hospital reach the ultrasound room",
      "Now take and Laying on Bed for ultra report Checkup"}},
    {"Level 9 case",
     {"Hurry Up reach the Hospital drive Car its emergency ", "Now Enter the Hospital and reach operation Room",
      "Now its time to baby come Start your Delivery operation!"}},
    {"Levels 10 case",
     {"Now Take your Child & Back to Home through Drive", "Drop your Child on living room",
      "Now Take Some Rest reach the bed room"}},
}};

// Stops with a fault naming the object when the label is missing, so a wrongly wired scene can be
// traced.
eng::Text& label_on(eng::GameObject& o) {
  auto* t = o.get_component<eng::Text>();
  if (!t) eng::fault(fmt::format("{} has no text label", o.path()));
  return *t;
}

}  // namespace

// Time is set running first because the scene may be loaded from a pause, which left the scale at
// 0. Volumes come from the saved preferences and replace whatever the scene had set.
void Game_Play::on_start() {
  world().set_time_scale(1);
  Game = this;
  SkipActive = false;
  TaskText();
  Backgroundfloat = eng::prefs::get_float(BackGroundPrefeb);
  UiEffectfloat = eng::prefs::get_float(UiEffectprefeb);
  BackGroundAudio->set_volume(Backgroundfloat);
  UiEffectAudio->set_volume(UiEffectfloat);
}

// Buttons are told apart by exact, case-sensitive name; an unknown name does nothing and makes no
// sound. "Horn" gives just the click.
void Game_Play::OnClickFunction(std::string Name) {
  if (Name == "Pause") {
    buttonClicked();
    Pause_Penal->set_active(true);
    world().set_time_scale(0);
  } else if (Name == "Resume") {
    buttonClicked();
    Pause_Penal->set_active(false);
    request_interstitial();
    world().set_time_scale(1);
  } else if (Name == "Restart") {
    buttonClicked();
    LoadingManager::instance->LoadScene("Gameplay");
    request_interstitial();
  } else if (Name == "Horn") {
    buttonClicked();
  }
}

// Can be reached while the game is paused, so the time scale goes back to 1 for the menu.
void Game_Play::Home() {
  buttonClicked();
  LoadingManager::instance->LoadScene("Menu");
  request_interstitial();
  world().set_time_scale(1);
}

// The raised index is saved before loading, because the next scene's on_start reads it to choose
// its tasks. From 8 it becomes 9 and the tenth level loads; from 9 it becomes 10 and the menu
// opens.
void Game_Play::NextLevel() {
  buttonClicked();
  const int next = eng::prefs::get_int("Levels") + 1;
  eng::prefs::set_int("Levels", next);
  world().set_time_scale(1);
  // After the tenth level there is no gameplay level left to load.
  LoadingManager::instance->LoadScene(next >= 10 ? "Menu" : "Gameplay");
}

void Game_Play::ControlType(int a) { steering::apply_control_type(a, game_object()); }

void Game_Play::ActionOn() { ActionPerformButton->set_active(true); }

void Game_Play::ActionButtonOff() { ActionPerformButton->set_active(false); }

// What the button does is supplied from outside through action_handler. An unset handler is
// reported as a fault instead of being passed over, and the click sounds only after the handler
// has run.
void Game_Play::ActionPerform() {
  if (!action_handler) eng::fault("the action button has no mission script to run: none is in the build");
  action_handler();
  buttonClicked();
}

// Does the handover of CutScene::Wait ahead of its timer: cut-scene objects off, then instruction
// panel, gameplay camera, mother and controls on. It needs CutScene::Instance and
// Level_Manager::instance to be set.
void Game_Play::SkipOk() {
  for (auto& c : CutScene::Instance->CutSceneLevels) c->set_active(false);
  Instruction_Penal->set_active(true);
  SkipPenal->set_active(false);
  Level_Manager& lm = *Level_Manager::instance;
  enable_gameplay_camera(*lm.FirstCamera);
  lm.Mother->set_active(true);
  // Must be true before any instruction is typed, since Dialough ends its typing at once while it
  // is false.
  CutScene::CutSceneActive = true;
  lm.InstructionOk();
  CF2Control->set_active(true);
  PauseButton->set_active(true);
  // The timer is not cancelled but finds this flag: after a skip at 5 seconds, Wait still fires at
  // 20 and returns without repeating the handover.
  SkipActive = true;
}

// Only shows the notice; hiding it again is left to AutoHide, which counts from the moment its
// object is shown.
void Game_Play::ADTimerPenal() { AdTimerPenal->set_active(true); }

// The click source must sit on the same object as this script.
void Game_Play::buttonClicked() {
  if (auto* click = game_object().get_component<eng::AudioSource>()) {
    click->play();
    return;
  }
  // A missing click sound must not cost the button its effect.
  eng::log_fault(fmt::format("Game_Play on {} has no audio source for the click sound", game_object().path()));
}

// Valid indices are 0 to 9. With anything else, such as the 10 saved after the last level, the
// labels keep their present texts.
void Game_Play::TaskText() {
  const int L = eng::prefs::get_int("Levels");
  if (L < 0 || L >= static_cast<int>(kTasks.size())) return;
  const LevelTasks& t = kTasks[static_cast<size_t>(L)];
  eng::log_info(t.log);
  // Needs at least three entries in Text, each an object carrying a text label.
  for (int i = 0; i < 3; ++i) label_on(*Text[i]).set_text(t.lines[static_cast<size_t>(i)]);
}

// Backgroundfloat and UiEffectfloat can be set by the scene, but on_start overwrites both from the
// preferences.
ENG_SCRIPT(Game_Play) {
  s.field("Pause_Penal", &Game_Play::Pause_Penal);
  s.field("PauseButton", &Game_Play::PauseButton);
  s.field("ActionPerformButton", &Game_Play::ActionPerformButton);
  s.field("Instruction_Penal", &Game_Play::Instruction_Penal);
  s.field("SkipPenal", &Game_Play::SkipPenal);
  s.field("CF2Control", &Game_Play::CF2Control);
  s.field("Text", &Game_Play::Text);
  s.field("TickBox", &Game_Play::TickBox);
  s.field("Backgroundfloat", &Game_Play::Backgroundfloat);
  s.field("UiEffectfloat", &Game_Play::UiEffectfloat);
  s.field("BackGroundAudio", &Game_Play::BackGroundAudio);
  s.field("UiEffectAudio", &Game_Play::UiEffectAudio);
  s.field("AdTimerPenal", &Game_Play::AdTimerPenal);
  s.op("OnClickFunction", &Game_Play::OnClickFunction);
  s.op("Home", &Game_Play::Home);
  s.op("NextLevel", &Game_Play::NextLevel);
  s.op("ControlType", &Game_Play::ControlType);
  s.op("ActionOn", &Game_Play::ActionOn);
  s.op("ActionButtonOff", &Game_Play::ActionButtonOff);
  s.op("ActionPerform", &Game_Play::ActionPerform);
  s.op("SkipOk", &Game_Play::SkipOk);
  s.op("ADTimerPenal", &Game_Play::ADTimerPenal);
  s.op("buttonClicked", &Game_Play::buttonClicked);
  s.op("TaskText", &Game_Play::TaskText);
}
