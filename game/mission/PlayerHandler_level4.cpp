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

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("PharmacyWait", &PharmacyWait);
  s.op("AfterPharmacyCarWait", &AfterPharmacyCarWait);
  s.op("PharmacyHomeReachWait", &PharmacyHomeReachWait);
  s.op("PhoneCallWait", &PhoneCallWait);
}
