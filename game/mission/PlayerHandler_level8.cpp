// Level index 8, the delivery. The player is the husband carrying the mother (the
// swap and the carried figure are set at the mission start):
//   the car ("CarActive")         -> CarActive, driving (PlayerHandler_driving.cpp)
//   the hospital ("ShopingDrop")  -> by car: the drop-off, tick box 0
//   the patient room ("Patient")  -> PatientWait, 5 s, PatientWaitEnd: the nurse sets
//                                    off for the operation room, tick box 1
//   the operation room            -> the room's own script (OperationNurse) shows the
//                                    birth and completes the level
// From the patient room on, the player has no control again.
//
// The same first zone carries the second chain ("ChildBad"), which starts at the
// hospital's door instead of at home: ChildBadWait lights the patient room's zone, and
// the rest is the first chain's.
#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/base/fault.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

void PatientWait(P& p) {
  p.FadeImageOff();
  p.Mother->child_at(5).set_active(false);  // the mother he carried; she is on the bed now
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.PatientCamera->set_active(true);
  P::Patient = false;
  p.LayingPatientMother->set_active(true);
  P::text_note_show("Doctor! Hurry Up Staff, patient Condition he very critical");
  p.invoke("PatientWaitEnd", 5);
}

void PatientWaitEnd(P& p) {
  p.IdlePatientMother->set_active(true);
  p.LayingPatientMother->set_active(false);
  eng::GameObject& nurse = *p.NurseStaff;
  auto* anim = nurse.get_component<eng::Animator>();
  auto* mover = nurse.get_component<eng::PathMover>();
  if (!anim || !mover) eng::fault(fmt::format("{} needs an animation controller and a path mover", nurse.path()));
  anim->play("Walk");
  mover->set_enabled(true);
  P::tick_box(1);
  p.invoke("TextNoteOff", 4);
}

// Row 29 held him at the hospital's door with the mother in his arms: released, he
// carries her on to the patient room.
void ChildBadWait(P& p) {
  p.FadeImageOff();
  P::ChildBad = false;
  p.release();
  P::text_note_show("Hurry Up! Take Her to the Patient Room");
  p.Level9TriggerPoint3->set_active(true);
  p.Level9FootSetp2->set_active(true);
  P::tick_box(0);
  p.invoke("TextNoteOff", 4);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("PatientWait", &PatientWait);
  s.op("PatientWaitEnd", &PatientWaitEnd);
  s.op("ChildBadWait", &ChildBadWait);
}
