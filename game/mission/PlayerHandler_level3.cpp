// Level index 3, the scan and the report, played on foot in the hospital:
//   scan room ("UltraSound")      -> UltraSoundWait: the mother on the bed, the scan button
//   the scan button               -> UltraMachineFunction: the machine's clip plays
//   the end of that clip (a clip event of the scene) -> UltraMachineFunctionOut
//   6 s later                     -> ActiveAfterUlterMachineMother: the doctor's zone lit,
//                                    the report in her hand
//   doctor's office ("DoctorMetting") -> DoctorCheckReportWait, then
//                                    AfterUltraSoundDiscussDoctor (PlayerHandler_dialogue.cpp),
//                                    and the level completes 3 s after its last press
#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/base/log.hpp"
#include "game/mission/PlayerHandler.hpp"

namespace {

using P = PlayerHandler;

// The mother's visible body model.
eng::GameObject& body_model(P& p) { return p.Mother->child_at(1); }

void UltraSoundWait(P& p) {
  p.FadeImageOff();
  body_model(p).set_active(false);
  p.PlayerCamera->set_active(false);
  p.PlayerControl->set_active(false);
  p.DummyUltraCamera->set_active(true);
  p.DummyLayingMother->set_active(true);
  p.UltraSoundButton->set_active(true);
  P::UltraSound = false;
}

void UltraMachineFunction(P& p) {
  p.DummyUltraMachineCamera->set_active(true);
  p.DummyUltraCamera->set_active(false);
  p.UltraSoundButton->set_active(false);
  p.DummyLayingMother->set_active(false);
  p.UltraBedMother->set_active(true);
  eng::GameObject& machine = *p.CutSceneUltraMachine;
  auto* an = machine.get_component<eng::Animator>();
  if (!an) eng::fault(fmt::format("{} has no animation controller", machine.path()));
  an->set_enabled(true);
}

void UltraMachineFunctionOut(P& p) {
  p.DummyUltraMachineCamera->set_active(false);
  p.DummyUltraCamera->set_active(true);
  p.UltraBedMother->set_active(false);
  p.DummyOuterMoherMachine->set_active(true);
  p.invoke("ActiveAfterUlterMachineMother", 6);
}

void ActiveAfterUlterMachineMother(P& p) {
  body_model(p).set_active(true);
  p.DummyOuterMoherMachine->set_active(false);
  p.DummyUltraCamera->set_active(false);
  p.PlayerCamera->set_active(true);
  p.PlayerControl->set_active(true);
  p.Level4TriggerPoint2->set_active(true);
  p.Level4FootSetp2->set_active(true);
  p.release();
  p.TestReportHand->set_active(true);
  p.mother_flag("Report", true);
  p.invoke("ADPenal", 3);
}

// The on-foot camera and controls stay as they are.
void DoctorCheckReportWait(P& p) {
  p.FadeImageOff();
  P::DoctorMetting = false;
  p.MotherBodyTransform->set_active(false);
  p.MotherCameraView->set_active(true);
  p.AfterUltraHospitalDummyMom->set_active(true);
  p.MotherCameraView->transform().set_position(p.CameraViewHospital[0]->transform().position());
  P::text_note_show("Hello Doctor!");
  p.DoctorTalkButton->set_active(true);
  p.mother_flag("Report", false);
  p.TestReportHand->set_active(false);
}

}  // namespace

ENG_SCRIPT(PlayerHandler) {
  s.op("UltraSoundWait", &UltraSoundWait);
  s.op("UltraMachineFunction", &UltraMachineFunction);
  s.op("UltraMachineFunctionOut", &UltraMachineFunctionOut);
  s.op("ActiveAfterUlterMachineMother", &ActiveAfterUlterMachineMother);
  s.op("DoctorCheckReportWait", &DoctorCheckReportWait);
}
