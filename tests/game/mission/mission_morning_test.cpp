// Level index 0, the morning routine: the chain of four tasks with its texts and
// timings, on the code-built world; and the same level played on the scene content
// of the player rig and level 0, walking from zone to zone with the walk controller.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/library.hpp"
#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;
using Lines = std::vector<std::string>;
using P = PlayerHandler;
namespace fs = std::filesystem;

namespace {

// Game seconds of the first event whose short line is `line`, from event `from` on.
double time_of(MissionWorld& m, const std::string& line, size_t from = 0) {
  auto all = m.cap.all();
  for (size_t i = from; i < all.size(); ++i)
    if (short_line(all[i]) == line) return all[i]["t"].get<double>();
  ADD_FAILURE() << "no event " << line;
  return -1;
}

const Lines kMorningTexts = {
    "Long Press The Bursh Button and Wash Your Teeth",
    "Well Done Now  Wake Up Your child For School",
    "WakeUp Child You are late for School",
    "Hurry Up,Now Go to the Kitchen and Make Yami BreakFast",
    "Now Make Some Breakfast for your Child",
    "Well Done, Now Serve the Breakfast from his Child",
    "Child Good Now BreakFast Ready Hurry Up Take Breakfast",
};

}  // namespace

TEST(MissionMorning, ChainTextsAndTimings) {
  MissionWorld m(0);
  for (const char* f :
       {"TriggerPoint2", "TriggerPoint3", "TriggerPoint4", "Level1FootSetp2", "Level1FootSetp3", "Level1FootSetp4"})
    m.obj(f).set_active(false);
  m.frame();

  // 1. Wash room, then brushing.
  m.enter(m.zone("WashRoom"));
  m.ph->TakeAction();
  m.seconds(2);
  EXPECT_FALSE(P::WashRoomCheck);
  EXPECT_FALSE(m.obj("TriggerPoint1").active_self());
  EXPECT_TRUE(m.obj("BurshButton").active_self());
  EXPECT_TRUE(m.obj("WashRoomCamera").active_self());
  EXPECT_FALSE(m.obj("PlayerControl").active_self());
  EXPECT_FALSE(m.kinematic(*m.mother));  // not held: she stays at the mirror anyway
  m.ph->PressDown();
  m.frames(151);
  EXPECT_TRUE(m.obj("TriggerPoint2").active_self());
  EXPECT_TRUE(m.ticks[0]->active_self());

  // 2. The children: "Getting Up" 2 s after the press, walking control 5 s later.
  m.enter(m.zone("Child"));
  const size_t press2 = m.mark();
  m.ph->TakeAction();
  const double t2 = m.w.clock().time();
  m.seconds(7.2);
  EXPECT_NEAR(time_of(m, "play /Child Getting Up", press2) - t2, 2.0, 1.0 / 60 + 1e-9);
  EXPECT_NEAR(time_of(m, "play /Girl Getting Up", press2) - t2, 2.0, 1.0 / 60 + 1e-9);
  EXPECT_NEAR(time_of(m, "on /PlayerControl", press2) - t2, 7.0, 1.0 / 60 + 1e-9);
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("TriggerPoint3").active_self());
  EXPECT_TRUE(m.ticks[1]->active_self());

  // 3. Cooking: the baking button, then the end of the cooking.
  m.enter(m.zone("Baking"));
  m.ph->TakeAction();
  m.seconds(2);
  EXPECT_TRUE(m.obj("BakingButton").active_self());
  EXPECT_TRUE(m.kinematic(*m.mother));
  m.ph->run_now("Backing");
  EXPECT_TRUE(m.obj("BackingAssest").active_self());
  EXPECT_FALSE(m.obj("BakingButton").active_self());
  m.ph->run_now("BackingCompleteEvent");
  EXPECT_FALSE(m.kinematic(*m.mother));
  EXPECT_TRUE(m.obj("TriggerPoint4").active_self());
  EXPECT_TRUE(m.obj("PlayerHandTray").active_self());
  EXPECT_TRUE(m.ticks[2]->active_self());
  m.seconds(2.1);
  EXPECT_FALSE(m.obj("FadeImage").active_self());

  // 4. Breakfast: the level completes 4 s after the press.
  m.enter(m.zone("FoodServe"));
  m.ph->TakeAction();
  const double t4 = m.w.clock().time();
  m.seconds(3.9);
  EXPECT_FALSE(m.complete_panel->active_self());
  EXPECT_TRUE(m.obj("DummyTableTray").active_self());
  EXPECT_FALSE(m.obj("PlayerHandTray").active_self());
  m.seconds(0.2);
  EXPECT_TRUE(m.complete_panel->active_self());
  EXPECT_NEAR(time_of(m, "on /CompletePenal") - t4, 4.0, 1.0 / 60 + 1e-9);

  EXPECT_EQ(m.texts(), kMorningTexts);
  for (auto& l : m.lines()) EXPECT_NE(l.rfind("error", 0), 0u) << l;
}

TEST(MissionMorning, SecondCookingEndRepeatsItsSteps) {
  MissionWorld m(0);
  m.frame();
  m.ph->run_now("BackingCompleteEvent");
  m.seconds(2.1);
  m.ticks[2]->set_active(false);
  m.obj("TriggerPoint4").set_active(false);
  const size_t from = m.mark();
  m.ph->run_now("BackingCompleteEvent");
  EXPECT_TRUE(m.ticks[2]->active_self());
  EXPECT_TRUE(m.obj("TriggerPoint4").active_self());
  EXPECT_TRUE(m.obj("FadeImage").active_self());
  m.seconds(2.1);
  EXPECT_FALSE(m.obj("FadeImage").active_self());
  EXPECT_EQ(m.texts(from), Lines{});  // the same text again is no change
}

// ---------------------------------------------------------------------------
// The content of the player rig and level 0, in a scene of its own with stand-ins
// for the HUD and the level manager's objects.

namespace {}  // namespace

// The game's own gameplay scene, started directly in level 0 (no menu, no ad manager).
TEST(MissionContent, LevelZeroIsPlayableOnItsContent) {
  std::vector<std::string> faults;
  auto lib = eng::ContentLibrary::open(EXPECTING_CONTENT_DIR, faults);
  ASSERT_TRUE(lib);
  ASSERT_TRUE(faults.empty()) << faults.front();
  const auto checked = lib->check();
  ASSERT_TRUE(checked.empty()) << checked.front();

  // An empty code-built world whose scene is then loaded from the content.
  eng::set_log_to_stderr(false);
  PlayerHandler::ResetStaticsForTests();
  eng::World w;
  TraceCapture cap;
  w.set_trace(&cap.writer);
  w.set_scene_source(lib.get());
  eng::prefs::set_int("Levels", 0);
  std::string err;
  ASSERT_TRUE(w.load_scene_now("Gameplay", &err)) << err;
  bool started = false;
  auto frame = [&] {
    if (started) w.begin_frame(1.0 / 60);
    started = true;
    w.run_frame();
  };
  frame();
  auto* ph = w.find_script<PlayerHandler>();
  auto* walk = w.find_script<WalkController>();
  ASSERT_TRUE(ph && walk);
  eng::GameObject& mother = *w.find_path("/Player/Mother");
  EXPECT_FALSE(w.find_path("/Player/PlayerCar")->active_self());  // level 0 is on foot
  mother.set_active(true);                                        // the end of the opening cut scene

  auto path = [&](const char* p) -> eng::GameObject& {
    eng::GameObject* o = w.find_path(p);
    EXPECT_NE(o, nullptr) << p;
    return *o;
  };
  auto press_action = [&] { path("/Canvas/ActionPerformButton").get_component<eng::Button>()->click(); };
  auto run_seconds = [&](double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) frame();
  };
  // Walks her toward the zone with her own controller, as the harness's `walk` does,
  // until the zone's flag is set; false after 120 s of game time.
  auto walk_until = [&](const char* zone_path, bool& flag) {
    const double deadline = w.clock().time() + 120;
    eng::GameObject& zone = path(zone_path);
    while (!flag && w.clock().time() < deadline) {
      const glm::vec3 from = mother.transform().position();
      const glm::vec3 to = zone.transform().position();
      glm::vec2 d{to.x - from.x, to.z - from.z};
      if (glm::length(d) > 1e-3f) d = glm::normalize(d);
      walk->set_input(d.x, d.y);
      frame();
    }
    walk->set_input(0, 0);
    return flag;
  };

  ASSERT_TRUE(walk_until("/Levels/Level0/Zones/TriggerPoint1", P::WashRoomCheck));
  press_action();
  run_seconds(2);
  path("/Canvas/BurshButton").get_component<eng::Button>()->press();
  run_seconds(151.0 / 60);
  EXPECT_FALSE(P::ProgressStatus);

  ASSERT_TRUE(walk_until("/Levels/Level0/Zones/TriggerPoint2", P::Kids));
  press_action();
  run_seconds(7.1);

  ASSERT_TRUE(walk_until("/Levels/Level0/Zones/TriggerPoint3", P::Kitchen));
  press_action();
  run_seconds(2);
  path("/Canvas/BakingButton").get_component<eng::Button>()->click();
  run_seconds(6.5);  // the cooking clip ends and hands back once
  EXPECT_TRUE(path("/Levels/Level0/Zones/TriggerPoint4").active_self());
  run_seconds(10);

  ASSERT_TRUE(walk_until("/Levels/Level0/Zones/TriggerPoint4", P::FoodServe));
  const glm::vec3 at_table = mother.transform().position();
  const glm::vec3 zone4 = path("/Levels/Level0/Zones/TriggerPoint4").transform().position();
  EXPECT_LT(glm::length(glm::vec2(at_table.x - zone4.x, at_table.z - zone4.z)), 1.5f);  // walked there
  press_action();
  run_seconds(4.1);
  EXPECT_TRUE(path("/Canvas/CompletePenal").active_self());

  // Every text in order, each shown once; the cooking's end ran once; no faults.
  Lines texts, errors;
  int cooking_ends = 0;
  for (auto& e : cap.all()) {
    const std::string s = short_line(e);
    if (e["e"] == "text" && e["obj"] == "/Canvas/TextNotePanel/TextNote") texts.push_back(e["v"]);
    // This scene has no ad manager: the level's completion says so, and that is all.
    if (s == "log no ad manager in reach: interstitial not requested") continue;
    if (s.rfind("error", 0) == 0 || (e["e"] == "log" && e["level"] == "error")) errors.push_back(s);
    if (s == "on /Levels/Level0/Footsteps/Level1FootSetp4") ++cooking_ends;
  }
  EXPECT_EQ(texts, kMorningTexts);
  EXPECT_EQ(cooking_ends, 1);
  EXPECT_EQ(errors, Lines{});
  w.set_trace(nullptr);
  Game_Play::Game = nullptr;
  Level_Manager::instance = nullptr;
}
