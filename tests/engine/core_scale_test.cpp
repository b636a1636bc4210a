// The world's queues under load and at their limits: delayed calls in due order
// with cancels and chains, batch destruction, handles and statics that do not
// outlive their world, and the caps on loops that never wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;

namespace {

std::vector<std::string>& log_of_calls() {
  static std::vector<std::string> c;
  return c;
}

// Records its delayed calls and its destruction; its hooks let a case react.
class Timer : public Behaviour {
  ENG_SCRIPT_CLASS(Timer)
 public:
  std::function<void(Timer&)> on_destroy_fn;
  std::function<void(Timer&)> on_start_fn;
  Ref<GameObject> Other;
  bool use_other = false;
  void on_update() override {
    if (use_other) Other->set_active(true);
  }
  std::string who() const { return game_object().name(); }
  void A() { log_of_calls().push_back(who() + ".A"); }
  void B() { log_of_calls().push_back(who() + ".B"); }
  void Again() {
    log_of_calls().push_back(who() + ".Again");
    invoke("Again", 0);
  }
  void Takes(int) {}
  void on_start() override {
    if (on_start_fn) on_start_fn(*this);
  }
  void on_destroy() override {
    log_of_calls().push_back(who() + ":destroy");
    if (on_destroy_fn) on_destroy_fn(*this);
  }
};
ENG_SCRIPT(Timer) {
  s.field("Other", &Timer::Other);
  s.op("A", &Timer::A);
  s.op("B", &Timer::B);
  s.op("Again", &Timer::Again);
  s.op("Takes", &Timer::Takes);
}

Timer& add_timer(GameObject& o) {
  auto b = ScriptRegistry::instance().find("Timer")->create();
  auto* t = static_cast<Timer*>(b.get());
  o.attach(std::move(b));
  return *t;
}

struct ScaleTest : ::testing::Test {
  World world;
  test_support::TraceCapture cap;
  void SetUp() override {
    log_of_calls().clear();
    set_log_to_stderr(false);
    world.set_trace(&cap.writer);
  }
  void TearDown() override { set_log_to_stderr(true); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.begin_frame(1.0 / 60);
      world.run_frame();
    }
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& e : cap.events("log"))
      if (e["level"] == "error") out.push_back(e["msg"]);
    return out;
  }
};

}  // namespace

TEST_F(ScaleTest, DelayedCallsFallDueInDueThenPlacingOrderThroughCancels) {
  auto& x = add_timer(world.create_object("X"));
  auto& y = add_timer(world.create_object("Y"));
  frames(1);
  // Same due time: placing order; cancels by name and of a whole script are skipped
  // when they come up, and a call placed after a cancel still runs.
  x.invoke("B", 0.5f);
  y.invoke("A", 0.25f);
  x.invoke("A", 0.5f);
  y.invoke("B", 0.5f);
  x.invoke("A", 0.1f);
  y.cancel_invoke("B");
  x.cancel_invoke("A");
  EXPECT_FALSE(x.is_invoking("A"));
  EXPECT_TRUE(x.is_invoking("B"));
  x.invoke("A", 0.5f);
  EXPECT_EQ(world.pending_invokes(), 3u);
  frames(40);
  EXPECT_EQ(log_of_calls(), (std::vector<std::string>{"Y.A", "X.B", "X.A"}));
  EXPECT_EQ(world.pending_invokes(), 0u);

  // Thousands of far-off calls placed and cancelled leave nothing behind.
  for (int i = 0; i < 5000; ++i) {
    x.invoke("A", 1000);
    x.cancel_invoke();
  }
  EXPECT_FALSE(x.is_invoking());
  EXPECT_EQ(world.pending_invokes(), 0u);
}

TEST_F(ScaleTest, AnOperationTheScriptLacksIsNamedWhenPlacedAndTracedMissingWhenDue) {
  auto& x = add_timer(world.create_object("X"));
  frames(1);
  cap.mark();
  x.invoke("Againn", 0);
  x.invoke("Againn", 0);  // warned once
  x.invoke("Takes", 0);
  x.invoke("Nothing_Like_It", 0);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Timer: a delayed call of Againn will do nothing: Timer has no operation Againn "
                          "(did you mean Again?)",
                          "Timer: a delayed call of Takes will do nothing: Takes takes an integer, and a delayed call "
                          "passes none",
                          "Timer: a delayed call of Nothing_Like_It will do nothing: Timer has no operation "
                          "Nothing_Like_It"}));
  EXPECT_TRUE(x.is_invoking("Againn"));
  frames(1);
  std::vector<std::string> missing;
  for (const auto& e : cap.events("call")) {
    EXPECT_TRUE(e["missing"].get<bool>());
    missing.push_back(e["method"]);
  }
  EXPECT_EQ(missing, (std::vector<std::string>{"Againn", "Againn", "Takes", "Nothing_Like_It"}));
  EXPECT_TRUE(log_of_calls().empty());
}

TEST_F(ScaleTest, ADelayZeroChainRunsOncePerFrameAndIsStoppedWhenItNeverEnds) {
  auto& x = add_timer(world.create_object("X"));
  frames(1);
  x.invoke("Again", 0);
  frames(1000);
  EXPECT_EQ(log_of_calls().size(), 1000u);
  EXPECT_TRUE(errors().empty());
  frames(5);
  EXPECT_EQ(log_of_calls().size(), 1001u);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Timer.Again: stopped a chain of delayed calls that placed each other at delay 0"),
            std::string::npos);
  EXPECT_NE(errors()[0].find("belongs in update"), std::string::npos);
  EXPECT_FALSE(x.is_invoking());
  // A chain that waits between its links is no loop.
  x.invoke("Again", 0.5f);
  frames(2);
  EXPECT_EQ(log_of_calls().size(), 1001u);
}

TEST_F(ScaleTest, DestroyingABatchRunsChildrenFirstAndLeavesTheListsWhole) {
  auto& parent = world.create_object("P");
  std::vector<GameObject*> kids;
  for (int i = 0; i < 5; ++i) {
    auto& k = world.create_object("K" + std::to_string(i), &parent);
    add_timer(k).invoke("A", 0.01f);
    kids.push_back(&k);
  }
  auto& keep = world.create_object("Keep");
  auto& lone = world.create_object("Lone");
  add_timer(lone);
  add_timer(parent);
  frames(1);
  log_of_calls().clear();
  ObjectId k1 = kids[1]->id();
  world.destroy(*kids[1]);
  world.destroy(*kids[3]);
  world.destroy(lone);
  frames(1);
  EXPECT_EQ(log_of_calls(), (std::vector<std::string>{"K1:destroy", "K3:destroy", "Lone:destroy"}));
  EXPECT_EQ(world.get(k1), nullptr);
  ASSERT_EQ(parent.child_count(), 3);
  EXPECT_EQ(parent.child(1)->name(), "K2");
  EXPECT_EQ(world.roots(), (std::vector<GameObject*>{&parent, &keep}));
  EXPECT_EQ(world.pending_invokes(), 0u);  // the survivors' calls ran in the frame
  EXPECT_EQ(world.behaviours().size(), 4u);

  // A parent takes its children, last child first, then itself.
  log_of_calls().clear();
  world.destroy(*kids[4]);
  world.destroy(parent);
  frames(1);
  EXPECT_EQ(log_of_calls(), (std::vector<std::string>{"K4:destroy", "K2:destroy", "K0:destroy", "P:destroy"}));
  EXPECT_EQ(world.roots(), (std::vector<GameObject*>{&keep}));
  EXPECT_TRUE(world.behaviours().empty());
}

TEST_F(ScaleTest, HandlersThatDestroyEachOtherForeverAreCappedPerFrame) {
  // Each destroyed object makes a new one and destroys it: a loop without end.
  std::function<void(Timer&)> respawn = [&](Timer& t) {
    auto& n = world.create_object(t.who() + "+");
    add_timer(n).on_destroy_fn = respawn;
    world.destroy(n);
  };
  auto& first = world.create_object("D");
  add_timer(first).on_destroy_fn = respawn;
  frames(1);
  world.destroy(first);
  frames(1);
  EXPECT_EQ(log_of_calls().size(), 16u);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("destroy handlers kept destroying more objects for 16 rounds"), std::string::npos);
  frames(1);  // the rest go on in the next frame, still capped
  EXPECT_EQ(log_of_calls().size(), 32u);
}

TEST_F(ScaleTest, StartsThatActivateMoreStartsForeverAreCappedPerFrame) {
  std::function<void(Timer&)> spawn = [&](Timer& t) {
    add_timer(world.create_object(t.who() + "+")).on_start_fn = spawn;
  };
  add_timer(world.create_object("S")).on_start_fn = spawn;
  frames(1);
  ASSERT_FALSE(errors().empty());
  EXPECT_NE(errors()[0].find("start: scripts kept activating more scripts for 16 rounds"), std::string::npos);
}

TEST_F(ScaleTest, AFaultNamesClassFieldAndFileAndARepeatIsLoggedWithACount) {
  auto& x = add_timer(world.create_object("X"));
  x.set_source_file("content/scenes/Gameplay.json");
  x.use_other = true;
  frames(1);
  const std::string line = "Timer.update: field Timer.Other is not set (content/scenes/Gameplay.json)";
  EXPECT_EQ(errors(), (std::vector<std::string>{line}));
  frames(600);  // 10 s after the first line
  EXPECT_EQ(errors(), (std::vector<std::string>{line, line + " (and 599 more times)"}));
  // Every stop is still an "error" event of the trace.
  EXPECT_EQ(cap.events("error").size(), 601u);
  EXPECT_EQ(cap.events("error")[0]["msg"], "field Timer.Other is not set (content/scenes/Gameplay.json)");
}

TEST(WorldLifetime, HandlesAndStaticsDoNotReachIntoALaterWorld) {
  static WorldStatic<Ref<GameObject>> kept;
  static WorldStatic<int> mode{7};
  ObjectId old_id;
  {
    World a;
    GameObject& o = a.create_object("Old");
    kept = &o;
    mode = 3;
    old_id = o.id();
    EXPECT_EQ(kept.get(), &o);
    EXPECT_EQ(mode, 3);
  }
  EXPECT_FALSE(kept);
  EXPECT_EQ(mode, 7);
  World b;
  // The same slot of the new world holds an unrelated object: the old handle is gone.
  GameObject& fresh = b.create_object("New");
  EXPECT_EQ(fresh.id().index, old_id.index);
  EXPECT_EQ(b.get(old_id), nullptr);
  Ref<GameObject> stale;
  stale.set_id(old_id);
  EXPECT_EQ(stale.get(), nullptr);
}

TEST(WorldLifetime, WorldsEndingOutOfOrderLeaveTheCurrentOneSound) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  auto c = std::make_unique<World>();
  b.reset();  // the middle one first
  EXPECT_EQ(World::current(), c.get());
  c.reset();
  EXPECT_EQ(World::current(), a.get());
  a.reset();
  EXPECT_EQ(World::current(), nullptr);
}
