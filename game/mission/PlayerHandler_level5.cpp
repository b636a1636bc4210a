// Level index 5, the school pick-up. The player is the husband (the swap is made at
// the mission start), who drives to school, brings the child home and goes to the
// TV lounge:
//   the car ("CarActive")          -> CarActive, driving (PlayerHandler_driving.cpp)
//   school ("ChildPick")           -> by car: held, then ChildPickWait, tick box 1
//   home ("ChildHomeDrop")         -> by car: held for good, then ChildHomeDropWait
//   TV lounge ("TvLounch")         -> the dispatch completes the level 3 s later
// The car zones act on entry (PlayerHandler_triggers.cpp); these are the steps that
// follow them.
//
// The same zone fields carry the pet-shop chain (Level6TriggerPoint3 tagged
// "DogPick"): PetPurchaseWait opens the shopkeeper's talk button, and what that
// button does is the content's.
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

// 2 s after the car entered the school zone (the fade goes 1 s later, by the zone's
// own delayed call).
void ChildPickWait(P& p) {
  p.ChildDummyPick->set_active(false);  // the child is in the car now
  p.release_car();
  p.Level6TriggerPoint3->set_active(true);
  P::ChildPick = false;
  P::tick_box(1);
}

// 2 s after the car entered the home zone. The car stays held with its controller
// off; the husband walks on.
void ChildHomeDropWait(P& p) {
  p.PlayerControl->set_active(true);
  p.PlayerCamera->set_active(true);
  p.Mother->set_active(true);
  p.release();
  p.move_mother(-88.08f, 0.216f, 208.72f, 0, -180, 0);
  p.RccCanvas->set_active(false);
  p.RccCamera->set_active(false);
  p.ChildDummyDrop->set_active(true);
  p.Level6TriggerPoint4->set_active(true);
  P::text_note_show("Now Reach the Tv Lounch");
  p.invoke("TextNoteOff", 4);
  p.invoke("ADPenal", 3);
}

void PetPurchaseWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(true);
  p.MotherCameraView->set_active(true);
  P::PetPurchase = false;
  p.move_mother(-241.77f, 0, 120.02f, 0, -90, 0);
  p.TalkPetShopButton->set_active(true);
  P::text_note_show("Mom: Hello! How Are You");
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("ChildPickWait", &ChildPickWait);
  s.op("ChildHomeDropWait", &ChildHomeDropWait);
  s.op("PetPurchaseWait", &PetPurchaseWait);
}
