// Level index 5, the school pick-up, read against its chain: the school zone holds
// the car and frees it 2 s later without the child figure; the home zone hands back
// to walking 2 s later at the lounge door; the TV lounge completes the level. And
// the pet-shop chain that shares the level's fields.
#include <glm/geometric.hpp>

#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using P = PlayerHandler;

namespace {

void dark_after_first(MissionWorld& m) {
  for (const char* f : {"Level6TriggerPoint2", "Level6TriggerPoint3", "Level6TriggerPoint4", "Level6FootSetp2",
                        "ChildDummyDrop", "TalkPetShopButton", "MotherCameraView"})
    m.obj(f).set_active(false);
}

}  // namespace

TEST(MissionPickUp, SchoolHomeAndLoungeInOrder) {
  MissionWorld m(5);
  dark_after_first(m);
  m.frame();
  eng::GameObject& car = m.obj("PlayerCar");
  const size_t start = m.mark();

  // The car zone (row 10) and the switch into driving are the shared drive; here the
  // car arrives at school.
  m.enter_by_car(m.zone_of("Level6TriggerPoint2", "ChildPick"));
  EXPECT_TRUE(P::ChildPick);
  EXPECT_TRUE(m.kinematic(car));
  EXPECT_TRUE(m.obj("FadeImage").active_self());
  EXPECT_FALSE(m.obj("Level6TriggerPoint2").active_self());
  m.seconds(1.95);
  EXPECT_TRUE(m.obj("ChildDummyPick").active_self());
  m.seconds(0.1);
  EXPECT_FALSE(m.obj("ChildDummyPick").active_self());
  EXPECT_FALSE(m.kinematic(car));
  EXPECT_TRUE(m.obj("Level6TriggerPoint3").active_self());
  EXPECT_FALSE(P::ChildPick);
  EXPECT_TRUE(m.ticks[1]->active_self());
  EXPECT_TRUE(m.obj("FadeImage").active_self()) << "the fade stays to 3 s";
  m.seconds(1);
  EXPECT_FALSE(m.obj("FadeImage").active_self());

  // Home: held, controller off, the footsteps to the lounge at once; walking 2 s later.
  m.mother->set_active(false);
  m.obj("RccCanvas").set_active(true);
  m.obj("RccCamera").set_active(true);
  const size_t home = m.mark();
  m.enter_by_car(m.zone_of("Level6TriggerPoint3", "ChildHomeDrop"));
  EXPECT_TRUE(m.kinematic(car));
  EXPECT_TRUE(m.obj("Level6FootSetp2").active_self());
  m.seconds(1.95);
  EXPECT_FALSE(m.mother->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.mother->active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_LT(glm::length(m.mother->transform().position() - glm::vec3(-88.08f, 0.216f, 208.72f)), 1e-3f);
  EXPECT_FALSE(m.obj("RccCanvas").active_self());
  EXPECT_FALSE(m.obj("RccCamera").active_self());
  EXPECT_TRUE(m.obj("ChildDummyDrop").active_self());
  EXPECT_TRUE(m.obj("Level6TriggerPoint4").active_self());
  EXPECT_TRUE(m.kinematic(car)) << "the car stays held at home";
  EXPECT_EQ(m.texts(home), std::vector<std::string>{"Now Reach the Tv Lounch"});
  m.seconds(3);
  EXPECT_TRUE(m.ad_timer->active_self());
  EXPECT_TRUE(m.text_panel->active_self());
  m.seconds(1);
  EXPECT_FALSE(m.text_panel->active_self());

  // The lounge: the press completes the level 3 s later.
  m.enter(m.zone_of("Level6TriggerPoint4", "TvLounch"));
  m.ph->TakeAction();
  EXPECT_FALSE(P::TvLounch);
  m.seconds(2.95);
  EXPECT_FALSE(m.complete_panel->active_self());
  m.seconds(0.1);
  EXPECT_TRUE(m.complete_panel->active_self());

  for (const auto& l : m.lines(start)) EXPECT_NE(l.rfind("error", 0), 0u) << l;
  for (const auto& l : m.lines(start)) EXPECT_NE(l.rfind("missing", 0), 0u) << l;
}

TEST(MissionPickUp, ThePetShopOpensTheShopkeepersTalkButton) {
  MissionWorld m(5);
  dark_after_first(m);
  m.frame();
  m.enter(m.zone_of("Level6TriggerPoint3", "DogPick"));
  m.ph->TakeAction();
  m.seconds(2.05);
  EXPECT_FALSE(P::PetPurchase);
  EXPECT_FALSE(m.obj("FadeImage").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_TRUE(m.obj("MotherCameraView").active_self());
  EXPECT_TRUE(m.obj("TalkPetShopButton").active_self());
  EXPECT_LT(glm::length(m.mother->transform().position() - glm::vec3(-241.77f, 0, 120.02f)), 1e-3f);
  EXPECT_EQ(m.texts().back(), "Mom: Hello! How Are You");
}
