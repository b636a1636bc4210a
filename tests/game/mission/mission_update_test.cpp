// The frame update: the brushing bar, the exercise bar and its reset, the third
// exercise, and the litter count. The bars grow per frame, so frames are counted.
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;

// Holding adds 0.006 a frame, so 150 frames bring the bar to about 0.9 and the next one completes
// it.
TEST(MissionHold, BrushingCompletesInThe151stFrameOfHolding) {
  MissionWorld m(0);
  m.frame();
  // Puts the scene into the state of the brushing step by hand, with the next zone and marker
  // dark, so the completion has to switch each of these over.
  m.obj("BurshButton").set_active(true);
  m.obj("WashRoomCamera").set_active(true);
  m.obj("TriggerPoint2").set_active(false);
  m.obj("Level1FootSetp2").set_active(false);
  m.obj("PlayerCamera").set_active(false);  // as the wash-room step left them
  m.obj("PlayerControl").set_active(false);
  m.ph->PressDown();
  EXPECT_TRUE(m.obj("ProgressBar").active_self());
  m.frames(150);
  EXPECT_TRUE(P::ProgressStatus);
  // The small margin allows for rounding: 150 float additions may end slightly above 0.9.
  EXPECT_LT(m.ph->ProgressValue, 0.9f + 1e-6f);
  const size_t from = m.mark();
  m.frame();  // the 151st
  EXPECT_FALSE(P::ProgressStatus);
  EXPECT_FALSE(P::BurshPres);
  EXPECT_EQ(m.ph->ProgressValue, 0.0f);
  EXPECT_EQ(m.obj("ProgressBar").get_component<eng::Slider>()->value(), 0.0f);
  // Keeps only the kinds of line listed below, so other entries of that frame do not take part in
  // the comparison.
  Lines got;
  for (auto& l : m.lines(from))
    if (l.rfind("invoke", 0) == 0 || l.rfind("on ", 0) == 0 || l.rfind("off ", 0) == 0 || l.rfind("text", 0) == 0 ||
        l.rfind("anim", 0) == 0)
      got.push_back(l);
  EXPECT_EQ(got, (Lines{"off /ProgressBar", "off /BurshButton", "anim /Player/Mother Bursh=false", "on /TextNotePanel",
                        "text Well Done Now  Wake Up Your child For School", "invoke TextNoteOff 4", "on /PlayerCamera",
                        "on /PlayerControl", "off /WashRoomCamera", "off /Level1FootSetp1", "on /Level1FootSetp2",
                        "on /TriggerPoint2", "off /PlayerBursh", "on /Tick0"}));
  // Once per mission.
  m.ph->PressDown();
  // More than the 151 frames a full bar needs, so a second completion would have time to happen
  // and to add a second text.
  m.frames(200);
  EXPECT_EQ(m.texts(from).size(), 1u);
}

TEST(MissionHold, BrushingGoesOnFromWhereTheReleaseLeftIt) {
  MissionWorld m(0);
  m.frame();
  m.ph->PressDown();
  m.frames(100);
  m.ph->PressUp();
  EXPECT_FALSE(m.obj("ProgressBar").active_self());
  // Frames without holding must add nothing: the bar stays at 100 x 0.006 = 0.6, even while it is
  // hidden.
  m.frames(30);  // released: the bar keeps its value
  EXPECT_NEAR(m.obj("ProgressBar").get_component<eng::Slider>()->value(), 0.6f, 1e-4f);
  EXPECT_TRUE(m.obj("PlayerBursh").active_self());
  m.ph->PressDown();
  // 100 + 50 = 150 held frames in total, one short of completion; the single frame further down is
  // the 151st.
  m.frames(50);
  EXPECT_TRUE(P::ProgressStatus);
  m.frame();
  EXPECT_FALSE(P::ProgressStatus);
}

// The bar gains 0.001 a frame. The check for a full bar comes before the next gain, so filling
// takes 1001 frames and the completion falls in the 1002nd.
TEST(MissionHold, ExerciseCompletesTheFrameAfterTheBarIsFull) {
  MissionWorld m(6);
  m.frame();
  m.obj("Level7FootSetp3").set_active(false);
  m.obj("Level7TriggerPoint3").set_active(false);
  m.ph->PressDownFirstExcersice();
  m.frames(1000);
  // The exact sum would be 1, but a thousand float additions stay just below it, which is why one
  // more frame is needed.
  EXPECT_LT(m.ph->JumpValue, 1.0f);
  m.frame();  // the 1001st: the bar is full...
  EXPECT_GE(m.ph->JumpValue, 1.0f);
  EXPECT_NEAR(m.ph->JumpValue, 1.001f, 1e-4f);
  EXPECT_TRUE(P::First1);
  const size_t from = m.mark();
  m.frame();  // ...and the completion fires at the start of the next one
  EXPECT_FALSE(P::First1);
  EXPECT_FALSE(P::FirstExcersice);
  EXPECT_EQ(m.lines(from), (Lines{"off /FillBar1", "off /ExcersiceButton", "on /ExcersiceButton2", "on /TextNotePanel",
                                  "text Great Now take Another Excersice", "anim /MotherExcersice First=false",
                                  "move /MotherExcersice pos=-89.73,0.32,191.49",
                                  "move /MotherExcersice facing=-1.00,0.00,0.00", "on /Dumple"}));

  // The second exercise, the same way, then back to walking towards the dining table.
  m.ph->hold();  // as the exercise task leaves her
  // Her body, the camera and the walking controls are off during the exercise; the completion has
  // to bring all three back.
  m.mother->child_at(1).set_active(false);
  m.obj("PlayerCamera").set_active(false);
  m.obj("PlayerControl").set_active(false);
  m.ph->PressDownSecondExcersice();
  // A full 1001 frames again: if the first exercise's fill carried over, this one would complete
  // early and the check below would fail.
  m.frames(1001);
  EXPECT_TRUE(P::Scecond1);
  const size_t second = m.mark();
  m.frame();
  EXPECT_FALSE(P::Scecond1);
  EXPECT_EQ(m.lines(second),
            (Lines{"off /FillBar1", "off /ExcersiceButton2", "text Well Done! Now,Reach the Dinning Table",
                   "anim /MotherExcersice Second=false", "off /Dumple", "on /PlayerCamera", "off /MotherExcersice",
                   "on /Player/Mother/MotherBody", "release /Player/Mother", "on /PlayerControl", "on /Level7FootSetp3",
                   "on /Level7TriggerPoint3", "on /Tick1", "invoke ADPenal 3"}));
  // Just past the 3-second invoke of ADPenal, which shows the panel.
  m.seconds(3.1);
  EXPECT_TRUE(m.ad_timer->active_self());
}

TEST(MissionHold, ReleasingAnExerciseLosesItsProgressNextFrame) {
  MissionWorld m(6);
  m.frame();
  m.ph->PressDownFirstExcersice();
  m.frames(500);
  EXPECT_TRUE(m.obj("FillBar1").active_self());
  m.ph->PressUpFirstExcersice();
  EXPECT_FALSE(m.obj("FillBar1").active_self());  // the first release hides it at once
  // 500 frames give about 0.5. The release itself does not clear the value; the next frame update
  // does.
  EXPECT_GT(m.ph->JumpValue, 0.4f);
  m.frame();
  EXPECT_EQ(m.ph->JumpValue, 0.0f);
  EXPECT_EQ(m.obj("FillBar1").get_component<eng::Image>()->fill_amount(), 0.0f);

  // The second button's release leaves the bar to the next frame.
  m.ph->PressDownSecondExcersice();
  m.frames(10);
  m.ph->PressUpSecondExcersice();
  EXPECT_TRUE(m.obj("FillBar1").active_self());
  m.frame();
  EXPECT_FALSE(m.obj("FillBar1").active_self());
  EXPECT_TRUE(P::First1);
  EXPECT_TRUE(P::Scecond1);
}

// The third exercise shares the bar but has no completion, so a full bar must leave the first two
// exercises untouched.
TEST(MissionHold, ThirdExerciseFillsButNeverCompletes) {
  MissionWorld m(6);
  m.frame();
  m.ph->PressDownThirdExcersice();
  m.frames(1200);
  // 1200 frames would give 1.2 if the bar kept growing; it stops at the first value that reaches
  // 1.
  EXPECT_NEAR(m.ph->JumpValue, 1.001f, 1e-4f);
  // The picture is capped at exactly 1 while the value behind it is 1.001.
  EXPECT_EQ(m.obj("FillBar1").get_component<eng::Image>()->fill_amount(), 1.0f);
  EXPECT_TRUE(P::First1);
  EXPECT_TRUE(P::Scecond1);
  // The first exercise's completion would have switched this button off.
  EXPECT_TRUE(m.obj("ExcersiceButton").active_self());
  m.ph->PressUpThirdExcersice();
  m.frame();
  EXPECT_EQ(m.ph->JumpValue, 0.0f);
}

TEST(MissionHold, ExercisesCompleteAgainAfterARestart) {
  {
    // The inner block ends this world before the next one is built; the static flags survive it.
    MissionWorld m(6);
    m.frame();
    m.ph->PressDownFirstExcersice();
    m.frames(1002);
    EXPECT_FALSE(P::First1);
  }
  // Keeps the flags of the first run, so First1 arrives false and the exercise can complete only
  // if the start sets it again.
  MissionWorld m(6, /*fresh_run=*/false);
  m.frame();
  m.ph->PressDownFirstExcersice();
  m.frames(1002);
  EXPECT_FALSE(P::First1);
  // First1 would also be false if it had simply been left over, so this looks at an object that
  // the completion lights.
  EXPECT_TRUE(m.obj("Dumple").active_self());
}

TEST(MissionHold, LitterCountIsShownEveryFrame) {
  MissionWorld m(2);
  m.frame();
  auto& label = *m.obj("TotalTrashCount").get_component<eng::Text>();
  EXPECT_EQ(label.text(), "0");
  // Set directly, with no call to tell the label: the frame update alone has to pick it up.
  m.ph->GarbageValue = 10;
  m.frame();
  EXPECT_EQ(label.text(), "10");
  // A negative count is shown as it is, not raised to 0.
  m.ph->GarbageValue = -3;
  m.frame();
  EXPECT_EQ(label.text(), "-3");
}
