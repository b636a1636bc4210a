// The frame update and the hold-to-fill controls: brushing (level index 0) and the
// exercises (level index 6), plus the litter count of the vacuum task.
//
// The bars grow by a fixed amount per frame, not per second: at 60 frames a second
// the brushing takes 151 frames of holding and an exercise 1001 frames plus one.
// ProgressValue and JumpValue keep the unclamped sums; the slider and the fill image
// clamp what they show.
#include <fmt/format.h>

#include "game/mission/PlayerHandler.hpp"

namespace {
constexpr float kBrushStep = 0.006f;
constexpr double kBrushDone = 0.9;  // compared in double: 0.9f itself is below it
constexpr float kExerciseStep = 0.001f;
constexpr double kExerciseDone = 1.0;
}  // namespace

// ---------------------------------------------------------------------------
// Hold controls

void PlayerHandler::PressDown() {
  BurshPres = true;
  ProgressBar->game_object().set_active(true);
  mother_flag("Bursh", true);
}

void PlayerHandler::PressUp() {
  BurshPres = false;
  ProgressBar->game_object().set_active(false);
  mother_flag("Bursh", false);
}

void PlayerHandler::PressDownFirstExcersice() {
  FirstExcersice = true;
  MotherExcersice->set_bool("First", true);
}

void PlayerHandler::PressUpFirstExcersice() {
  FirstExcersice = false;
  FillBar1->game_object().set_active(false);  // only this release hides the bar at once
  MotherExcersice->set_bool("First", false);
}

void PlayerHandler::PressDownSecondExcersice() {
  SecondExcersice = true;
  MotherExcersice->set_bool("Second", true);
}

void PlayerHandler::PressUpSecondExcersice() {
  SecondExcersice = false;
  MotherExcersice->set_bool("Second", false);
}

void PlayerHandler::PressDownThirdExcersice() {
  ThirdExcersice = true;
  MotherExcersice->set_bool("Third", true);
}

void PlayerHandler::PressUpThirdExcersice() {
  ThirdExcersice = false;
  MotherExcersice->set_bool("Third", false);
}

// ---------------------------------------------------------------------------
// Frame update

void PlayerHandler::on_update() {
  if (BurshPres) {
    const float sum = ProgressBar->value() + kBrushStep;
    ProgressBar->set_value(sum);
    ProgressValue = sum;
    PlayerBursh->set_active(true);
  }
  if (static_cast<double>(ProgressValue) >= kBrushDone && ProgressStatus) brushing_complete();
  if (static_cast<double>(JumpValue) >= kExerciseDone && First1 && FirstExcersice) first_exercise_complete();
  // JumpValue is read again: the first completion has just reset it.
  if (static_cast<double>(JumpValue) >= kExerciseDone && Scecond1 && SecondExcersice) second_exercise_complete();

  if (FirstExcersice || SecondExcersice || ThirdExcersice) {
    const float sum = FillBar1->fill_amount() + kExerciseStep;
    FillBar1->set_fill_amount(sum);
    JumpValue = sum;
    FillBar1->game_object().set_active(true);
  } else {
    // A released button loses its progress here, in the frame after the release.
    FillBar1->set_fill_amount(0);
    JumpValue = 0;
    FillBar1->game_object().set_active(false);
  }

  TotalTrashCount->set_text(fmt::format("{}", GarbageValue));
}

void PlayerHandler::brushing_complete() {
  ProgressBar->game_object().set_active(false);
  ProgressBar->set_value(0);
  ProgressValue = 0;
  ProgressStatus = false;
  BurshPres = false;
  BurshButton->set_active(false);
  mother_flag("Bursh", false);
  text_note_show("Well Done Now  Wake Up Your child For School");
  invoke("TextNoteOff", 4);
  PlayerCamera->set_active(true);
  PlayerControl->set_active(true);
  WashRoomCamera->set_active(false);
  Level1FootSetp1->set_active(false);
  Level1FootSetp2->set_active(true);
  TriggerPoint2->set_active(true);
  PlayerBursh->set_active(false);
  tick_box(0);
}

void PlayerHandler::first_exercise_complete() {
  FillBar1->game_object().set_active(false);
  ExcersiceButton->set_active(false);
  ExcersiceButton2->set_active(true);
  text_note_show("Great Now take Another Excersice");
  MotherExcersice->set_bool("First", false);
  First1 = false;
  FirstExcersice = false;
  JumpValue = 0;
  MotherExcersice->transform().set_position({-89.73f, 0.323f, 191.49f});
  MotherExcersice->transform().set_euler_angles({0, -90, 0});
  Dumple->set_active(true);
}

void PlayerHandler::second_exercise_complete() {
  FillBar1->game_object().set_active(false);
  ExcersiceButton2->set_active(false);
  text_note_show("Well Done! Now,Reach the Dinning Table");
  MotherExcersice->set_bool("Second", false);
  SecondExcersice = false;
  Scecond1 = false;
  JumpValue = 0;
  Dumple->set_active(false);
  PlayerCamera->set_active(true);
  MotherExcersice->game_object().set_active(false);
  Mother->child_at(1).set_active(true);  // the body container the exercise task hid
  release();
  PlayerControl->set_active(true);
  Level7FootSetp3->set_active(true);
  Level7TriggerPoint3->set_active(true);
  tick_box(1);
  invoke("ADPenal", 3);
}

ENG_SCRIPT(PlayerHandler) {
  using P = PlayerHandler;
  s.op("PressDown", &P::PressDown);
  s.op("PressUp", &P::PressUp);
  s.op("PressDownFirstExcersice", &P::PressDownFirstExcersice);
  s.op("PressUpFirstExcersice", &P::PressUpFirstExcersice);
  s.op("PressDownSecondExcersice", &P::PressDownSecondExcersice);
  s.op("PressUpSecondExcersice", &P::PressUpSecondExcersice);
  s.op("PressDownThirdExcersice", &P::PressDownThirdExcersice);
  s.op("PressUpThirdExcersice", &P::PressUpThirdExcersice);
}
