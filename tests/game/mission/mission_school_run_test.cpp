// Level index 1, the school run and shopping, read against its chain: each zone lit
// in order, the body swaps, the tick boxes, the car held in the drop zones and the
// completion after the home zone; the switch into driving mode and the drop-offs of
// every level that has one; the passenger seats.
#include <glm/geometric.hpp>

#include "game/mission/Player.hpp"
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;

namespace {

// The car controller and the chase camera are reached through two seams that say
// what they did either as a trace event of the vehicle package or, without one, as a
// log line; both read the same here.
std::string car_line(const std::string& l) {
  // The two forms of a message differ in where the telling part stands: the trace event ends with
  // the controller's state, while the camera's target is followed by a value and so is searched
  // for anywhere in the line. Lines that match nothing are returned unchanged.
  if (l.find("no car controller to enable") != std::string::npos || l.ends_with(" controller=on"))
    return "car controller on";
  if (l.find("no car controller to disable") != std::string::npos || l.ends_with(" controller=off"))
    return "car controller off";
  if (l.find("no chase camera to point at") != std::string::npos || l.find(" camera_target=") != std::string::npos)
    return "car camera on car";
  return l;
}
// Works on its own copy and turns each line into exactly one line, so positions and order survive.
// The driving test depends on that when it compares the first four lines and the places of later
// ones.
Lines car_lines(Lines ls) {
  for (auto& l : ls) l = car_line(l);
  return ls;
}
bool has(const Lines& ls, const std::string& l) { return std::find(ls.begin(), ls.end(), l) != ls.end(); }
// Gives -1 for a line that is not there. As -1 is smaller than any real position, it would pass
// for "came earlier", so the driving test asserts that the controller and destination lines exist
// before it compares their order.
long index_of(const Lines& ls, const std::string& l) {
  auto it = std::find(ls.begin(), ls.end(), l);
  return it == ls.end() ? -1 : it - ls.begin();
}

// The yaw is in degrees about the vertical axis: 90 means facing (1, 0, 0) and -180 means facing
// (0, 0, -1). Comparing the facing vectors instead of angles makes -180 and 180 the same,
// whichever the rotation yields.
void expect_at(eng::GameObject& o, glm::vec3 pos, float yaw) {
  EXPECT_LT(glm::length(o.transform().position() - pos), 1e-3f);
  const glm::vec3 fwd = o.transform().rotation() * glm::vec3(0, 0, 1);
  const float r = glm::radians(yaw);
  EXPECT_LT(glm::length(fwd - glm::vec3(std::sin(r), 0, std::cos(r))), 1e-3f);
}

// Level 1 as the content starts it: the first zone and marker lit, the rest dark.
void dark_after_first(MissionWorld& m) {
  // Whatever the chain table names under its lights has to be in this list too, because each step
  // first checks that its lights are still dark.
  for (const char* f : {"Level2TriggerPoint2", "Level2TriggerPoint3",    "Level2TriggerPoint4", "Level2TriggerPoint5",
                        "Level2TriggerPoint6", "Level2TriggerChildDrop", "ShopingMallTrigger",  "TrollerTrigger",
                        "PurchaseItemTrigger", "ShopingOutTrigger",      "HomeTrigger",         "Level2FootSetp2",
                        "Level2FootSetp3",     "Level2FootSetp4",        "Level2FootSetp5",     "Level2FootSetp6",
                        "Level2FootSetp7",     "Level2FootSetp8",        "SchoolDummyChild",    "PlayerHandTrolly",
                        "TrollyItem"})
    m.obj(f).set_active(false);
}

// These are ten texts for twelve zones, the home zone included, so there is not one text per zone.
// They are compared as a whole list, with spelling and punctuation as the game shows them.
const Lines kSchoolRunTexts = {
    "Hurry,Up Child Go to the WashRoom Change The Cloth You are Late For School",
    "Now Go to the Car and Wait For Mom Coming",
    "Now Go to Tv Lounch Hall and Wait For Mom Coming",
    "Hurry Up Mom Drop her Child From School",
    "Now Reach The Shoping Groucery Store and Purchase Some Food & House Item",
    "Hury,up Go Inside the market",
    "Now Collect the Item You Want to Purchase in Groucery Store",
    "Now Check out the Groucery Store",
    "Hurry Up Reach the Home",
    "God Job",
};

// One row of the chain. The fields named in lights must be dark before the zone is entered and lit
// just after the delay, and the zone itself must be lit before and dark after.
struct ChainStep {
  const char* zone;
  const char* tag;
  bool by_car;   // entered with the car, acting at once; otherwise the button is pressed
  double delay;  // from the entry or press to the task's steps
  std::vector<const char*> lights;
};

// The order of the rows matters: each zone after the first is lit by the row before it, and the
// last row lights the home zone that ends the level. Level2FootSetp2 and Level2FootSetp3 stand in
// two rows each, so they have to go dark again in between.
const ChainStep kChain[] = {
    {"Level2TriggerPoint1", "Kitchen", false, 2, {"Level2TriggerPoint2", "Level2FootSetp2"}},
    {"Level2TriggerPoint2", "BoyCloth", false, 3, {"Level2TriggerPoint3", "Level2FootSetp3"}},
    {"Level2TriggerPoint3", "BoyCar", false, 3, {"Level2TriggerPoint4", "Level2FootSetp2"}},
    {"Level2TriggerPoint4", "GirlCloth", false, 3, {"Level2TriggerPoint5", "Level2FootSetp3"}},
    {"Level2TriggerPoint5", "GirlCar", false, 3, {"Level2TriggerPoint6", "Level2FootSetp5"}},
    {"Level2TriggerPoint6", "CarActive", false, 3, {"Level2TriggerChildDrop"}},
    {"Level2TriggerChildDrop", "ChildDrop", true, 2, {"ShopingMallTrigger", "SchoolDummyChild"}},
    {"ShopingMallTrigger", "ShopingDrop", true, 2, {"TrollerTrigger", "Level2FootSetp6"}},
    {"TrollerTrigger", "Trolly", false, 2, {"PurchaseItemTrigger", "Level2FootSetp7"}},
    {"PurchaseItemTrigger", "ItemPick", false, 2, {"ShopingOutTrigger", "Level2FootSetp8"}},
    {"ShopingOutTrigger", "ShopingOut", false, 2, {"HomeTrigger"}},
};

}  // namespace

TEST(MissionSchoolRun, TheChainLightsEachZoneInOrderAndCompletesAfterTheHomeZone) {
  MissionWorld m(1);
  dark_after_first(m);
  m.frame();
  eng::GameObject& car = m.obj("PlayerCar");
  eng::GameObject& boy = m.obj("BoyBodyTransform");
  eng::GameObject& girl = m.obj("GirlBodyTransform");
  eng::GameObject& mom = m.obj("MotherBodyTransform");
  const size_t start = m.mark();

  for (size_t i = 0; i < std::size(kChain); ++i) {
    const ChainStep& s = kChain[i];
    SCOPED_TRACE(std::string("step ") + std::to_string(i + 1) + " at " + s.zone);
    // Asserts instead of expecting, because a zone that was not lit means the chain is already
    // broken and the checks of later steps would say nothing.
    ASSERT_TRUE(m.obj(s.zone).active_self()) << "the zone is not lit";
    // The markers lit for the son are dark again before they are lit for the daughter.
    for (const char* l : s.lights) EXPECT_FALSE(m.obj(l).active_self()) << l;
    eng::Collider& z = m.zone_of(s.zone, s.tag);
    if (s.by_car) {
      // With the car the zone acts on entry: the car is held and no button appears. On foot the
      // entry only offers the action button, and the delay counts from the press.
      m.enter_by_car(z);
      EXPECT_TRUE(m.kinematic(car)) << "the car is held at once";
      EXPECT_FALSE(m.action_button->active_self());
    } else {
      m.enter(z);
      EXPECT_TRUE(m.action_button->active_self());
      m.ph->TakeAction();
    }
    // Brackets the step's delay. With a delay of 3 the fade image must still be up at 2.95 s, and
    // by 3.05 s the lights must be on and the zone and the fade gone.
    m.seconds(s.delay - 0.05);
    EXPECT_TRUE(m.obj("FadeImage").active_self());
    m.seconds(0.1);
    for (const char* l : s.lights) EXPECT_TRUE(m.obj(l).active_self()) << l;
    EXPECT_FALSE(m.obj(s.zone).active_self());
    EXPECT_FALSE(m.obj("FadeImage").active_self());

    // The body the player controls after each step: son, daughter, mother.
    const std::string zone = s.zone;
    // The zone name was copied into a std::string so that == compares the text. Two plain
    // character pointers would be compared by address.
    if (zone == "Level2TriggerPoint1") {
      EXPECT_TRUE(boy.active_self());
      EXPECT_FALSE(mom.active_self());
      // The son and, two zones later, the daughter are put at this same spot with the same facing.
      // The mother gets her own spot when she takes over.
      expect_at(*m.mother, {-85.16f, 0.274f, 197.9f}, -180);
      EXPECT_FALSE(m.kinematic(*m.mother));
    } else if (zone == "Level2TriggerPoint2") {
      // A clothes change swaps two children of the same body, 2 off and 3 on, for the son here and
      // for the daughter two zones later. The body that is being controlled stays the same.
      EXPECT_FALSE(boy.child_at(2).active_self());
      EXPECT_TRUE(boy.child_at(3).active_self());
    } else if (zone == "Level2TriggerPoint3") {
      EXPECT_TRUE(girl.active_self());
      EXPECT_FALSE(boy.active_self());
      EXPECT_FALSE(m.obj("ChildSetting").active_self());
      expect_at(*m.mother, {-85.16f, 0.274f, 197.9f}, -180);
    } else if (zone == "Level2TriggerPoint4") {
      EXPECT_FALSE(girl.child_at(2).active_self());
      EXPECT_TRUE(girl.child_at(3).active_self());
    } else if (zone == "Level2TriggerPoint5") {
      EXPECT_TRUE(mom.active_self());
      EXPECT_FALSE(girl.active_self());
      EXPECT_TRUE(mom.child_at(0).active_self());
      EXPECT_FALSE(mom.child_at(3).active_self());
      expect_at(*m.mother, {-84.467f, 0.274f, 191.89f}, -180);
      EXPECT_FALSE(m.kinematic(*m.mother));
    } else if (zone == "Level2TriggerPoint6") {
      EXPECT_FALSE(m.mother->active_self());
      EXPECT_TRUE(m.obj("RccCanvas").active_self());
      EXPECT_TRUE(m.obj("RccCamera").active_self());
      EXPECT_FALSE(m.obj("PlayerControl").active_self());
    } else if (zone == "Level2TriggerChildDrop") {
      // The school gate holds the car only for its 2 s, since the drive goes on from there. The
      // store keeps it held while the mother shops on foot, until the check-out frees it.
      EXPECT_FALSE(m.kinematic(car)) << "released 2 s after the school gate";
      EXPECT_FALSE(P::SchoolDrop);
    } else if (zone == "ShopingMallTrigger") {
      EXPECT_TRUE(m.kinematic(car)) << "the car stays held at the store";
      EXPECT_TRUE(m.mother->active_self());
      expect_at(*m.mother, {99.46f, 0.274f, 87.06f}, 90);
      EXPECT_FALSE(m.obj("RccCanvas").active_self());
    } else if (zone == "ShopingOutTrigger") {
      EXPECT_FALSE(m.kinematic(car));
      EXPECT_FALSE(m.mother->active_self());
      EXPECT_FALSE(m.mother->child_at(2).active_self());
      EXPECT_FALSE(m.obj("PlayerHandTrolly").active_self());
      EXPECT_TRUE(m.obj("RccCanvas").active_self());
    }
    // Tick boxes 0, 1 and 2: the mother back at the car, the school drop, the check-out.
    const int ticked = i < 4 ? 0 : i < 6 ? 1 : i < 10 ? 2 : 3;
    for (int t = 0; t < 3; ++t) EXPECT_EQ(m.ticks[t]->active_self(), t < ticked) << "tick box " << t;
  }

  // Home: held at once, "God Job", the fade gone after 2 s, the level complete at 5 s.
  m.enter_by_car(m.zone_of("HomeTrigger", "Home"));
  EXPECT_TRUE(m.kinematic(car));
  EXPECT_EQ(m.texts().back(), "God Job");
  m.seconds(2.05);
  EXPECT_FALSE(m.obj("FadeImage").active_self());
  // 2.05 + 2.9 = 4.95 s after the entry the level must still be open, and at 5.05 s it must be
  // complete.
  m.seconds(2.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self());

  EXPECT_EQ(m.texts(start), kSchoolRunTexts);
  // Exactly three avatar swaps are expected, one for each change of person, so the two clothes
  // changes must not write one. The errors are collected in a list so that a failure prints them.
  Lines swaps, errors;
  for (const auto& l : m.lines(start)) {
    if (l.rfind("avatar ", 0) == 0) swaps.push_back(l);
    if (l.rfind("error", 0) == 0) errors.push_back(l);
  }
  EXPECT_EQ(swaps, (Lines{"avatar /Player/Mother PlayerBoy", "avatar /Player/Mother PlayerGirl",
                          "avatar /Player/Mother PlayerMother"}));
  EXPECT_EQ(errors, Lines{});
  EXPECT_TRUE(m.lines(start).size() > 0);
  EXPECT_TRUE(has(m.lines(start), "anim /Player/Mother ShopingCart=true"));
  EXPECT_TRUE(has(m.lines(start), "destroy /HomeTrigger"));
}

// Pausing the game (time scale 0) stops the 2-second waits of both drop kinds.
TEST(MissionSchoolRun, PausingStopsTheDropOffWait) {
  struct Case {
    const char* zone;
    const char* tag;
    const char* done;  // lit when the wait is over
  };
  for (const Case& c : {Case{"Level2TriggerChildDrop", "ChildDrop", "ShopingMallTrigger"},
                        Case{"ShopingMallTrigger", "ShopingDrop", "TrollerTrigger"}}) {
    SCOPED_TRACE(c.tag);
    MissionWorld m(1);
    dark_after_first(m);
    // The set-up has just switched this zone off with the rest, so it is lit by hand. That lets
    // the test start in the middle of the chain without playing the steps before it.
    m.obj(c.zone).set_active(true);
    m.frame();
    m.enter_by_car(m.zone_of(c.zone, c.tag));
    m.seconds(1);
    // One second of the wait has passed when the game is paused. Ten seconds at time scale 0 would
    // finish a wait that ignored the scale, but here the zone, the fade and the held car must not
    // change. After the pause 1 + 0.95 = 1.95 s is still too early and 2.05 s is enough.
    m.w.set_time_scale(0);
    m.seconds(10);
    EXPECT_FALSE(m.obj(c.done).active_self());
    EXPECT_TRUE(m.obj("FadeImage").active_self());
    EXPECT_TRUE(m.kinematic(m.obj("PlayerCar")));
    m.w.set_time_scale(1);
    m.seconds(0.95);
    EXPECT_FALSE(m.obj(c.done).active_self());
    m.seconds(0.1);
    EXPECT_TRUE(m.obj(c.done).active_self());
  }
}

// CarActive by level index: switch A (1, 2) enables the controller with the other
// switches; switch B (4, 5, 7, 8, 9) after the destination is lit, and points the chase
// camera at the car; levels without a car do nothing at all.
TEST(MissionDriving, TheSwitchIntoDrivingModeByLevel) {
  // One row per level index. An empty destination marks a level in which the operation must leave
  // no trace, and the columns after it are then not read.
  struct Case {
    int level;
    const char* destination;  // "" for none
    const char* text;
    bool switch_b;
    bool tick0;
  };
  const Case cases[] = {
      {1, "Level2TriggerChildDrop", "Hurry Up Mom Drop her Child From School", false, false},
      {2, "Level3TriggerPoint3", "Hurry Up Mom go to the Hospital", false, false},
      {4, "Level5TriggerPoint2", "Go to the Pharmacay", true, false},
      {5, "Level6TriggerPoint2", "Go to the School", true, true},
      {7, "Level8TriggerPoint3", "Hurry,Up Go to the Hospital", true, false},
      {8, "Level9TriggerPoint2", "Hurry,Up Go to the Hospital", true, false},
      {9, "Level10TriggerPoint2", "Now Go to home", true, false},
      {0, "", "", false, false},
      {3, "", "", false, false},
      {6, "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    MissionWorld m(c.level);
    m.frame();
    // Setting a state that already holds leaves no line in the log. The destination is therefore
    // switched off, and the mother and the fade image on, so that the operation's own switches
    // show up as lines.
    if (*c.destination) m.obj(c.destination).set_active(false);
    m.mother->set_active(true);
    // The operation is run directly, without the car zone, so the test raises the flag that
    // entering would leave behind. It must be cleared where the level has a car and left true
    // where it has none.
    P::CarIn = true;
    m.obj("FadeImage").set_active(true);
    // The mark comes after the set-up, so the switches made above are not counted as the
    // operation's own.
    const size_t from = m.mark();
    m.ph->run_now("CarActive");
    const Lines got = car_lines(m.lines(from));
    if (!*c.destination) {
      EXPECT_EQ(got, Lines{});
      EXPECT_TRUE(P::CarIn);
      EXPECT_TRUE(m.obj("FadeImage").active_self());
      continue;
    }
    EXPECT_FALSE(P::CarIn);
    const Lines head = {"off /FadeImage", "off /Player/Mother", "off /PlayerControl", "off /PlayerCamera"};
    // Both kinds of switch start with the same four lines in the same order. They differ only
    // after that, in when the controller comes on and whether the camera is pointed at the car.
    EXPECT_EQ(Lines(got.begin(), got.begin() + 4), head);
    const long controller = index_of(got, "car controller on");
    const long lit = index_of(got, std::string("on /") + c.destination);
    ASSERT_GE(controller, 0);
    ASSERT_GE(lit, 0);
    // Each comparison is checked against the switch kind, so one line covers both orders. Switch A
    // must enable the controller before the canvas comes on and before the destination is lit,
    // switch B after both.
    EXPECT_EQ(controller < index_of(got, "on /RccCanvas"), !c.switch_b);
    EXPECT_EQ(controller > lit, c.switch_b);
    EXPECT_EQ(has(got, "car camera on car"), c.switch_b);
    EXPECT_EQ(m.texts(from), Lines{c.text});
    EXPECT_EQ(m.ticks[0]->active_self(), c.tick0);
    EXPECT_EQ(got.back(), "invoke TextNoteOff 4");
    EXPECT_FALSE(m.kinematic(m.obj("PlayerCar"))) << "CarActive does not touch the car's hold";
  }
}

// The drop-offs of every level that has one, 2 s after the "ShopingDrop" zone.
TEST(MissionDriving, TheDropOffsByLevel) {
  // One row per level index with a drop-off. The tick is the single box that must be on
  // afterwards, and -1 stands for none, since no box has that number.
  struct Case {
    int level;
    const char* zone;
    const char* marker;
    const char* next;
    glm::vec3 pos;
    float yaw;
    const char* text;
    bool controller_off;
    int tick;
    bool carry;
    bool ad_timer;
  };
  // The rows differ in more than place and text. Levels 7 and 8 do not switch the car controller
  // off, levels 2, 7 and 8 start the ad timer, and level 8 alone has the mother carry. Levels 2, 7
  // and 8 share one position and facing.
  const Case cases[] = {
      {1,
       "ShopingMallTrigger",
       "Level2FootSetp6",
       "TrollerTrigger",
       {99.46f, 0.274f, 87.06f},
       90,
       "Hury,up Go Inside the market",
       true,
       -1,
       false,
       false},
      {2,
       "Level3TriggerPoint3",
       "Level3FootSetp3",
       "Level3TriggerPoint4",
       {100.52f, 0.274f, -175.09f},
       90,
       "Hury,up Go Inside the Hospital",
       true,
       0,
       false,
       true},
      {4,
       "Level5TriggerPoint2",
       "Level5FootSetp2",
       "Level5TriggerPoint3",
       {63.52f, 0.216f, -32.2f},
       -180,
       "Hury,up Go Inside the Pharmacy",
       true,
       0,
       false,
       false},
      {5,
       "Level6TriggerPoint3",
       "Level6FootSetp2",
       "Level6TriggerPoint4",
       {156.8f, -0.01f, -108.99f},
       -90,
       "Hury,up Go Inside the Gym",
       true,
       1,
       false,
       false},
      {7,
       "Level8TriggerPoint3",
       "Level8FootSetp3",
       "Level8TriggerPoint4",
       {100.52f, 0.274f, -175.09f},
       90,
       "Hury,up meet the Doctor Urgent",
       false,
       1,
       false,
       true},
      {8,
       "Level9TriggerPoint2",
       "Level9FootSetp2",
       "Level9TriggerPoint3",
       {100.52f, 0.274f, -175.09f},
       90,
       "Hury,up Reach the Opration Room",
       false,
       0,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    MissionWorld m(c.level);
    m.frame();
    m.ph->mother_flag("PickDish", false);
    m.obj(c.marker).set_active(false);
    m.obj(c.next).set_active(false);
    // Puts the world in the state that driving leaves: the mother hidden and held, the car's
    // canvas and camera on. Each of these has to be turned round by the drop-off, so each check
    // after the wait tests a real change.
    m.mother->set_active(false);  // driving
    m.ph->hold();
    m.obj("RccCanvas").set_active(true);
    m.obj("RccCamera").set_active(true);
    const size_t from = m.mark();
    // The tag is the same for all rows, so what happens after the 2 s is decided by the level
    // index alone. The flag and the car's hold are set at once, before any time passes.
    m.enter_by_car(m.zone_of(c.zone, "ShopingDrop"));
    EXPECT_TRUE(P::ShopingDrop);
    EXPECT_TRUE(m.kinematic(m.obj("PlayerCar")));
    m.seconds(2.05);
    const Lines got = car_lines(m.lines(from));
    EXPECT_FALSE(P::ShopingDrop);
    EXPECT_FALSE(m.obj(c.zone).active_self());
    EXPECT_FALSE(m.obj("FadeImage").active_self());
    EXPECT_TRUE(m.obj("PlayerControl").active_self());
    EXPECT_FALSE(m.obj("RccCanvas").active_self());
    EXPECT_FALSE(m.obj("RccCamera").active_self());
    EXPECT_TRUE(m.obj(c.marker).active_self());
    EXPECT_TRUE(m.obj(c.next).active_self());
    EXPECT_TRUE(m.mother->active_self());
    expect_at(*m.mother, c.pos, c.yaw);
    EXPECT_FALSE(m.kinematic(*m.mother));
    EXPECT_TRUE(m.kinematic(m.obj("PlayerCar"))) << "the car stays held";
    EXPECT_EQ(m.texts(from), Lines{c.text});
    EXPECT_EQ(has(got, "car controller off"), c.controller_off);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(m.ticks[t]->active_self(), t == c.tick) << "tick box " << t;
    EXPECT_EQ(has(got, "anim /Player/Mother PickDish=true"), c.carry);
    // Reads the scheduling from the log instead of waiting for the timer: "invoke" is followed by
    // the operation's name and its delay in seconds.
    EXPECT_EQ(has(got, "invoke ADPenal 3"), c.ad_timer);
    EXPECT_TRUE(has(got, "invoke TextNoteOff 4"));
  }
}

// A drop-off in a level without one (0, 3, 6, 9) leaves the fade image, the flag and
// the held car as they are.
TEST(MissionDriving, ADropOffInALevelWithoutOneChangesNothing) {
  for (int level : {0, 3, 6, 9}) {
    SCOPED_TRACE("level index " + std::to_string(level));
    MissionWorld m(level);
    m.frame();
    m.obj("PlayerCar").set_active(true);  // level index 0 hides it
    m.enter_by_car(m.zone("ShopingDrop"));
    // Three seconds are well past the 2 s wait, so the delayed part has had its turn. What the
    // entry set, the flag, the fade image and the hold on the car, must still be there.
    m.seconds(3);
    EXPECT_TRUE(P::ShopingDrop);
    EXPECT_TRUE(m.obj("FadeImage").active_self());
    EXPECT_TRUE(m.kinematic(m.obj("PlayerCar")));
  }
}

// The clothes changes outside their levels only clear the flag and the fade image;
// the character stays held. At bedtime (level index 7) the daughter changes 0 -> 1.
TEST(MissionSchoolRun, ClothesChangesByLevel) {
  struct Case {
    const char* op;
    int level;
    bool changes;
  };
  for (const Case& c : {Case{"BoyClothChange", 4, false}, Case{"GirlClothChange", 4, false},
                        Case{"GirlClothChange", 7, true}, Case{"BoyClothChange", 7, false}}) {
    SCOPED_TRACE(std::string(c.op) + " in level index " + std::to_string(c.level));
    MissionWorld m(c.level);
    m.frame();
    // These two fields belong to the daughter's bedtime change. They start dark so that they are
    // lit at the end only in the row that expects a change.
    m.obj("Level8TriggerPoint4").set_active(false);
    m.obj("Level8FootSetp3").set_active(false);
    m.obj("FadeImage").set_active(true);
    m.ph->hold();
    // Both flags are raised whichever operation runs, and the check below picks the flag that
    // belongs to the operation under test.
    P::BoyCloth = P::GirlCloth = true;
    const size_t from = m.mark();
    m.ph->run_now(c.op);
    EXPECT_FALSE(std::string(c.op) == "BoyClothChange" ? P::BoyCloth : P::GirlCloth);
    EXPECT_FALSE(m.obj("FadeImage").active_self());
    EXPECT_EQ(m.kinematic(*m.mother), !c.changes);
    eng::GameObject& girl = m.obj("GirlBodyTransform");
    // The daughter's children are checked in the son's row as well, where her first outfit must
    // stay on and the second off.
    EXPECT_EQ(girl.child_at(1).active_self(), c.changes);
    EXPECT_EQ(girl.child_at(0).active_self(), !c.changes);
    EXPECT_EQ(m.obj("Level8TriggerPoint4").active_self(), c.changes);
    EXPECT_EQ(m.obj("Level8FootSetp3").active_self(), c.changes);
    EXPECT_EQ(m.texts(from), c.changes ? Lines{"Go to the Room and take rest with Good Sleeping"} : Lines{});
    // The text panel's closing is scheduled in all four rows, including those that change no
    // clothes and show no text.
    EXPECT_TRUE(has(m.lines(from), "invoke TextNoteOff 3"));
  }
}

// ---------------------------------------------------------------------------
// The passenger seats.

namespace {

// A small world with one Player script and a row of seats. It records the trace, so the tests can
// read which seats an operation switched and in what order.
struct SeatWorld {
  eng::World w;
  TraceCapture cap;
  Player* player = nullptr;
  explicit SeatWorld(int level, int seats = 19) {
    eng::set_log_to_stderr(false);
    // The level index is stored before the script is added, so it is in place when the script
    // reads it. The tests see it again as the script's field a.
    eng::prefs::set_int("Levels", level);
    eng::GameObject& car = w.create_object("Seats");
    player = &add_script<Player>(car);
    eng::FieldValue v;
    for (int i = 0; i < seats; ++i) {
      eng::GameObject& s = w.create_object("Seat" + std::to_string(i), &car);
      // Even seats start on and odd seats off. As a switch leaves a line only when it changes
      // something, this mix decides which lines a first operation can produce.
      s.set_active(i % 2 == 0);
      v.ids.push_back(s.id());
    }
    // Fills the list through the script class's field table with object ids, not through the C++
    // member.
    player->script_class()->find_field("PassengerSit")->set(*player, v);
    // The trace is attached after the seats are built, so switching them on and off during set-up
    // is not recorded.
    w.set_trace(&cap.writer);
    w.run_frame();
  }
  // Members are destroyed in reverse order, so the capture goes before the world. Without this
  // line the world would still point to the capture's writer while it is being torn down.
  ~SeatWorld() { w.set_trace(nullptr); }
  // Runs the operation as content would, inside the engine's guard.
  Lines run(const char* op) {
    const size_t from = cap.all().size();
    // The operation is queued with a delay of 0 and runs in the frame that follows, so a frame has
    // to be begun and run before the trace is read.
    player->invoke(op, 0);
    w.begin_frame(1.0 / 60);
    w.run_frame();
    Lines out;
    auto all = cap.all();
    // Keeps only lines written since the start of this call, and drops empty ones and those that
    // merely say an operation was called or scheduled. What remains is the effect: seats switched,
    // logs and errors.
    for (size_t i = from; i < all.size(); ++i)
      if (auto s = short_line(all[i]); !s.empty() && s.rfind("call ", 0) != 0 && s.rfind("invoke ", 0) != 0)
        out.push_back(s);
    return out;
  }
};

}  // namespace

TEST(PassengerSeats, EachOperationSwitchesTheLevelsSeatsInOrder) {
  {
    SeatWorld s(9);
    EXPECT_EQ(Player::instance.get(), s.player);
    EXPECT_EQ(s.player->a, 9);
    EXPECT_EQ(s.run("PassengerDeActive"),
              (Lines{"off /Seats/Seat14", "off /Seats/Seat16"}));  // 15, 11, 3, 7 were off already
    // After the first run all six seats are off, so this one writes a line for each and shows the
    // full order. The second PassengerDeActive then finds all six on and shows its own order,
    // which is a different one.
    EXPECT_EQ(s.run("PassengerPickDropActive"), (Lines{"on /Seats/Seat16", "on /Seats/Seat14", "on /Seats/Seat7",
                                                       "on /Seats/Seat3", "on /Seats/Seat15", "on /Seats/Seat11"}));
    EXPECT_EQ(s.run("PassengerDeActive"), (Lines{"off /Seats/Seat15", "off /Seats/Seat14", "off /Seats/Seat11",
                                                 "off /Seats/Seat3", "off /Seats/Seat7", "off /Seats/Seat16"}));
  }
  {
    SeatWorld s(1);
    // Seats 3 and 5 are odd and therefore off at the start, so both switches leave a line.
    EXPECT_EQ(s.run("PassengerActiveFirst"), (Lines{"on /Seats/Seat3", "on /Seats/Seat5"}));
    EXPECT_EQ(s.run("PassengerPickDropDeactive"), (Lines{"off /Seats/Seat3", "off /Seats/Seat5"}));
  }
  {
    SeatWorld s(4);  // no pick-up or drop seats in this level
    EXPECT_EQ(s.run("PassengerPickDropActive"), Lines{});
    // Level index 12 has no seats assigned, and the operation must pass without a line, an error
    // included. The first world has finished its run before this one stores a new level index.
    SeatWorld outside(12);
    EXPECT_EQ(outside.run("PassengerActiveFirst"), Lines{});
  }
}

TEST(PassengerSeats, ASeatOutsideTheListStopsTheOperationThereWithAnError) {
  // A list of 12 has the indices 0 to 11. PassengerDeActive begins with seat 15, so it stops at
  // its first seat: the two lines are the log and the error, and no seat is switched.
  SeatWorld s(9, 12);  // seat 15 is beyond a list of 12
  const Lines got = s.run("PassengerDeActive");
  ASSERT_EQ(got.size(), 2u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0].rfind("log ", 0), 0u);
  EXPECT_NE(got[1].find("error PassengerDeActive: index 15 is outside the list Player.PassengerSit"), std::string::npos)
      << got[1];
  // The next operation still runs.
  EXPECT_EQ(s.run("PassengerActiveFirst"), (Lines{"on /Seats/Seat1", "on /Seats/Seat5"}));
}
