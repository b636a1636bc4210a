// The second chains that share zone fields with a level's first chain, read against
// their steps: the housework of level index 2 (the vacuum's hand-back, 12 s at the sink,
// the trash), the lunch of level index 4, and the four waits that rows 27, 28, 29 and
// 31 of the dispatch call (bedtime in 7, the hospital door in 8, the baby home in 9).
#include <glm/geometric.hpp>

#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using P = PlayerHandler;
using Lines = std::vector<std::string>;

namespace {

// Switches the named objects off before the chain starts, so a later check that one of them is
// active proves that a step of the chain lit it.
void dark(MissionWorld& m, std::initializer_list<const char*> fields) {
  for (const char* f : fields) m.obj(f).set_active(false);
}

// Entering the zone sets the tag's flag and shows the button, and TakeAction then runs the task of
// that flag. The ASSERT returns from this helper only: when the button is missing, the press is
// skipped and the calling test goes on, so the first failure, the one that prints the tag, is the
// one to read.
void press(MissionWorld& m, const char* zone, const char* tag) {
  m.enter(m.zone_of(zone, tag));
  ASSERT_TRUE(m.action_button->active_self()) << tag;
  m.ph->TakeAction();
}

// The lines of the trace between two marks that a task method made, from its "call".
Lines steps_of(MissionWorld& m, size_t from, const std::string& method) {
  Lines all = m.lines(from), out;
  bool in = false;
  for (const auto& l : all) {
    // The call line itself is not kept. This test stands before the break below, so a second call
    // of the same method directly after the first would add its steps to the same list.
    if (l == "call " + method) {
      in = true;
      continue;
    }
    // With a start position of 0, rfind matches at the very beginning only, which makes it a
    // prefix test. The next method's call line ends the list.
    if (in && l.rfind("call ", 0) == 0) break;
    if (in) out.push_back(l);
  }
  // Empty when the method was not called in the span, which fails a comparison with any non-empty
  // list.
  return out;
}

// Compares the straight distance with 0.001 units, because positions are floats and may not match
// the literals exactly.
bool near(eng::GameObject& o, glm::vec3 p) { return glm::length(o.transform().position() - p) < 1e-3f; }

}  // namespace

// Plays the four presses in order, since each zone is lit by the step before it. Only the vacuum's
// own script is replaced, by a direct call of its hand-back.
TEST(MissionSecondChains, HouseworkVacuumDishesTrashAndComplete) {
  MissionWorld m(2);
  dark(m, {"Level3TriggerPoint3", "Level3TriggerPoint4", "Level3TriggerPoint5", "Level3FootSetp3", "Level3FootSetp4",
           "PlayerHandVacume", "PlayerHandDish", "PlayerHandTrash", "KitchenCameraFocus", "DummyWashDish",
           "DropDummyTrash"});
  // The first frame runs the mission start, so the objects have to be dark before it and the first
  // press has to come after it.
  m.frame();

  press(m, "Level3TriggerPoint2", "VacumePick");
  // Just past the 2-second wait that follows a press; the same 2.05 is used for the other presses.
  m.seconds(2.05);
  EXPECT_FALSE(P::VacumePick);
  EXPECT_FALSE(m.kinematic(*m.mother)) << "she walks the vacuum round the room";
  EXPECT_TRUE(m.obj("PlayerHandVacume").active_self());
  EXPECT_FALSE(m.obj("DummyVacumeclener").active_self());
  EXPECT_TRUE(m.mother->get_component<eng::Animator>()->get_bool("Vacume"));
  EXPECT_EQ(m.texts().back(), "Now,Hurry Up Clean the Room");
  EXPECT_FALSE(m.obj("Level3TriggerPoint3").active_self()) << "nothing lit until the vacuum hands back";

  // The vacuum script's hand-back: it showed the fade first.
  m.obj("FadeImage").set_active(true);
  // Marked after the test has shown the fade itself, so the trace holds nothing but what
  // GarbageCollect does.
  const size_t back = m.mark();
  m.ph->GarbageCollect();
  // Compares the whole trace, so an extra step, a missing one or a changed order fails. The fade
  // goes off first, and the next zone is lit only after the vacuum is out of her hand.
  EXPECT_EQ(m.lines(back),
            (Lines{"off /FadeImage", "anim /Player/Mother Vacume=false", "on /DummyVacumeclener",
                   "off /PlayerHandVacume", "text Well Done Now Go to the Kitchen and wash Some Dishis",
                   "on /Level3TriggerPoint3", "on /Level3FootSetp3", "on /Tick0", "invoke TextNoteOff 4"}));

  press(m, "Level3TriggerPoint3", "WashDish");
  m.seconds(2.05);
  EXPECT_TRUE(near(*m.mother, {12.063f, 0.568f, -6}));
  EXPECT_TRUE(m.kinematic(*m.mother)) << "held at the sink";
  EXPECT_TRUE(m.obj("KitchenCameraFocus").active_self());
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  // The 12 s at the sink begin when the 2-second wait ends, so they are over 14 s after the press.
  // 2.05 + 11.9 = 13.95 s is still too early, and the 0.1 s below reaches 14.05 s.
  m.seconds(11.9);
  EXPECT_FALSE(m.obj("Level3TriggerPoint4").active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.obj("Level3TriggerPoint4").active_self());
  EXPECT_TRUE(m.obj("DummyWashDish").active_self());
  EXPECT_FALSE(m.obj("SinkWashDish").active_self());
  EXPECT_TRUE(m.obj("PlayerControl").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("FadeImage").active_self()) << "walking returns behind the fade";
  // The fade shown at the end of the washing has its own 2 seconds to run before it is taken away.
  m.seconds(2);
  EXPECT_FALSE(m.obj("FadeImage").active_self());

  press(m, "Level3TriggerPoint4", "TrashPick");
  m.seconds(2.05);
  EXPECT_TRUE(m.obj("PlayerHandTrash").active_self());
  EXPECT_FALSE(m.obj("PickDummyTrash").active_self());
  EXPECT_TRUE(m.obj("Level3TriggerPoint5").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));

  // The drop completes 6 s after the press, "Well done" on screen, still held.
  press(m, "Level3TriggerPoint5", "TrashDrop");
  m.seconds(5.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  EXPECT_EQ(m.text_note->text(), "Well done");
  // Total 6.1 s after the press, so the two checks of the panel enclose the 6-second mark from
  // both sides.
  m.seconds(0.2);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_TRUE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("DropDummyTrash").active_self());
  EXPECT_FALSE(P::TrashDrop);
}

// Three presses: cook, pick up the tray, serve. The cooking wait is compared step by step, the
// other two by the state they leave.
TEST(MissionSecondChains, LunchCookPickServe) {
  MissionWorld m(4);
  dark(m, {"Level5TriggerPoint2", "Level5TriggerPoint5", "Level5TriggerPoint6", "Level5FootSetp2", "Level5FootSetp3",
           "Level5FootSetp4", "KitchenLunchCamera", "FirePot", "PlayerHandLunchTry", "DropLunchTeray",
           "ChildTableDummy", "PlayerCamera"});
  m.frame();

  press(m, "Level5TriggerPoint1", "Lunch");
  m.seconds(2.05);
  // The zone's tag is Lunch but the flag it sets is LunchBaking; the task has to clear it.
  EXPECT_FALSE(P::LunchBaking);
  EXPECT_TRUE(m.obj("KitchenLunchCamera").active_self());
  EXPECT_TRUE(m.obj("FirePot").active_self());
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_TRUE(near(*m.mother, {12.063f, 0.568f, -7.08f}));
  // The stove takes 4 s after the 2-second wait, 6 s after the press: this stops at 5.95 s, and
  // the 0.1 s after the mark goes to 6.05 s.
  m.seconds(3.9);
  EXPECT_TRUE(m.obj("KitchenLunchCamera").active_self()) << "4 s at the stove";
  const size_t baked = m.mark();
  m.seconds(0.1);
  // Reads only the steps under LunchBakingWait, so lines that other methods add in the same tenth
  // of a second do not disturb the comparison.
  EXPECT_EQ(steps_of(m, baked, "LunchBakingWait"),
            (Lines{"on /TextNotePanel", "text WellDone Now Pick Up the Child He Is Waiting For You",
                   "anim /Player/Mother WashDish=false", "off /FirePot", "on /Level5FootSetp2",
                   "on /Level5TriggerPoint2", "on /PlayerControl", "on /PlayerCamera", "off /KitchenLunchCamera"}));
  // The list above has no invoke of TextNoteOff, unlike the vacuum's hand-back, which hides its
  // text after 4 s. Waiting 5 s would show such a call.
  m.seconds(5);
  EXPECT_TRUE(m.text_panel->active_self()) << "the text stays until a later step";

  // The content's link lights the tray's zone; here the test does.
  m.obj("Level5TriggerPoint5").set_active(true);
  press(m, "Level5TriggerPoint5", "LunchPick");
  m.seconds(2.05);
  EXPECT_TRUE(m.obj("PlayerHandLunchTry").active_self());
  EXPECT_TRUE(m.obj("ChildTableDummy").active_self());
  EXPECT_TRUE(m.obj("Level5TriggerPoint6").active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());
  EXPECT_EQ(m.texts().back(), "Serve the Food From her Child She Is Waiting on Dinning Table ");

  press(m, "Level5TriggerPoint6", "LunchServe");
  m.seconds(5.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.2);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_TRUE(m.obj("DropLunchTeray").active_self());
  EXPECT_FALSE(m.obj("PlayerHandLunchTry").active_self());
  // Unlike the trash drop, which completes with her still held, serving leaves her free when the
  // panel appears.
  EXPECT_FALSE(m.kinematic(*m.mother));
}

// Each wait, 2 s after its press: the fade gone, the character free where the row
// held her, its own flag clear, and the next zone lit or the level completing 4 s
// later.
struct Wait {
  int level;
  const char* zone;
  const char* tag;
  // A pointer to the static flag, so the loop reads its current value both after the press and
  // after the wait.
  bool* flag;
  std::vector<const char*> lit;  // zone and marker lit by the wait; empty: completes
};

const Wait kWaits[] = {
    {7, "Level8TriggerPoint2", "MomSleep", &P::MomSleep, {"Level8TriggerPoint3", "Level8FootSetp1"}},
    {7, "Level8TriggerPoint4", "GirlSleep", &P::GirlSleep, {}},
    {8, "Level9TriggerPoint1", "ChildBad", &P::ChildBad, {"Level9TriggerPoint3", "Level9FootSetp2"}},
    {9, "Level10TriggerPoint1", "DropChildEnd", &P::DropChildEnd, {}},
};

TEST(MissionSecondChains, TheFourWaits) {
  for (const Wait& c : kWaits) {
    SCOPED_TRACE(c.tag);
    // A new world for each row, so neither the objects nor the elapsed time of one wait reach the
    // next.
    MissionWorld m(c.level);
    for (const char* f : c.lit) m.obj(f).set_active(false);
    m.frame();
    press(m, c.zone, c.tag);
    // Read before any time passes: the press starts the task, and the flag is cleared only when
    // the wait ends.
    EXPECT_TRUE(*c.flag) << "the row leaves the flag to its task";
    // 1.95 s and then 2.05 s enclose the end of the 2-second wait.
    m.seconds(1.95);
    EXPECT_TRUE(m.obj("FadeImage").active_self());
    m.seconds(0.1);
    EXPECT_FALSE(m.obj("FadeImage").active_self());
    EXPECT_FALSE(*c.flag);
    EXPECT_FALSE(m.kinematic(*m.mother));
    EXPECT_FALSE(m.obj(c.zone).active_self());
    for (const char* f : c.lit) EXPECT_TRUE(m.obj(f).active_self()) << f;
    // 2.05 + 3.9 = 5.95 s, before the completion due at 6 s, so the panel must be off for all
    // rows. The next step goes to 6.15 s.
    m.seconds(3.9);
    EXPECT_FALSE(m.complete_panel->active_self());
    m.seconds(0.2);
    // A row with nothing in lit must have completed by now; a row that lights a zone must not
    // have.
    EXPECT_EQ(m.complete_panel->active_self(), c.lit.empty());
  }
}

TEST(MissionSecondChains, BedtimeHandsOverToTheDaughterAndCompletes) {
  MissionWorld m(7);
  dark(m, {"Level8TriggerPoint2", "Level8TriggerPoint3", "Level8TriggerPoint4", "Level8FootSetp2", "Level8FootSetp3"});
  m.frame();
  // One reference serves the whole test: the hand-over changes the avatar on this same animator
  // instead of moving to another character object.
  eng::Animator& an = *m.mother->get_component<eng::Animator>();

  press(m, "Level8TriggerPoint1", "MotherCloth1");
  m.seconds(2.05);
  EXPECT_TRUE(m.obj("Level8TriggerPoint2").active_self());
  press(m, "Level8TriggerPoint2", "MomSleep");
  m.seconds(2.05);
  EXPECT_TRUE(m.obj("GirlBodyTransform").active_self());
  EXPECT_FALSE(m.obj("MotherBodyTransform").active_self());
  EXPECT_EQ(an.avatar(), "PlayerGirl");
  EXPECT_TRUE(near(*m.mother, {-85.16f, 0.274f, 197.9f}));
  EXPECT_TRUE(m.ticks[0]->active_self());

  // Her clothes change (row 8 in level index 7 switches off the zone and marker the
  // mother's bed lit), then her bed.
  press(m, "Level8TriggerPoint3", "GirlCloth");
  // Checked with no time in between, so the press itself has to switch the marker off, not the
  // wait that follows.
  EXPECT_FALSE(m.obj("Level8FootSetp1").active_self());
  m.seconds(3.05);
  EXPECT_TRUE(m.obj("Level8TriggerPoint4").active_self());
  // Found by its index, so this depends on the order of the children under GirlBodyTransform.
  EXPECT_TRUE(m.obj("GirlBodyTransform").child_at(1).active_self());
  press(m, "Level8TriggerPoint4", "GirlSleep");
  m.seconds(2.05);
  EXPECT_FALSE(m.obj("PlayerControl").active_self()) << "asleep: no walking to the end";
  EXPECT_EQ(m.texts().back(), "Good Night, Sweet Dreams");
  // 2.05 + 4 = 6.05 s after the press, just past the completion at 6 s.
  m.seconds(4);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());
}

TEST(MissionSecondChains, BabyHomeLeavesTheArmsWithoutAHold) {
  MissionWorld m(9);
  m.frame();
  // The start of level index 9 puts the baby in her arms and sets PickDish; the end of this test
  // checks that both are undone.
  EXPECT_TRUE(m.obj("ChildPlayerHand").active_self());
  const size_t from = m.mark();
  press(m, "Level10TriggerPoint1", "DropChildEnd");
  m.seconds(2.05);
  // Searches the trace because a hold that was released within the 2 seconds would leave no sign
  // in the final state.
  for (const auto& l : m.lines(from)) EXPECT_NE(l, "hold /Player/Mother") << "row 31 holds nobody";
  EXPECT_FALSE(m.obj("ChildPlayerHand").active_self());
  EXPECT_FALSE(m.mother->get_component<eng::Animator>()->get_bool("PickDish"));
}
