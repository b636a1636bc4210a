// Level index 6, the day of rest, read against its chain: the medicine for 6 s, the
// two hold-to-fill exercises, the meal for 10 s (Diet stays true through it), and the
// sleep that completes the level 7 s later; and the father's drive home on the same
// first zone, which acts only in level index 6.
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using P = PlayerHandler;
using Lines = std::vector<std::string>;

namespace {

// Switches off what the chain is expected to light or show later, so that when one of these fields
// is found active, a step of the chain has put it there and not the set-up. It runs before the
// first frame.
void dark_after_first(MissionWorld& m) {
  for (const char* f : {"Level7TriggerPoint2", "Level7TriggerPoint3", "Level7TriggerPoint4", "Level7FootSetp2",
                        "Level7FootSetp3", "Level7FootSetp4", "MotherCameraView", "PlayerHandMedicineObject",
                        "PlayerHandGlassObject", "DietMother", "SleepCutScene", "MotherExcersice", "ExcersiceButton"})
    m.obj(f).set_active(false);
}

// Enters the zone and presses the action button, but lets no time pass. Each caller runs the clock
// itself, which is why a wait of 2.05 s follows the presses: 2 s for the delayed step and 0.05 s
// of margin.
void press(MissionWorld& m, const char* zone, const char* tag) {
  m.enter(m.zone_of(zone, tag));
  m.ph->TakeAction();
}

}  // namespace

TEST(MissionRecovery, MedicineExerciseMealAndSleepInOrder) {
  MissionWorld m(6);
  dark_after_first(m);
  m.frame();
  eng::GameObject& body = m.mother->child_at(1);
  const size_t start = m.mark();

  press(m, "Level7TriggerPoint1", "TakeMedicine");
  EXPECT_FALSE(m.obj("Level7TriggerPoint1").active_self());
  m.seconds(2.05);
  EXPECT_FALSE(P::TakeMedicine);
  EXPECT_TRUE(m.obj("MotherCameraView").active_self());
  EXPECT_TRUE(m.obj("PlayerHandGlassObject").active_self());
  EXPECT_TRUE(m.kinematic(*m.mother));
  // The waits close in on the end of the medicine from both sides. 2.05 + 5.9 = 7.95 s after the
  // press the next zone is still dark, and at 8.05 s it is lit, which puts the change 6 s after
  // the step at 2 s.
  m.seconds(5.9);
  EXPECT_FALSE(m.obj("Level7TriggerPoint2").active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.obj("Level7TriggerPoint2").active_self());
  EXPECT_TRUE(m.obj("Level7FootSetp2").active_self());
  EXPECT_FALSE(m.obj("MotherCameraView").active_self());
  EXPECT_FALSE(m.obj("PlayerHandMedicineObject").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.ticks[0]->active_self());

  press(m, "Level7TriggerPoint2", "ExcersicePoint");
  m.seconds(2.05);
  EXPECT_FALSE(body.active_self());
  EXPECT_TRUE(m.obj("MotherExcersice").active_self());
  EXPECT_TRUE(m.obj("ExcersiceButton").active_self());
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_TRUE(m.kinematic(*m.mother)) << "held through the exercises";
  m.ph->PressDownFirstExcersice();
  // The button is pressed down once and not let go, so the fill can grow frame by frame over the
  // 1002 frames. The first exercise hands over to the second button, and the mother's body and her
  // freedom to move come back only after the second.
  m.frames(1002);
  EXPECT_FALSE(m.obj("ExcersiceButton").active_self());
  EXPECT_TRUE(m.obj("ExcersiceButton2").active_self());
  m.ph->PressDownSecondExcersice();
  m.frames(1002);
  EXPECT_FALSE(m.obj("ExcersiceButton2").active_self());
  EXPECT_TRUE(body.active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("Level7TriggerPoint3").active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());

  press(m, "Level7TriggerPoint3", "Diet");
  m.seconds(2.05);
  EXPECT_TRUE(m.obj("DietMother").active_self());
  EXPECT_FALSE(body.active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  // Diet is the flag that outlives its delayed step: the others checked here are false at 2.05 s,
  // this one is still true at 11.95 s and cleared by 12.05 s, when the meal ends.
  m.seconds(9.9);
  EXPECT_TRUE(P::Diet) << "through the meal";
  m.seconds(0.1);
  EXPECT_FALSE(P::Diet);
  EXPECT_FALSE(m.obj("DietMother").active_self());
  EXPECT_TRUE(body.active_self());
  EXPECT_TRUE(m.obj("Level7TriggerPoint4").active_self());
  EXPECT_TRUE(m.ticks[2]->active_self());

  press(m, "Level7TriggerPoint4", "Sleep");
  m.seconds(2.05);
  EXPECT_FALSE(P::Sleep);
  EXPECT_TRUE(m.obj("SleepCutScene").active_self());
  EXPECT_FALSE(body.active_self());
  EXPECT_FALSE(m.obj("PlayerCamera").active_self());
  m.seconds(6.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self());

  // The whole list is compared, so an extra, repeated or reordered text fails as well as a missing
  // one.
  EXPECT_EQ(m.texts(start),
            (Lines{"Take Medicine", "Well Done! Now, take Some Excercise", "Great Now take Another Excersice",
                   "Well Done! Now,Reach the Dinning Table", "Eat Some Food!", "Take rest! reach the bedroom"}));
  for (const auto& l : m.lines(start)) {
    EXPECT_NE(l.rfind("error", 0), 0u) << l;
    EXPECT_NE(l.rfind("missing", 0), 0u) << l;
  }
}

// Both passes use the same zone, tag and press. In level index 5 the press still sets the flag and
// holds the mother, but the delayed step then leaves both as they are and lights nothing.
TEST(MissionRecovery, TheFathersDriveHomeActsOnlyInLevelIndexSix) {
  for (int level : {6, 5}) {
    SCOPED_TRACE("level index " + std::to_string(level));
    MissionWorld m(level);
    dark_after_first(m);
    m.frame();
    press(m, "Level7TriggerPoint1", "BackHome");
    m.seconds(2.05);
    if (level == 6) {
      EXPECT_FALSE(P::BackHome);
      EXPECT_FALSE(m.mother->active_self());
      EXPECT_TRUE(m.obj("RccCanvas").active_self());
      EXPECT_TRUE(m.obj("Level7TriggerPoint2").active_self());
      EXPECT_EQ(m.texts().back(), "Hurry Up Dad Back To Home");
    } else {
      EXPECT_TRUE(P::BackHome);
      EXPECT_TRUE(m.kinematic(*m.mother));
      EXPECT_FALSE(m.obj("Level7TriggerPoint2").active_self());
    }
  }
}
