// Level index 7, the scan appointment:
//   the phone ("NursePhoneCall")  -> PhoneCallNurseWait, then the nurse's talk button
//                                    (DiscussWithNurseAppointment), tick box 0; its close
//                                    lights the car zone
//   the car ("CarActive")         -> CarActive, driving (PlayerHandler_driving.cpp)
//   the hospital ("ShopingDrop")  -> by car: the drop-off, tick box 1
//   the scanner ("UltraMachine")  -> UltraMachineWait, 4 s, UltraMachineWaitEnd; the
//                                    picture button runs UltraPicChangeFunction
//   the picture has played        -> UltraPicComplete (a clip event of the scene); the
//                                    level completes 4 s later
// From the scanner on, the player has no control again.
//
// The same zone fields carry the bedtime chain (the content's second chain):
//   the wardrobe ("MotherCloth1") -> MotherClothChangeWait: her night clothes, her bed's
//                                    zone lit
//   her bed ("MomSleep")          -> MomSleepWait: the mother goes to sleep and the
//                                    player takes over the daughter, tick box 0
//   the girl's room ("GirlCloth") -> GirlClothChange (PlayerHandler_level1.cpp): her
//                                    night clothes, her bed's zone lit
//   her bed ("GirlSleep")         -> GirlSleepWait, tick box 1; the level completes 4 s
//                                    later
#include <algorithm>
#include <iterator>

#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

void PhoneCallNurseWait(P& p) {
  p.FadeImageOff();
  p.PhoneHand->set_active(true);
  p.mother_flag("Phone", true);
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.PhoneCamaera->set_active(true);
  p.NurseTalkPhone->set_active(true);
  p.NursePhoneCamera->set_active(true);
  P::NursePhoneCall = false;
  p.NurseAppoinmentTalkButton->set_active(true);
  P::text_note_show("Hello!");
}

// The appointment call, one line per press of the talk button; the press after the
// last line closes it. Text only: the phone cameras stay as they are.
const char* const kAppointmentLines[] = {
    "Nurse: what may i help you!",
    "Mother: i have an appoinment of 2 pm kindly process it for ultra Report",
    " Nurse: okay i have Conform Your appoinment ",
    " Mother: Okay I am waiting ",
    "Nurse: i have checked on system what slot is free for you ",
    "Mother: Okay! Nurse Come to the Hopital at this time",
};

void close_appointment(P& p) {
  P::text_note_set("Go to the Car and Reach the Hospital");
  p.PhoneCamaera->set_active(false);
  p.PlayerCamera->set_active(true);
  p.PlayerControl->set_active(true);
  p.NursePhoneCamera->set_active(false);
  p.NurseTalkPhone->set_active(false);
  p.release();
  p.Level8FootSetp2->set_active(true);
  p.Level8TriggerPoint2->set_active(true);
  p.PhoneHand->set_active(false);
  p.mother_flag("Phone", false);
  p.NurseAppoinmentTalkButton->set_active(false);
  p.invoke("ADPenal", 3);
  P::tick_box(0);
}

void DiscussWithNurseAppointment(P& p) {
  constexpr int kLines = static_cast<int>(std::size(kAppointmentLines));
  const int old = p.NurseCount++;
  const int c = p.NurseCount;
  if (old == 0) P::text_note_set(kAppointmentLines[0]);
  // Lines 2 to c: the last one set is line c, so each press shows one new line.
  for (int line = 2; line <= std::min(c, kLines); ++line) P::text_note_set(kAppointmentLines[line - 1]);
  if (c >= kLines + 1) close_appointment(p);
  Game_Play::Game->buttonClicked();
}

void UltraMachineWait(P& p) {
  p.FadeImageOff();
  p.Mother->child_at(1).set_active(false);  // the body model; she lies on the bed now
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.UltraMachineCamera->set_active(true);
  P::UltraMachine = false;
  p.LayingMotherUltraMachince->set_active(true);
  p.invoke("UltraMachineWaitEnd", 4);
}

void UltraMachineWaitEnd(P& p) {
  p.IdleLayingMotherUltraMachince->set_active(true);
  p.LayingMotherUltraMachince->set_active(false);
  P::text_note_show("Doctor! Start the Ultra Sound Machine");
  p.UltraPicChangeButton->set_active(true);
}

// The picture button.
void UltraPicChangeFunction(P& p) {
  p.UltraMachineCamera->transform().set_position({119.56f, 1.92f, -161.01f});
  p.UltraMachineCamera->transform().set_euler_angles({21.519f, 27.97f, 0.91f});
  p.UltraMachineAnim->set_active(true);
  p.UltraPicChangeButton->set_active(false);
  P::text_note_show("Doctor! I think Your Baby Looking Good and Healthy");
}

// Run by the scene once the scan picture has played.
void UltraPicComplete(P& p) {
  p.UltraMachineCamera->transform().set_position({121.24f, 1.67f, -159.36f});
  p.UltraMachineCamera->transform().set_euler_angles({21.519f, 77.636f, 0.91f});
  p.invoke("Complete", 4);
}

// Bedtime: children 0 and 9 of the body container are the outfits before and after.
void MotherClothChangeWait(P& p) {
  p.FadeImageOff();
  P::MotherClothChange = false;
  p.release();
  eng::GameObject& body = p.Mother->child_at(1);
  body.child_at(0).set_active(false);
  body.child_at(9).set_active(true);
  P::text_note_show("Now Go to the Bed and Sleeping with Good Dreams");
  p.Level8TriggerPoint2->set_active(true);
  p.Level8FootSetp2->set_active(true);
  p.invoke("TextNoteOff", 4);
}

// The dispatch (row 27) showed the fade and held the mother at her bed. She goes to
// sleep; the daughter (her body and rig) walks on from the hall to her own room, where
// the zone of her clothes change lights with the marker that row 8 switches off.
void MomSleepWait(P& p) {
  p.FadeImageOff();
  P::MomSleep = false;
  p.release();
  p.set_avatar(p.PlayerGirl);
  p.GirlBodyTransform->set_active(true);
  p.MotherBodyTransform->set_active(false);
  p.move_mother(-85.16f, 0.274f, 197.9f, 0, -180, 0);
  P::text_note_show("Mom is Sleeping, Now Change your Night Cloth");
  p.Level8TriggerPoint3->set_active(true);
  p.Level8FootSetp1->set_active(true);
  P::tick_box(0);
  p.invoke("TextNoteOff", 4);
}

// Row 28 held the daughter at her bed. She is released but has no walking controls
// again: the level ends 4 s later, as the housework's last step ends it.
void GirlSleepWait(P& p) {
  p.FadeImageOff();
  P::GirlSleep = false;
  p.release();
  p.PlayerControl->set_active(false);
  P::text_note_show("Good Night, Sweet Dreams");
  P::tick_box(1);
  p.invoke("TextNoteOff", 4);
  p.invoke("Complete", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("PhoneCallNurseWait", &PhoneCallNurseWait);
  s.op("DiscussWithNurseAppointment", &DiscussWithNurseAppointment);
  s.op("UltraMachineWait", &UltraMachineWait);
  s.op("UltraMachineWaitEnd", &UltraMachineWaitEnd);
  s.op("UltraPicChangeFunction", &UltraPicChangeFunction);
  s.op("UltraPicComplete", &UltraPicComplete);
  s.op("MotherClothChangeWait", &MotherClothChangeWait);
  s.op("MomSleepWait", &MomSleepWait);
  s.op("GirlSleepWait", &GirlSleepWait);
}
