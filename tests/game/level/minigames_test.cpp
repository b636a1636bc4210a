// The level timer, the dance game and the vacuum cleaner, each on a small world built
// in code; clocks are stepped by hand at 60 frames a second. The timer on the real
// gameplay scene (its start after the cut scene, skipped or not) is in
// level_timer_scene_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/Dance.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/level/TimeController.hpp"
#include "game/mission/VacumeCleaner.hpp"
#include "tests/game/mission/mission_fixture.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

namespace {

using eng::GameObject;
using test_support::attach_script;

// Without an ad manager in the world every interstitial request is this logged
// line, so counting it counts the requests.
const char* kRequestLine = "no ad manager in reach: interstitial not requested";

size_t count_log(test_support::TraceCapture& cap, const std::string& msg) {
  size_t n = 0;
  for (const auto& e : cap.events("log"))
    if (e["msg"] == msg) ++n;
  return n;
}

// A world whose frame 0 starts its scripts without moving the clock.
class SmallWorld {
 public:
  SmallWorld() {
    eng::set_log_to_stderr(false);
    w.set_trace(&cap.writer);
  }
  ~SmallWorld() {
    w.set_trace(nullptr);
    eng::set_log_to_stderr(true);
  }
  void frame() {
    if (started_) w.begin_frame(1.0 / 60);
    started_ = true;
    w.run_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

  eng::World w;
  test_support::TraceCapture cap;

 private:
  bool started_ = false;
};

// ---------------------------------------------------------------------------
// Level timer

class Timer : public SmallWorld {
 public:
  explicit Timer(std::vector<int> times, int level = 0) {
    CutScene::CutSceneActive = false;
    eng::prefs::set_int("Levels", level);
    label = &w.create_object("Label").add_component<eng::Text>();
    fail = &w.create_object("FailPenal");
    fail->set_active(false);
    tc = &attach_script<TimeController>(w.create_object("Timer"));
    tc->timecounterText = label;
    tc->FailPenal = fail;
    tc->timeToCompleteLevels.items() = std::move(times);
  }
  std::string shown() const { return label->text(); }

  TimeController* tc;
  eng::Text* label;
  GameObject* fail;
};

TEST(LevelTimer, LabelReadsMinutesAndSecondsWithTheLeadingZero) {
  struct Case {
    float left;
    const char* label;
  };
  const Case cases[] = {{90, "01:30"}, {65.5f, "01:05"},  {5.9f, "00:05"},  {600, "010:00"},
                        {0, "00:00"},  {59.99f, "00:59"}, {3599, "059:59"}, {-0.01f, "00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Timer t({0});
    t.frame();
    t.tc->timeToCompleteLevel = c.left;
    t.frame();  // waiting: the cut scene has not ended, the label shows what is left
    EXPECT_EQ(t.shown(), c.label);
  }
}

TEST(LevelTimer, TakesTheLevelsTimeByTheLevelIndexModuloTen) {
  Timer t({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 13);
  t.frame();
  EXPECT_EQ(t.tc->remainder, 3);
  EXPECT_EQ(t.tc->timeToCompleteLevel, 40);
  EXPECT_EQ(t.shown(), "00:40");
}

TEST(LevelTimer, CountsOnlyWhileTheLevelIsPlayedAndStandsStillWhilePaused) {
  Timer t({90});
  t.seconds(5);
  EXPECT_EQ(t.tc->timeToCompleteLevel, 90);  // the cut scene: waiting
  CutScene::CutSceneActive = true;
  t.seconds(2.5);
  EXPECT_NEAR(t.tc->timeToCompleteLevel, 87.5, 1e-3);
  EXPECT_EQ(t.shown(), "01:27");

  t.w.set_time_scale(0);  // the pause button
  t.seconds(30);
  EXPECT_NEAR(t.tc->timeToCompleteLevel, 87.5, 1e-3);
  EXPECT_EQ(t.shown(), "01:27");
  t.w.set_time_scale(1);
  t.seconds(1);
  EXPECT_NEAR(t.tc->timeToCompleteLevel, 86.5, 1e-3);
}

TEST(LevelTimer, ZeroSecondsTimesOutOnTheFirstCountedFrameAndOnlyOnce) {
  Timer t({0});
  t.seconds(1);
  EXPECT_FALSE(t.fail->active_self());
  CutScene::CutSceneActive = true;
  t.frame();
  EXPECT_TRUE(t.fail->active_self());
  EXPECT_TRUE(TimeController::isTimeOver);
  EXPECT_EQ(count_log(t.cap, kRequestLine), 1u);
  EXPECT_EQ(t.shown(), "00:00");

  const float left = t.tc->timeToCompleteLevel;
  t.fail->set_active(false);  // even with the panel gone nothing fires again
  t.seconds(5);
  EXPECT_EQ(t.tc->timeToCompleteLevel, left);  // below 0 it is no longer decreased
  EXPECT_FALSE(t.fail->active_self());
  EXPECT_EQ(count_log(t.cap, kRequestLine), 1u);
  EXPECT_EQ(t.shown(), "00:00");
}

TEST(LevelTimer, StartOnFailTimeGivesTenSecondsAndASecondTimeOut) {
  Timer t({3});
  CutScene::CutSceneActive = true;
  t.seconds(3.1);
  ASSERT_TRUE(t.fail->active_self());
  ASSERT_EQ(count_log(t.cap, kRequestLine), 1u);

  t.tc->starton_failtime();
  EXPECT_TRUE(t.fail->active_self());  // not hidden by it
  t.frame();
  EXPECT_EQ(t.shown(), "00:10");
  t.seconds(4.5);
  EXPECT_EQ(t.shown(), "00:05");
  EXPECT_EQ(count_log(t.cap, kRequestLine), 1u);
  t.seconds(5.6);
  EXPECT_EQ(count_log(t.cap, kRequestLine), 2u);
  EXPECT_TRUE(TimeController::isTimeOver);
}

TEST(LevelTimer, AWonLevelCannotRunOutUnderItsCompletionPanel) {
  Timer t({2});
  GameObject& lm_obj = t.w.create_object("LevelManager");
  lm_obj.set_active(false);  // called, never started
  Level_Manager& lm = attach_script<Level_Manager>(lm_obj);
  GameObject& complete = t.w.create_object("CompletePenal");
  complete.set_active(false);
  lm.CompletePenal = &complete;
  Level_Manager::instance = &lm;
  CutScene::CutSceneActive = true;
  t.seconds(1.5);
  complete.set_active(true);  // the level is won
  t.seconds(5);
  EXPECT_EQ(t.shown(), "00:00");
  EXPECT_NEAR(t.tc->timeToCompleteLevel, 0.5, 0.02);  // stopped where the win found it
  EXPECT_FALSE(t.fail->active_self());
  EXPECT_FALSE(TimeController::isTimeOver);
  EXPECT_EQ(count_log(t.cap, kRequestLine), 0u);
  Level_Manager::instance = nullptr;
}

TEST(LevelTimer, AMissingLevelEntryStopsOnlyTheStart) {
  Timer t({30, 40}, 5);
  t.frames(2);
  EXPECT_FALSE(t.cap.events("error").empty());  // the start was stopped and logged
  EXPECT_EQ(t.shown(), "00:00");                // the frame update goes on
}

// ---------------------------------------------------------------------------
// Dance

class DanceStage : public SmallWorld {
 public:
  DanceStage() {
    eng::prefs::set_int("Levels", 5);
    eng::prefs::set_int("Coins", 0);
    GameObject& lm_obj = w.create_object("LevelManager");
    lm_obj.set_active(false);  // called, never started
    Level_Manager& lm = attach_script<Level_Manager>(lm_obj);
    complete = &w.create_object("CompletePenal");
    complete->set_active(false);
    lm.CompletePenal = complete;
    Level_Manager::instance = &lm;

    dancer = &w.create_object("Dancer");
    auto& an = dancer->add_component<eng::Animator>();
    for (const char* s : {"HumanoidIdle", "jazz", "Flok", "Hiphop", "irish"}) an.declare_state(s);
    frame_obj = &w.create_object("FillObject");
    frame_obj->set_active(false);
    bar = &w.create_object("FillingBar").add_component<eng::Image>();
    d = &attach_script<Dance>(w.create_object("Dance"));
    d->PlayerDance = dancer;
    d->FillObject = frame_obj;
    d->FillingBar = bar;
    for (const char* n : {"Jazz", "Flok", "HipHop", "Irish"}) buttons.push_back(&w.create_object(n));
    d->jazzButton = buttons[0];
    d->flokButton = buttons[1];
    d->hiphopButton = buttons[2];
    d->irishButton = buttons[3];
    frame();
  }
  ~DanceStage() { Level_Manager::instance = nullptr; }

  // Pointer down and up on dance i (0 jazz, 1 folk, 2 hip-hop, 3 Irish).
  void down(int i) {
    switch (i) {
      case 0:
        d->JazzDancePress();
        break;
      case 1:
        d->FLOKDANCEPress();
        break;
      case 2:
        d->HipHopDancePress();
        break;
      default:
        d->IRISHDANCEPress();
        break;
    }
  }
  void up(int i) {
    switch (i) {
      case 0:
        d->JazzDancePressUp();
        break;
      case 1:
        d->FLOKDANCEPressUp();
        break;
      case 2:
        d->HipHopDancePressUp();
        break;
      default:
        d->IRISHDANCEPressUp();
        break;
    }
  }
  static bool done(int i) {
    const bool flags[] = {Dance::Ist, Dance::Secnd, Dance::third, Dance::forth};
    return flags[i];
  }
  // Holds dance i until its button goes; returns the frames it took.
  int hold(int i) {
    down(i);
    int n = 0;
    while (buttons[i]->active_self() && n < 1000) {
      frame();
      ++n;
    }
    up(i);
    return n;
  }
  std::string dancing() const { return dancer->get_component<eng::Animator>()->state(); }
  size_t completes() {
    size_t n = 0;
    for (const auto& e : cap.events("call"))
      if (e["method"] == "Complete") ++n;
    return n;
  }

  Dance* d;
  GameObject* dancer;
  GameObject* frame_obj;
  GameObject* complete;
  eng::Image* bar;
  std::vector<GameObject*> buttons;
};

TEST(DanceGame, AHeldButtonFillsTheBarIn334FramesAndFinishesItsDance) {
  DanceStage s;
  EXPECT_EQ(s.dancing(), "HumanoidIdle");
  s.down(2);
  s.frame();
  EXPECT_EQ(s.dancing(), "Hiphop");
  EXPECT_TRUE(s.frame_obj->active_self());
  EXPECT_NEAR(s.bar->fill_amount(), 0.003f, 1e-6);
  s.frames(332);  // 333 frames held: 0.999
  EXPECT_TRUE(s.buttons[2]->active_self());
  EXPECT_FALSE(DanceStage::done(2));
  s.frame();  // the 334th
  EXPECT_FALSE(s.buttons[2]->active_self());
  EXPECT_FALSE(s.frame_obj->active_self());
  EXPECT_TRUE(DanceStage::done(2));
  EXPECT_FALSE(s.d->hiphop);
  EXPECT_EQ(s.dancing(), "HumanoidIdle");
  s.frame();
  EXPECT_EQ(s.bar->fill_amount(), 0);  // nothing held: the bar empties
  for (int i : {0, 1, 3}) EXPECT_FALSE(DanceStage::done(i));
}

TEST(DanceGame, ReleasingEarlyLosesTheProgress) {
  DanceStage s;
  s.down(0);
  s.frames(300);
  s.up(0);
  s.frame();
  EXPECT_EQ(s.bar->fill_amount(), 0);
  EXPECT_EQ(s.d->FillValue, 0);
  EXPECT_FALSE(s.frame_obj->active_self());
  EXPECT_EQ(s.hold(0), 334);  // from an empty bar again
}

TEST(DanceGame, TwoHeldButtonsFillOneBarAndBothFinishTogether) {
  DanceStage s;
  s.down(3);  // Irish, then folk: folk has the higher priority
  s.down(1);
  s.frame();
  EXPECT_EQ(s.dancing(), "Flok");
  EXPECT_NEAR(s.bar->fill_amount(), 0.003f, 1e-6);  // one bar, one step
  s.frames(333);
  EXPECT_TRUE(DanceStage::done(1));
  EXPECT_TRUE(DanceStage::done(3));
  EXPECT_FALSE(s.buttons[1]->active_self());
  EXPECT_FALSE(s.buttons[3]->active_self());
  EXPECT_FALSE(DanceStage::done(0));
  EXPECT_FALSE(DanceStage::done(2));
}

TEST(DanceGame, AllFourInAnyOrderCompleteTheLevelOnceThreeSecondsAfterTheLast) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    DanceStage s;
    for (int i : order) {
      EXPECT_FALSE(s.complete->active_self());
      s.hold(i);
    }
    s.seconds(2.9);
    EXPECT_FALSE(s.complete->active_self());
    s.seconds(0.2);
    EXPECT_TRUE(s.complete->active_self());
    s.seconds(10);
    EXPECT_EQ(s.completes(), 1u);
    EXPECT_EQ(eng::prefs::get_int("Coins"), 250);  // paid once
    EXPECT_EQ(eng::prefs::get_int("Unlock"), 6);
  }
}

TEST(DanceGame, StartingAStageResetsTheDoneDances) {
  Dance::Ist = Dance::Secnd = Dance::third = Dance::forth = true;
  DanceStage s;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(DanceStage::done(i));
  s.seconds(5);
  EXPECT_EQ(s.completes(), 0u);
}

// ---------------------------------------------------------------------------
// Vacuum cleaner

class Housework : public mission_test::MissionWorld {
 public:
  Housework() : MissionWorld(2) {
    GameObject& cleaner = make_root("Cleaner");
    cleaner_collider = &cleaner.add_component<eng::CharacterBody>();
    GameObject& sound = make_root("CollectSound");
    sound.add_component<eng::AudioSource>();
    vc = &attach_script<VacumeCleaner>(cleaner);
    vc->VacumeCollectSound = &sound;
    frame();
  }
  GameObject& make_root(const std::string& name) {
    GameObject& o = w.create_object(name);
    o.transform().set_world_pose_quiet({-1000, 0, 0}, {1, 0, 0, 0});  // out of everything's way
    return o;
  }
  eng::Collider& piece(const std::string& tag = "Wasteted") {
    GameObject& p = make_root("Piece" + std::to_string(++pieces_));
    p.set_tag(tag);
    auto c = std::make_unique<eng::Collider>();
    c->trigger = true;
    eng::Collider& ref = *c;
    p.attach(std::move(c));
    return ref;
  }
  void pick(eng::Collider& p) { w.deliver_trigger(*cleaner_collider, p, true); }
  size_t lines_of(const std::string& kind, const std::string& method) {
    size_t n = 0;
    for (const auto& e : cap.events(kind))
      if (e["method"] == method) ++n;
    return n;
  }

  VacumeCleaner* vc;
  eng::CharacterBody* cleaner_collider;

 private:
  int pieces_ = 0;
};

TEST(VacuumGame, TenPiecesAreNotEnoughTheEleventhHandsBackOnce) {
  Housework h;
  for (int i = 0; i < 10; ++i) {
    eng::Collider& p = h.piece();
    const eng::ObjectId id = p.game_object().id();
    h.pick(p);
    h.frame();
    EXPECT_EQ(h.w.get(id), nullptr) << i;  // picked up
  }
  EXPECT_EQ(h.ph->GarbageValue, 10);
  EXPECT_EQ(h.vc->ValueCheck, 9);
  h.seconds(5);
  EXPECT_EQ(h.lines_of("invoke", "GarbageDone"), 0u);
  EXPECT_FALSE(h.obj("FadeImage").active_self());
  EXPECT_EQ(h.obj("TotalTrashCount").get_component<eng::Text>()->text(), "10");

  h.cap.mark();
  h.pick(h.piece());  // the eleventh
  h.frame();
  EXPECT_EQ(h.ph->GarbageValue, 11);
  EXPECT_EQ(count_log(h.cap, "Garbage is Done"), 1u);
  EXPECT_TRUE(h.obj("FadeImage").active_self());
  EXPECT_EQ(h.lines_of("invoke", "GarbageDone"), 1u);
  h.pick(h.piece());  // a spare piece is still picked up, but hands back nothing more
  h.seconds(2.9);
  EXPECT_EQ(h.lines_of("call", "GarbageDone"), 0u);
  h.seconds(0.2);
  EXPECT_EQ(h.lines_of("call", "GarbageDone"), 1u);
  h.seconds(5);
  EXPECT_EQ(h.ph->GarbageValue, 12);
  EXPECT_EQ(count_log(h.cap, "Garbage is Done"), 1u);
  EXPECT_EQ(h.lines_of("invoke", "GarbageDone"), 1u);
  EXPECT_EQ(h.lines_of("call", "GarbageDone"), 1u);
  // The hand-back reached the mission script's GarbageCollect, whose first step
  // hides the fade.
  const bool registered = h.ph->script_class()->find_op("GarbageCollect") != nullptr;
  if (registered) {
    EXPECT_FALSE(h.obj("FadeImage").active_self());
  } else {
    EXPECT_EQ(count_log(h.cap, "PlayerHandler has no operation GarbageCollect"), 1u);
  }
}

TEST(VacuumGame, OnlyRubbishIsPickedUpEachPieceOnceWithTheSound) {
  Housework h;
  eng::Collider& zone = h.piece("VacumePick");
  h.pick(zone);
  h.frame();
  EXPECT_EQ(h.ph->GarbageValue, 0);
  EXPECT_FALSE(zone.game_object().destroy_pending());

  h.cap.mark();
  eng::Collider& p = h.piece();
  h.pick(p);
  h.pick(p);  // touched again before it is gone at the end of the frame
  h.frame();
  EXPECT_EQ(h.ph->GarbageValue, 1);
  EXPECT_EQ(h.vc->ValueCheck, 0);
  size_t plays = 0;
  for (const auto& e : h.cap.events("audio"))
    if (e["obj"] == "/CollectSound" && e["op"] == "play") ++plays;
  EXPECT_EQ(plays, 1u);
  EXPECT_EQ(h.cap.events("destroy").size(), 1u);
}

// The cleaner in the character's hands, as the gameplay scene carries it: a trigger
// box at her feet, in front of her, on her body. The rubbish lies flat on kinematic
// bodies (a trigger only meets what moves), too low to stop her walking. Walking her
// over the rubbish picks it up through the physics' trigger events; what she passes
// beside stays.
eng::GameObject& rubbish(eng::World& w, const std::string& name, float x, float z) {
  GameObject& p = w.create_object(name);
  p.set_tag("Wasteted");
  p.transform().set_world_pose_quiet({x, 0, z}, {1, 0, 0, 0});
  auto rb = std::make_unique<eng::RigidBody>();
  rb->set_kinematic_quiet(true);
  p.attach(std::move(rb));
  auto c = std::make_unique<eng::Collider>();
  c->shape = eng::phys::Shape::box({1.0f, 0.04f, 1.0f});
  c->centre = {0, 0.02f, 0};
  p.attach(std::move(c));
  return p;
}

TEST(VacuumGame, WalkingTheCleanerOverRubbishPicksItUp) {
  Housework h;
  // A walker as the scene's character is made: a body, and a capsule standing on her
  // origin, at the height her start gave her (0.274 in the house), above the ground.
  GameObject& her = h.w.create_object("Pusher");
  her.transform().set_world_pose_quiet({0, 0.274f, 0}, {1, 0, 0, 0});
  her.attach(mission_test::floating_body());
  auto capsule = std::make_unique<eng::CharacterBody>();
  capsule->centre = {0, 0.9f, 0};  // before attaching: physics takes it then
  eng::CharacterBody& walker = *capsule;
  her.attach(std::move(capsule));
  GameObject& nozzle = h.w.create_object("Nozzle", &her);
  auto trigger = std::make_unique<eng::Collider>();
  trigger->trigger = true;  // before attaching: physics takes it then
  trigger->shape = eng::phys::Shape::box({0.6f, 0.6f, 0.2f});
  trigger->centre = {0, 0, 0.1f};
  nozzle.attach(std::move(trigger));
  attach_script<VacumeCleaner>(nozzle);
  std::vector<eng::ObjectId> pieces;
  for (int i = 0; i < 3; ++i) pieces.push_back(rubbish(h.w, "Rubbish" + std::to_string(i), 0, 2.0f + 2.0f * i).id());
  const eng::ObjectId aside = rubbish(h.w, "Aside", 2, 3).id();
  h.frame();

  for (int i = 0; i < 60 * 4; ++i) {  // 8 m north at 2 m/s
    walker.move({0, 0, 2.0f / 60});
    h.frame();
  }
  EXPECT_NEAR(her.transform().position().z, 8, 1e-3);  // nothing stopped her
  EXPECT_EQ(h.ph->GarbageValue, 3);
  for (eng::ObjectId p : pieces) EXPECT_EQ(h.w.get(p), nullptr);
  EXPECT_NE(h.w.get(aside), nullptr);
}

}  // namespace
