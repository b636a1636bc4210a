// Level index 2, the hospital check-up. The mother dresses at the wardrobe, drives to
// the hospital (PlayerHandler_driving.cpp), talks to the nurse at the reception and
// then to the doctor in his office:
//   wardrobe ("MotherCloth")      -> MotherClothWait: outfit 0, the car's zone lit
//   the car ("CarActive")         -> CarActive, driving
//   hospital lot ("ShopingDrop")  -> by car: the drop-off, tick box 0
//   reception ("Nurse")           -> NursePointWait, then DiscussWithNurse
//                                    (PlayerHandler_dialogue.cpp), tick box 1
//   doctor's office ("DoctorMetting") -> DoctorMettingWait, then DiscussWithDoctor,
//                                    and the level completes 3 s after its last press
// The same zone fields carry the housework chain; its task methods are not played in
// this game's content.
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

void MotherClothWait(P& p) {
  p.FadeImageOff();
  p.outfit(0);
  p.Level3TriggerPoint2->set_active(true);
  p.Level3FootSetp2->set_active(true);
  P::MotherCloth = false;
  p.release();
  P::text_note_show("Looking Good,Reach the Car");
  p.invoke("TextNoteOff", 4);
}

void NursePointWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.PlayerControl->set_active(false);
  p.PlayerCamera->set_active(false);
  p.MotherCameraView->set_active(true);
  P::NursePoint = false;
  p.move_mother(111.32f, 0.216f, -175.13f, 0, -180, 0);
  p.NurseTalkButton->set_active(true);
  P::text_note_show("Hello!");
}

// The walking controls stay on and the mother stays held: the seated figure takes her
// place while the dialogue camera shows.
void DoctorMettingWait(P& p) {
  p.FadeImageOff();
  P::DoctorMetting = false;
  p.MotherBodyTransform->set_active(false);
  p.PlayerCamera->set_active(false);
  p.MotherCameraView->set_active(true);
  p.MotherCameraView->transform().set_position(p.CameraViewHospital[0]->transform().position());
  p.TalkButtonDoctor->set_active(true);
  p.HospitalDummyMom->set_active(true);
  P::text_note_show("Hello Doctor!");
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("MotherClothWait", &MotherClothWait);
  s.op("NursePointWait", &NursePointWait);
  s.op("DoctorMettingWait", &DoctorMettingWait);
}
