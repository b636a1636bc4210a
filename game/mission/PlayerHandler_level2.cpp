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
// The same zone fields carry the housework chain (the content's second chain, played
// in the flat):
//   wardrobe ("MotherCloth")      -> MotherClothWait, as above: the vacuum's zone lit
//   the vacuum ("VacumePick")     -> VacumePickWait: the vacuum in her hands; the vacuum
//                                    script counts the litter and calls GarbageCollect,
//                                    tick box 0
//   the sink ("WashDish")         -> WashDishWait, 12 s at the sink, DishObjectOn
//   the trash ("TrashPick")       -> TrashPickWait: the trash in her hands
//   outside ("TrashDrop")         -> TrashDropWait; the level completes 4 s later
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

// --- the housework chain -----------------------------------------------------

void VacumePickWait(P& p) {
  p.FadeImageOff();
  p.release();
  P::VacumePick = false;
  P::text_note_show("Now,Hurry Up Clean the Room");
  p.mother_flag("Vacume", true);
  p.DummyVacumeclener->set_active(false);
  p.PlayerHandVacume->set_active(true);
  p.invoke("TextNoteOff", 4);
}

// The character stays held from the dispatch: she washes at the sink under the
// close-up camera, with no walking, until DishObjectOn.
void WashDishWait(P& p) {
  p.FadeImageOff();
  p.move_mother(12.063f, 0.568f, -6, 0, 90, 0);
  P::WashDish = false;
  p.PlayerHandDish->set_active(true);
  p.KitchenCameraFocus->set_active(true);
  p.PlayerCamera->set_active(false);
  p.mother_flag("WashDish", true);
  p.PlayerControl->set_active(false);
  p.invoke("DishObjectOn", 12);
}

void DishObjectOn(P& p) {
  p.DummyWashDish->set_active(true);
  p.SinkWashDish->set_active(false);
  p.release();
  p.PlayerCamera->set_active(true);
  p.KitchenCameraFocus->set_active(false);
  p.PlayerControl->set_active(true);
  p.Level3FootSetp4->set_active(true);
  p.Level3TriggerPoint4->set_active(true);
  p.mother_flag("WashDish", false);
  p.PlayerHandDish->set_active(false);
  P::text_note_show("Well,Now go to the Trash Box");
  p.fade_on();
  p.invoke("TextNoteOff", 4);
  p.invoke("FadeImageOff", 2);
}

void TrashPickWait(P& p) {
  p.FadeImageOff();
  p.release();
  p.mother_flag("PickDish", true);
  p.PickDummyTrash->set_active(false);
  p.PlayerHandTrash->set_active(true);
  P::TrashPick = false;
  p.Level3TriggerPoint5->set_active(true);  // no marker: the door is in sight
  P::text_note_show("Now Drop The Trash Out Of the House");
  p.invoke("TextNoteOff", 4);
}

// She stays held (from the dispatch) until the completion panel.
void TrashDropWait(P& p) {
  p.FadeImageOff();
  p.PlayerHandTrash->set_active(false);
  p.DropDummyTrash->set_active(true);
  P::TrashDrop = false;
  P::text_note_panel_on();
  p.mother_flag("PickDish", false);
  P::text_note_set("Well done");
  p.invoke("TextNoteOff", 4);
  p.invoke("Complete", 4);
}

}  // namespace

// The vacuum script calls this once, when enough litter is collected.
void PlayerHandler::GarbageCollect() {
  FadeImageOff();
  mother_flag("Vacume", false);
  DummyVacumeclener->set_active(true);
  PlayerHandVacume->set_active(false);
  text_note_show("Well Done Now Go to the Kitchen and wash Some Dishis");
  Level3TriggerPoint3->set_active(true);
  Level3FootSetp3->set_active(true);
  tick_box(0);
  invoke("TextNoteOff", 4);
}

ENG_SCRIPT(PlayerHandler) {
  s.op("MotherClothWait", &MotherClothWait);
  s.op("NursePointWait", &NursePointWait);
  s.op("DoctorMettingWait", &DoctorMettingWait);
  s.op("VacumePickWait", &VacumePickWait);
  s.op("GarbageCollect", &PlayerHandler::GarbageCollect);
  s.op("WashDishWait", &WashDishWait);
  s.op("DishObjectOn", &DishObjectOn);
  s.op("TrashPickWait", &TrashPickWait);
  s.op("TrashDropWait", &TrashDropWait);
}
