// The mission start for every level index, and the common step operations.
#include "engine/prefs/pref_store.hpp"
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;

namespace {

struct StartCase {
  int level;
  Lines expected;  // what the start does, in order
};

const StartCase kStarts[] = {
    {0, {"off /Player/PlayerCar"}},
    {1, {}},
    {2, {}},
    {3, {"on /Player/Mother/MotherBody/Outfit0", "off /Player/Mother/MotherBody/Outfit3"}},
    {4,
     {"on /Player/Mother/MotherBody/Outfit0", "off /Player/Mother/MotherBody/Outfit3",
      "move /Player/PlayerCar pos=96.77,0.27,-174.75", "move /Player/PlayerCar facing=0.00,0.00,1.00"}},
    {5, {"off /Player/Mother/MotherBody", "on /Player/Mother/HusbandBody", "avatar /Player/Mother PlayerHusband"}},
    {6, {"on /Player/Mother/MotherBody/Outfit10", "off /Player/Mother/MotherBody/Outfit3"}},
    {7, {"on /Player/Mother/MotherBody/Outfit2", "off /Player/Mother/MotherBody/Outfit3"}},
    {8,
     {"anim /Player/Mother PickDish=true", "on /MotherPickHand", "off /Player/Mother/MotherBody",
      "on /Player/Mother/HusbandBody", "avatar /Player/Mother PlayerHusband"}},
    {9,
     {"move /Player/PlayerCar pos=96.74,0.27,-174.97", "move /Player/PlayerCar facing=0.00,0.00,-1.00",
      "on /ChildPlayerHand", "anim /Player/Mother PickDish=true", "on /Player/Mother/MotherBody/Outfit6",
      "off /Player/Mother/MotherBody/Outfit3"}},
    {10, {}},  // outside the levels: no set-up of its own, the rest of the start runs
    {-1, {}},
};

}  // namespace

TEST(MissionStart, LevelSetupPerIndex) {
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    MissionWorld m(c.level);
    // A previous mission completed the brushing and both exercises.
    PlayerHandler::ProgressStatus = false;
    PlayerHandler::First1 = false;
    PlayerHandler::Scecond1 = false;
    m.ph->JumpValue = 0.5f;
    m.frame();
    Lines start;  // what the start did, without the frame update's litter count
    for (auto& l : m.lines())
      if (l.rfind("label ", 0) != 0) start.push_back(l);
    EXPECT_EQ(start, c.expected);
    EXPECT_EQ(m.ph->a, c.level);
    EXPECT_EQ(PlayerHandler::Instance.get(), m.ph);
    EXPECT_EQ(m.ph->JumpValue, 0.0f);
    EXPECT_TRUE(PlayerHandler::ProgressStatus);
    EXPECT_TRUE(PlayerHandler::First1);
    EXPECT_TRUE(PlayerHandler::Scecond1);
  }
}

TEST(MissionStart, MissingLevelKeyStartsLevelZero) {
  MissionWorld m(4);
  m.w.prefs_or_memory().erase("Levels");
  m.frame();
  EXPECT_EQ(m.ph->a, 0);
  EXPECT_FALSE(m.obj("PlayerCar").active_self());
}

TEST(MissionStart, TaskFlagsOutliveTheMission) {
  {
    MissionWorld m(1);
    m.frame();
    m.enter(m.zone("BoyCloth"));
    PlayerHandler::ProgressStatus = false;
  }
  // The next gameplay scene of the same run: the unfinished task's flag is still set,
  // and only the start's own flags are set again.
  MissionWorld m(1, /*fresh_run=*/false);
  m.frame();
  EXPECT_TRUE(PlayerHandler::BoyCloth);
  EXPECT_TRUE(PlayerHandler::ProgressStatus);
}

TEST(MissionStart, CompleteEndsTheLevelOncePerCall) {
  MissionWorld m(3);
  m.frame();
  m.ph->invoke("Complete", 1);
  m.seconds(1.1);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_EQ(eng::prefs::get_int("Coins"), 250);
  EXPECT_EQ(eng::prefs::get_int("Unlock"), 4);
  m.seconds(2);
  EXPECT_EQ(eng::prefs::get_int("Coins"), 250);
}

TEST(MissionStart, CommonSteps) {
  MissionWorld m(0);
  m.frame();
  m.obj("FadeImage").set_active(true);
  m.text_panel->set_active(true);
  const size_t from = m.mark();
  m.ph->FadeImageOff();
  m.ph->TextNoteOff();
  m.ph->ADPenal();
  EXPECT_EQ(m.lines(from), (Lines{"off /FadeImage", "off /TextNotePanel", "on /AdTimerPenal"}));
}
