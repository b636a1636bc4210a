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

namespace {

using P = PlayerHandler;

void WashRoom(P& p) {
  P::WashRoomCheck = false;
  p.TriggerPoint1->set_active(false);
  p.FadeImageOff();
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.WashRoomCamera->set_active(true);
  // Not held: with the walking controller off she stays at the mirror.
  p.move_mother(-84.42f, 0.274f, 187.31f, 0, -90, 0);
  P::text_note_show("Long Press The Bursh Button and Wash Your Teeth");
  p.BurshButton->set_active(true);
  p.invoke("TextNoteOff", 4);
}

// The timed sequence of the children's room (started by ChildWake).
eng::Sequence Wait(P& p) {
  co_await eng::wait_seconds(5);
  P::text_note_panel_on();
  p.ChildRoomCamera->set_active(false);
  p.PlayerControl->set_active(true);
  p.PlayerCamera->set_active(true);
  P::text_note_set("Hurry Up,Now Go to the Kitchen and Make Yami BreakFast");
  p.release();
  p.Level1FootSetp3->set_active(true);
  p.TriggerPoint3->set_active(true);
  p.mother_flag("WakeUpInstruction", false);
  p.invoke("ADPenal", 3);
  P::tick_box(1);
}

void ChildWake(P& p) {
  P::Kids = false;
  p.Child->play("Getting Up");
  p.Girl->play("Getting Up");
  p.start_sequence("Wait", Wait(p));
}

void BakingFood(P& p) {
  P::Kitchen = false;
  p.FadeImageOff();
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.KitchenCamera->set_active(true);
  p.BakingButton->set_active(true);
  p.move_mother(-84.467f, 0.274f, 191.89f, 0, -180, 0);
  // Still held from the press at the zone.
}

void Backing(P& p) {
  p.BackingAssest->set_active(true);
  p.mother_flag("WashDish", true);  // the cooking pose
  p.BakingButton->set_active(false);
}

void BackingCompleteEvent(P& p) {
  p.fade_on();
  p.PlayerControl->set_active(true);
  p.PlayerCamera->set_active(true);
  p.KitchenCamera->set_active(false);
  p.Level1FootSetp4->set_active(true);
  p.TriggerPoint4->set_active(true);
  p.PlayerHandTray->set_active(true);
  p.mother_flag("WashDish", false);
  p.mother_flag("PickDish", true);
  P::text_note_show("Well Done, Now Serve the Breakfast from his Child");
  p.release();
  p.BackingAssest->set_active(false);
  P::tick_box(2);
  p.invoke("FadeImageOff", 2);
}

void FoodServeTable(P& p) {
  P::FoodServe = false;
  p.FadeImageOff();
  p.DummyTableTray->set_active(true);
  p.PlayerHandTray->set_active(false);
  p.invoke("Complete", 2);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("WashRoom", &WashRoom);
  s.op("ChildWake", &ChildWake);
  s.op("BakingFood", &BakingFood);
  s.op("Backing", &Backing);
  s.op("BackingCompleteEvent", &BackingCompleteEvent);
  s.op("FoodServeTable", &FoodServeTable);
}
