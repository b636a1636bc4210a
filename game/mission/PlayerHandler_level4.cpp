// Level index 4, the pharmacy errand. The mother drives from the hospital to the
// pharmacy (PlayerHandler_driving.cpp), buys the medicine, drives home and phones
// her husband:
//   the car ("CarActive")           -> CarActive, driving
//   pharmacy street ("ShopingDrop") -> by car: the drop-off, tick box 0
//   the counter ("Pharmacy")        -> PharmacyWait, then DiscussWithPetShoper
//                                      (PlayerHandler_dialogue.cpp): the medicine box,
//                                      tick box 1
//   the car ("AfterPharmacyCar")    -> AfterPharmacyCarWait, driving
//   home ("PharmacyHomeReach")      -> by car, with the action button:
//                                      PharmacyHomeReachWait, on foot again
//   the phone ("PhoneCall")         -> PhoneCallWait, tick box 2, then DiscussWithHusBand,
//                                      and the level completes 3 s after its last press
//
// The same zone fields carry the lunch chain (the content's second chain, cooked in
// the flat's kitchen):
//   the stove ("Lunch")             -> LunchWait: 4 s at the stove, LunchBakingWait
//   the waiting child               -> the content's link (a ChainLink on the zone)
//                                      lights the tray's zone
//   the tray ("LunchPick")          -> LunchPickWait: the tray in her hands, tick box 1
//   the table ("LunchServe")        -> LunchServeWait; the level completes 4 s later
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

eng::GameObject& body_model(P& p) { return p.Mother->child_at(1); }

// She stays held until the pharmacist's dialogue ends.
void PharmacyWait(P& p) {
  p.FadeImageOff();
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.MotherCameraView->set_active(true);
  p.PharmacyTalkButton->set_active(true);
  P::Pharmacy = false;
  P::text_note_show("Mother:Hello!");
  p.move_mother(63.77f, 0.216f, -42.97f, 0, -180, 0);
}

void AfterPharmacyCarWait(P& p) {
  p.FadeImageOff();
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  body_model(p).set_active(false);
  P::text_note_show("Hurry Up Go to Home!");
  p.RccCanvas->set_active(true);
  p.RccCamera->set_active(true);
  p.Level5TriggerPoint5->set_active(true);
  p.car_controller(true);
  p.release_car();
  p.chase_camera_on_car();
  P::AfterPharmacyCar = false;
  p.invoke("TextNoteOff", 4);
}

// The car stays where it stopped, held, with its controller off.
void PharmacyHomeReachWait(P& p) {
  p.FadeImageOff();
  p.Level5TriggerPoint6->set_active(true);
  p.Level5FootSetp4->set_active(true);
  p.PlayerCamera->set_active(true);
  p.PlayerControl->set_active(true);
  body_model(p).set_active(true);
  P::text_note_show("Reach the Home!");
  p.RccCanvas->set_active(false);
  p.RccCamera->set_active(false);
  p.release();
  p.car_controller(false);
  p.move_mother(-88.08f, 0.216f, 208.72f, 0, -180, 0);
  P::PharmacyHomeReach = false;
  p.invoke("TextNoteOff", 4);
}

// The dispatch has already put the medicine on the table (the box hidden, "Report"
// cleared).
void PhoneCallWait(P& p) {
  p.FadeImageOff();
  p.PhoneHand->set_active(true);
  p.mother_flag("Phone", true);
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.PhoneCamaera->set_active(true);
  p.PhoneHusband->set_active(true);
  p.HusbandCamera->set_active(true);
  p.HusbandTalkButton->set_active(true);
  P::PhoneCall = false;
  P::text_note_show("Hello!");
  P::tick_box(2);
}

// --- the lunch chain ----------------------------------------------------------

void LunchWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.mother_flag("WashDish", true);  // the stove pose
  P::LunchBaking = false;
  p.KitchenLunchCamera->set_active(true);
  p.PlayerControl->set_active(false);
  p.move_mother(12.063f, 0.568f, -7.08f, 0, 90, 0);
  p.FirePot->set_active(true);
  p.invoke("LunchBakingWait", 4);
}

// The text stays until a later step replaces or hides it.
void LunchBakingWait(P& p) {
  P::text_note_show("WellDone Now Pick Up the Child He Is Waiting For You");
  p.mother_flag("WashDish", false);
  p.FirePot->set_active(false);
  p.Level5FootSetp2->set_active(true);
  p.Level5TriggerPoint2->set_active(true);
  p.PlayerControl->set_active(true);
  p.PlayerCamera->set_active(true);
  p.KitchenLunchCamera->set_active(false);
}

void LunchPickWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.PlayerHandLunchTry->set_active(true);
  p.Level5FootSetp4->set_active(true);
  p.Level5TriggerPoint6->set_active(true);
  p.mother_flag("PickDish", true);
  P::text_note_show("Serve the Food From her Child She Is Waiting on Dinning Table ");
  p.ChildDummyDrop->set_active(false);
  p.ChildTableDummy->set_active(true);
  P::tick_box(1);
  P::LunchPick = false;
  p.invoke("TextNoteOff", 4);
}

void LunchServeWait(P& p) {
  p.FadeImageOff();
  p.PlayerHandLunchTry->set_active(false);
  p.DropLunchTeray->set_active(true);
  p.release();
  P::text_note_show("Child Take Lunch And prepare your Home Work");
  p.mother_flag("PickDish", false);
  p.mother_flag("PlaceFoodServe", true);
  P::LunchServe = false;
  p.invoke("TextNoteOff", 4);
  p.invoke("Complete", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("PharmacyWait", &PharmacyWait);
  s.op("AfterPharmacyCarWait", &AfterPharmacyCarWait);
  s.op("PharmacyHomeReachWait", &PharmacyHomeReachWait);
  s.op("PhoneCallWait", &PhoneCallWait);
  s.op("LunchWait", &LunchWait);
  s.op("LunchBakingWait", &LunchBakingWait);
  s.op("LunchPickWait", &LunchPickWait);
  s.op("LunchServeWait", &LunchServeWait);
}
