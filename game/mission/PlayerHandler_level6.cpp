// Level index 6, the mother's day of rest at home, played on foot:
//   the medicine ("TakeMedicine")   -> TakeMedicineWait, 6 s, EndMedicineAnimatin, tick box 0
//   exercise ("ExcersicePoint")     -> ExcersicePointWait; the two hold buttons of the
//                                      frame update (PlayerHandler_update.cpp) light the
//                                      dining zone and tick box 1
//   the dining table ("Diet")       -> DietWait, 10 s, DietEnd, tick box 2
//   the bedroom ("Sleep")           -> SleepWait; the level completes 7 s later
// Child 1 of Mother is the body model: the exercise, the meal and the sleep each hide
// it while a figure of their own plays the scene.
//
// The same first zone carries the father's drive home ("BackHome", BackHomeWait).
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

eng::GameObject& body_model(P& p) { return p.Mother->child_at(1); }

void TakeMedicineWait(P& p) {
  p.FadeImageOff();
  p.mother_flag("TakeMedicine", true);
  p.MotherCameraView->set_active(true);  // where it stands
  p.PlayerCamera->set_active(false);
  P::text_note_show("Take Medicine");
  p.PlayerHandMedicineObject->set_active(true);
  p.PlayerHandGlassObject->set_active(true);
  P::TakeMedicine = false;
  p.invoke("EndMedicineAnimatin", 6);
}

void EndMedicineAnimatin(P& p) {
  p.mother_flag("TakeMedicine", false);
  p.MotherCameraView->set_active(false);
  p.PlayerCamera->set_active(true);
  P::text_note_set("Well Done! Now, take Some Excercise");
  p.release();
  p.PlayerHandMedicineObject->set_active(false);
  p.PlayerHandGlassObject->set_active(false);
  p.Level7FootSetp2->set_active(true);
  p.Level7TriggerPoint2->set_active(true);
  P::tick_box(0);
}

// The exercise figure takes over; the character stays held until the second
// exercise is done.
void ExcersicePointWait(P& p) {
  p.FadeImageOff();
  body_model(p).set_active(false);
  p.PlayerCamera->set_active(false);
  p.MotherExcersice->game_object().set_active(true);
  p.ExcersiceButton->set_active(true);
  p.PlayerControl->set_active(false);
  P::ExcersicePoint = false;
}

// Diet stays true through the meal, until DietEnd.
void DietWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.DietMother->set_active(true);
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  body_model(p).set_active(false);
  P::text_note_set("Eat Some Food!");
  p.invoke("DietEnd", 10);
}

void DietEnd(P& p) {
  p.release();
  p.DietMother->set_active(false);
  p.PlayerCamera->set_active(true);
  p.PlayerControl->set_active(true);
  p.Level7FootSetp4->set_active(true);
  p.Level7TriggerPoint4->set_active(true);
  body_model(p).set_active(true);
  P::text_note_set("Take rest! reach the bedroom");
  P::tick_box(2);
  P::Diet = false;
}

// The sleep cut scene plays to the end of the level; control does not come back.
void SleepWait(P& p) {
  p.FadeImageOff();
  body_model(p).set_active(false);
  p.release();
  p.SleepCutScene->set_active(true);
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  P::Sleep = false;
  p.invoke("Complete", 7);
}

// The father's drive home, on this level's first zone. In another level nothing
// happens: the character stays held and BackHome stays true.
void BackHomeWait(P& p) {
  if (P::level_index() != 6) return;
  p.FadeImageOff();
  P::BackHome = false;
  p.Mother->set_active(false);
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(false);
  p.RccCanvas->set_active(true);
  p.RccCamera->set_active(true);
  P::text_note_show("Hurry Up Dad Back To Home");
  p.car_controller(true);
  p.chase_camera_on_car();
  p.Level7TriggerPoint2->set_active(true);
  p.invoke("TextNoteOff", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("TakeMedicineWait", &TakeMedicineWait);
  s.op("EndMedicineAnimatin", &EndMedicineAnimatin);
  s.op("ExcersicePointWait", &ExcersicePointWait);
  s.op("DietWait", &DietWait);
  s.op("DietEnd", &DietEnd);
  s.op("SleepWait", &SleepWait);
  s.op("BackHomeWait", &BackHomeWait);
}
