// Level index 7 (the appointment call, the scanner, the scan picture) and level index
// 8 (the patient room, the nurse's walk, the operation room's birth), read against
// their steps: one dialogue line per talk press, the closing press, the delays, and
// the end of both levels without control given back.
#include <glm/geometric.hpp>

#include "engine/vehicle/vehicle.hpp"
#include "game/mission/OperationNurse.hpp"
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using P = PlayerHandler;
using Lines = std::vector<std::string>;

namespace {

// Takes fields by name and switches them off before the steps run, so that a later check for
// active proves that a step switched them on.
void hide(MissionWorld& m, std::initializer_list<const char*> fields) {
  for (const char* f : fields) m.obj(f).set_active(false);
}

// Compares whole lines, not parts of them. The result serves both as a yes or no, where one match
// or more will do, and as an exact number, as with the seven clicks.
size_t count(const Lines& ls, const std::string& l) { return std::count(ls.begin(), ls.end(), l); }

}  // namespace

TEST(MissionAppointment, EachTalkPressShowsOneLineAndTheSeventhCloses) {
  MissionWorld m(7);
  hide(m, {"Level8TriggerPoint2", "Level8FootSetp2", "PhoneHand", "PhoneCamaera", "NurseTalkPhone", "NursePhoneCamera",
           "NurseAppoinmentTalkButton"});
  // The source gives each talk press a sound to play. Its "sound play" lines are what the test
  // counts at the end.
  m.hud->game_object().add_component<eng::AudioSource>().set_clip("Click");
  m.frame();
  m.enter(m.zone_of("Level8TriggerPoint1", "NursePhoneCall"));
  m.ph->TakeAction();
  m.seconds(2.05);
  EXPECT_FALSE(P::NursePhoneCall);
  for (const char* f : {"PhoneHand", "PhoneCamaera", "NurseTalkPhone", "NursePhoneCamera", "NurseAppoinmentTalkButton"})
    EXPECT_TRUE(m.obj(f).active_self()) << f;
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_TRUE(m.kinematic(*m.mother));
  EXPECT_TRUE(count(m.lines(), "anim /Player/Mother Phone=true"));
  EXPECT_EQ(m.texts().back(), "Hello!");

  // The greeting "Hello!" belongs to the step that opens the call, so this list starts with what
  // the first press shows. The comparison is exact, and the leading spaces in two of the lines are
  // part of the expected text.
  const Lines lines = {
      "Nurse: what may i help you!",
      "Mother: i have an appoinment of 2 pm kindly process it for ultra Report",
      " Nurse: okay i have Conform Your appoinment ",
      " Mother: Okay I am waiting ",
      "Nurse: i have checked on system what slot is free for you ",
      "Mother: Okay! Nurse Come to the Hopital at this time",
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    // Runs the operation by its name and lets no time pass between presses, so each line has to be
    // on the panel as soon as the call returns.
    m.ph->run_now("DiscussWithNurseAppointment");
    EXPECT_EQ(m.text_note->text(), lines[i]) << "press " << i + 1;
    EXPECT_TRUE(m.obj("NurseAppoinmentTalkButton").active_self());
    EXPECT_FALSE(m.obj("Level8TriggerPoint2").active_self());
  }
  // Marks the log before the closing press, so that the search for "Phone=false" sees only what
  // that press wrote.
  const size_t close = m.mark();
  m.ph->run_now("DiscussWithNurseAppointment");
  EXPECT_EQ(m.text_note->text(), "Go to the Car and Reach the Hospital");
  EXPECT_FALSE(m.obj("NurseAppoinmentTalkButton").active_self());
  EXPECT_FALSE(m.obj("PhoneHand").active_self());
  EXPECT_FALSE(m.obj("PhoneCamaera").active_self());
  EXPECT_TRUE(m.obj("PlayerControl").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("Level8TriggerPoint2").active_self());
  EXPECT_TRUE(m.obj("Level8FootSetp2").active_self());
  EXPECT_TRUE(m.ticks[0]->active_self());
  EXPECT_TRUE(count(m.lines(close), "anim /Player/Mother Phone=false"));
  EXPECT_EQ(count(m.lines(), "sound play /Managers"), 7u) << "one click per press, the closing one included";
  m.seconds(3.05);
  EXPECT_TRUE(m.ad_timer->active_self());
}

TEST(MissionAppointment, TheScanWaitsForThePictureThenCompletesFourSecondsLater) {
  MissionWorld m(7);
  hide(m, {"UltraMachineCamera", "LayingMotherUltraMachince", "IdleLayingMotherUltraMachince", "UltraPicChangeButton",
           "UltraMachineAnim"});
  m.frame();
  m.enter(m.zone_of("Level8TriggerPoint4", "UltraMachine"));
  m.ph->TakeAction();
  m.seconds(2.05);
  EXPECT_FALSE(P::UltraMachine);
  EXPECT_FALSE(m.mother->child_at(1).active_self());
  EXPECT_TRUE(m.obj("UltraMachineCamera").active_self());
  EXPECT_TRUE(m.obj("LayingMotherUltraMachince").active_self());
  // 2.05 + 3.9 = 5.95 s after the press the picture button is still hidden, and at 6.05 s it is
  // shown: 4 s after the step that laid the mother on the machine.
  m.seconds(3.9);
  EXPECT_FALSE(m.obj("UltraPicChangeButton").active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.obj("UltraPicChangeButton").active_self());
  EXPECT_TRUE(m.obj("IdleLayingMotherUltraMachince").active_self());
  EXPECT_FALSE(m.obj("LayingMotherUltraMachince").active_self());
  EXPECT_EQ(m.texts().back(), "Doctor! Start the Ultra Sound Machine");

  m.ph->run_now("UltraPicChangeFunction");
  // One camera serves both views. It is moved to the first position for the picture and to the
  // second when the picture is complete, so the test keeps a reference and compares positions, not
  // active states.
  eng::GameObject& cam = m.obj("UltraMachineCamera");
  EXPECT_LT(glm::length(cam.transform().position() - glm::vec3(119.56f, 1.92f, -161.01f)), 1e-3f);
  EXPECT_TRUE(m.obj("UltraMachineAnim").active_self());
  EXPECT_FALSE(m.obj("UltraPicChangeButton").active_self());
  EXPECT_EQ(m.texts().back(), "Doctor! I think Your Baby Looking Good and Healthy");
  m.seconds(30);
  EXPECT_FALSE(m.complete_panel->active_self()) << "nothing goes on until the scene says the picture has played";

  // The test plays the part of the scene here and reports the end of the picture by running the
  // operation by name. The 4 s to the complete panel count from this call, however long the
  // picture has been showing.
  m.ph->run_now("UltraPicComplete");
  EXPECT_LT(glm::length(cam.transform().position() - glm::vec3(121.24f, 1.67f, -159.36f)), 1e-3f);
  m.seconds(3.95);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
}

TEST(MissionDelivery, ThePatientRoomSendsTheNurseAndTheOperationRoomShowsTheBirth) {
  MissionWorld m(8);
  hide(m, {"PatientCamera", "LayingPatientMother", "IdlePatientMother"});
  eng::GameObject& nurse = m.obj("NurseStaff");
  nurse.set_tag("Operation");
  auto& anim = nurse.add_component<eng::Animator>();
  anim.declare_state("Idle");
  anim.declare_state("Walk");
  auto& mover = nurse.add_component<eng::PathMover>();
  mover.points = {{0, 0, 0}, {50, 0, 0}};
  // The mover starts disabled, so finding it enabled later shows that the patient room's step sent
  // the nurse off.
  mover.set_enabled_quiet(false);
  // The operation room, armed, with its own cameras and cot.
  eng::GameObject& room = m.w.create_object("OperationRoom");
  auto c = std::make_unique<eng::Collider>();
  c->trigger = true;
  // The reference is taken before the collider is moved into the room, because the unique pointer
  // is empty after the move. The room owns the collider from then on, and the reference is used to
  // deliver the entries by hand.
  eng::Collider& room_zone = *c;
  // The nurse's path runs from x = 0 to x = 50 and the room lies at x = -500, so her walk does not
  // bring her here. The entry is delivered directly further down.
  room.transform().set_world_pose_quiet({-500, 0, 0}, {1, 0, 0, 0});
  room.attach(std::move(c));
  OperationNurse& on = add_script<OperationNurse>(room);
  eng::GameObject& child_cam = m.w.create_object("ChildCamera");
  eng::GameObject& cot = m.w.create_object("BabyCoat");
  child_cam.set_active(false);
  cot.set_active(false);
  on.NurseStaff = &nurse;
  // The trigger object is the room itself, so the nurse's entry switches off the very object that
  // carries the script. The birth is still expected 4 s later, so that wait must outlast the
  // switch.
  on.NurseTriggerObejct = &room;
  on.ChildCamera = &child_cam;
  on.PatientCamera = &m.obj("PatientCamera");
  on.BabyCoat = &cot;
  m.frame();

  const size_t start = m.mark();
  m.enter(m.zone_of("Level9TriggerPoint3", "Patient"));
  m.ph->TakeAction();
  m.seconds(2.05);
  EXPECT_FALSE(P::Patient);
  EXPECT_FALSE(m.mother->child_at(5).active_self());
  EXPECT_TRUE(m.obj("PatientCamera").active_self());
  EXPECT_TRUE(m.obj("LayingPatientMother").active_self());
  EXPECT_EQ(m.texts().back(), "Doctor! Hurry Up Staff, patient Condition he very critical");
  // Counted from the press, the nurse still stands at 2.05 + 4.9 = 6.95 s and walks at 7.05 s, 5 s
  // after the step. The text panel goes between 10.95 s and 11.05 s, 9 s after the same step.
  m.seconds(4.9);
  EXPECT_FALSE(mover.enabled());
  m.seconds(0.1);
  EXPECT_TRUE(mover.enabled());
  EXPECT_TRUE(count(m.lines(start), "play /NurseStaff Walk"));
  EXPECT_TRUE(m.obj("IdlePatientMother").active_self());
  EXPECT_FALSE(m.obj("LayingPatientMother").active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());
  m.seconds(3.9);
  EXPECT_TRUE(m.text_panel->active_self());
  m.seconds(0.1);
  EXPECT_FALSE(m.text_panel->active_self()) << "9 s after the step";

  // The nurse comes into the operation room; another object does nothing.
  eng::Collider& other = m.zone("Visitor");
  m.w.deliver_trigger(other, room_zone, true);
  EXPECT_TRUE(room.active_self());
  // The character body is added to the nurse at this point and serves as the collider that enters.
  // The zone "Visitor" went through the same delivery just before and left the room active.
  m.w.deliver_trigger(nurse.add_component<eng::CharacterBody>(), room_zone, true);
  EXPECT_TRUE(mover.paused());
  EXPECT_FALSE(room.active_self());
  EXPECT_TRUE(m.obj("FadeImage").active_self());
  m.seconds(3.95);
  EXPECT_FALSE(cot.active_self());
  m.seconds(0.1);
  EXPECT_FALSE(m.obj("FadeImage").active_self());
  EXPECT_TRUE(cot.active_self());
  EXPECT_TRUE(child_cam.active_self());
  EXPECT_FALSE(m.obj("PatientCamera").active_self());
  EXPECT_EQ(m.texts().back(), "Doctor! Congratulation Mother You born a Sweet Baby Boy");
  // From the nurse's entry, the birth shows between 3.95 s and 4.05 s and the complete panel
  // between 10.95 s and 11.05 s, so the level ends 7 s after the birth.
  m.seconds(6.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self());
  for (const auto& l : m.lines(start)) {
    EXPECT_NE(l.rfind("error", 0), 0u) << l;
    EXPECT_NE(l.rfind("missing", 0), 0u) << l;
  }
}
