// Level index 0, the morning routine, played on foot in the family home:
//   wash room ("WashRoom")   -> WashRoom, then the brushing hold control
//   children's room ("Child") -> ChildWake and the timed sequence Wait
//   kitchen ("Baking")        -> BakingFood; the baking button runs Backing; the end
//                                of the cooking (a clip event of the scene) runs
//                                BackingCompleteEvent
//   breakfast table ("FoodServe") -> FoodServeTable, and the level completes
// Each step lights the next zone, so the tasks cannot be taken out of order.
#include "engine/time/sequence.hpp"
#include "game/mission/PlayerHandler.hpp"

void PlayerHandler::WashRoom() {
  WashRoomCheck = false;
  TriggerPoint1->set_active(false);
  FadeImageOff();
  PlayerCamera->set_active(false);
  PlayerControl->set_active(false);
  WashRoomCamera->set_active(true);
  // Not held: with the walking controller off she stays at the mirror.
  move_mother(-84.42f, 0.274f, 187.31f, 0, -90, 0);
  text_note_show("Long Press The Bursh Button and Wash Your Teeth");
  BurshButton->set_active(true);
  invoke("TextNoteOff", 4);
}

void PlayerHandler::ChildWake() {
  Kids = false;
  Child->play("Getting Up");
  Girl->play("Getting Up");
  start_sequence("Wait", Wait());
}

eng::Sequence PlayerHandler::Wait() {
  co_await eng::wait_seconds(5);
  text_note_panel_on();
  ChildRoomCamera->set_active(false);
  PlayerControl->set_active(true);
  PlayerCamera->set_active(true);
  text_note_set("Hurry Up,Now Go to the Kitchen and Make Yami BreakFast");
  release();
  Level1FootSetp3->set_active(true);
  TriggerPoint3->set_active(true);
  mother_flag("WakeUpInstruction", false);
  invoke("ADPenal", 3);
  tick_box(1);
}

void PlayerHandler::BakingFood() {
  Kitchen = false;
  FadeImageOff();
  PlayerCamera->set_active(false);
  PlayerControl->set_active(false);
  KitchenCamera->set_active(true);
  BakingButton->set_active(true);
  move_mother(-84.467f, 0.274f, 191.89f, 0, -180, 0);
  // Still held from the press at the zone.
}

void PlayerHandler::Backing() {
  BackingAssest->set_active(true);
  mother_flag("WashDish", true);  // the cooking pose
  BakingButton->set_active(false);
}

void PlayerHandler::BackingCompleteEvent() {
  fade_on();
  PlayerControl->set_active(true);
  PlayerCamera->set_active(true);
  KitchenCamera->set_active(false);
  Level1FootSetp4->set_active(true);
  TriggerPoint4->set_active(true);
  PlayerHandTray->set_active(true);
  mother_flag("WashDish", false);
  mother_flag("PickDish", true);
  text_note_show("Well Done, Now Serve the Breakfast from his Child");
  release();
  BackingAssest->set_active(false);
  tick_box(2);
  invoke("FadeImageOff", 2);
}

void PlayerHandler::FoodServeTable() {
  FoodServe = false;
  FadeImageOff();
  DummyTableTray->set_active(true);
  PlayerHandTray->set_active(false);
  invoke("Complete", 2);
}

ENG_SCRIPT(PlayerHandler) {
  using P = PlayerHandler;
  s.op("WashRoom", &P::WashRoom);
  s.op("ChildWake", &P::ChildWake);
  s.op("BakingFood", &P::BakingFood);
  s.op("Backing", &P::Backing);
  s.op("BackingCompleteEvent", &P::BackingCompleteEvent);
  s.op("FoodServeTable", &P::FoodServeTable);
}
