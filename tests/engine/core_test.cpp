// The scene graph, the frame order, delayed calls, sequences, scene loads and the
// guard, with the clock stepped by hand.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;

namespace {

// The list is a static, so it outlives each case and its world. SetUp clears it, and cases clear
// it again after building objects, because attaching a probe already pushes lines that would spoil
// the next exact comparison.
std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

// Records every lifecycle call as "name:event".
class Probe : public Behaviour {
  ENG_SCRIPT_CLASS(Probe)
 public:
  Ref<GameObject> Other;
  List<Ref<GameObject>> Items;
  // Both hooks start empty and are tested before the call, so a probe without one only records. A
  // hook gets its own probe and may throw a ScriptFault from inside the engine's call.
  std::function<void(Probe&)> on_update_fn;
  std::function<void(Probe&)> on_start_fn;
  std::string who() const { return game_object().name(); }
  void on_loaded() override { calls().push_back(who() + ":loaded"); }
  void on_enable() override { calls().push_back(who() + ":enabled"); }
  void on_disable() override { calls().push_back(who() + ":disabled"); }
  void on_start() override {
    calls().push_back(who() + ":start");
    if (on_start_fn) on_start_fn(*this);
  }
  void on_update() override {
    if (on_update_fn) on_update_fn(*this);
  }
  void on_destroy() override { calls().push_back(who() + ":destroy"); }
  void Ping() { calls().push_back(who() + ":Ping"); }
  void Fail() { Other->set_active(false); }
  // On an empty list the index throws a ScriptFault before set_active is reached, which gives the
  // guard something to catch.
  void Outside() { Items[3]->set_active(false); }
  // Each run places the next one at delay 0. That link waits for the following frame, so the chain
  // keeps one call pending until it is cancelled or its object goes.
  void Chain() {
    calls().push_back(who() + ":Chain");
    invoke("Chain", 0);
  }
};

// These strings are the names that invoke, is_invoking and find_op take. The field names also
// appear in reference lists as "Probe.Other" and "Probe.Items[0]", so renaming one means changing
// the expected values below.
ENG_SCRIPT(Probe) {
  s.field("Other", &Probe::Other);
  s.field("Items", &Probe::Items);
  s.op("Ping", &Probe::Ping);
  s.op("Fail", &Probe::Fail);
  s.op("Outside", &Probe::Outside);
  s.op("Chain", &Probe::Chain);
}

// Goes through the registry rather than constructing a Probe directly, so the script arrives with
// its registered class. The plain pointer is taken before the move, because b no longer holds the
// script afterwards. The reference is good only while the object keeps the script.
Probe& add_probe(GameObject& o) {
  auto b = ScriptRegistry::instance().find("Probe")->create();
  auto* p = static_cast<Probe*>(b.get());
  o.attach(std::move(b));
  return *p;
}

// Scenes built from lambdas.
class LambdaSource : public SceneSource {
 public:
  // The transparent comparison lets find take a string_view without building a std::string first.
  std::map<std::string, std::function<void(World&)>, std::less<>> scenes;
  bool has_scene(std::string_view n) const override { return scenes.find(n) != scenes.end(); }
  // The name must be one that has_scene accepts, since the result of find is used without a check.
  // The build itself reports no failure, so the error text is left untouched.
  bool build_scene(World& w, std::string_view n, std::string&) override {
    scenes.find(n)->second(w);
    return true;
  }
};

// Each case gets a fresh world, and time moves only through frames. Logging to stderr is off
// during a case because several provoke faults on purpose, and TearDown turns it back on for
// whatever runs next.
struct CoreTest : ::testing::Test {
  World world;
  void SetUp() override {
    calls().clear();
    set_log_to_stderr(false);
  }
  void TearDown() override { set_log_to_stderr(true); }
  // At the default step 30 frames make half a second and 60 make one, which is how the waits below
  // are counted. begin_frame sets the step before run_frame does the work, so the two stay paired
  // and in this order.
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      world.begin_frame(dt);
      world.run_frame();
    }
  }
};

}  // namespace

TEST_F(CoreTest, LifecycleOrderAndActivation) {
  LambdaSource src;
  src.scenes["A"] = [](World& w) {
    auto& root = w.create_object("Root");
    add_probe(root);
    auto& child = w.create_object("Child", &root);
    add_probe(child);
    auto& hidden = w.create_object("Hidden", &root);
    // Switched off before the probe is attached, so the probe is neither loaded nor enabled during
    // the scene load. In the other order it would add Hidden lines to the first list checked.
    hidden.set_active(false);
    add_probe(hidden);
  };
  world.set_scene_source(&src);
  ASSERT_TRUE(world.load_scene_now("A"));
  // Each object finishes loaded and enabled before its child begins. Start is absent here because
  // it waits for the next frame.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Root:loaded", "Root:enabled", "Child:loaded", "Child:enabled"}));
  calls().clear();
  frames(1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Root:start", "Child:start"}));
  calls().clear();

  GameObject* hidden = world.find_path("/Root/Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->active_in_hierarchy());
  hidden->set_active(true);  // first activation loads it, at once
  EXPECT_EQ(calls(), (std::vector<std::string>{"Hidden:loaded", "Hidden:enabled"}));
  calls().clear();
  // Switching the root off reaches every active descendant, parent first. Hidden is told as well,
  // but its own flag stays true: active_self is the object's own setting, while
  // active_in_hierarchy also needs every ancestor to be on.
  world.find_path("/Root")->set_active(false);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Root:disabled", "Child:disabled", "Hidden:disabled"}));
  EXPECT_TRUE(hidden->active_self());
  EXPECT_FALSE(hidden->active_in_hierarchy());
}

TEST_F(CoreTest, GuardStopsOneOperationAndTheFrameGoesOn) {
  auto& a = world.create_object("A");
  auto& p = add_probe(a);
  auto& b = world.create_object("B");
  add_probe(b);
  int updates = 0;
  p.on_update_fn = [&](Probe& self) {
    // Counted before the faulting line, so three frames must give 3 even though each update is cut
    // short. A script switched off after its first fault would leave the count at 1.
    ++updates;
    self.Other->set_active(true);  // never set: a fault, not a crash
  };
  frames(3);
  EXPECT_EQ(updates, 3);
  const OpInfo* outside = p.script_class()->find_op("Outside");
  // Items is empty, so Outside faults on index 3, and call_op reports that as false instead of
  // letting the exception out.
  EXPECT_FALSE(world.call_op(p, *outside, {}));
  EXPECT_TRUE(b.active_self());
}

TEST_F(CoreTest, DelayedCallsFallDueOnTheGameClock) {
  auto& a = world.create_object("A");
  auto& p = add_probe(a);
  frames(1);
  calls().clear();
  p.invoke("Ping", 0.5f);
  // No such operation is registered, so this call falls due with nothing to run. It must still
  // leave the queue, which the is_invoking check without a name confirms later.
  p.invoke("NoSuchOp", 0.25f);
  EXPECT_TRUE(p.is_invoking("Ping"));
  // Time here counts from the placing of the calls: 14 frames are about 0.233 s, and 16 more bring
  // it to 0.5 s.
  frames(14);  // t = 14/60 < 0.25
  EXPECT_TRUE(calls().empty());
  frames(16);  // t = 0.5
  EXPECT_EQ(calls(), (std::vector<std::string>{"A:Ping"}));
  EXPECT_FALSE(p.is_invoking());

  // Time scale 0 stops them; cancel removes them.
  calls().clear();
  p.invoke("Ping", 0.1f);
  world.set_time_scale(0);
  frames(60);
  EXPECT_TRUE(calls().empty());
  world.set_time_scale(1);
  // Cancelled only after the scale is back at 1. The 60 frames that follow are a full second of
  // game time, so a call of 0.1 s that was still queued would show up.
  p.cancel_invoke("Ping");
  frames(60);
  EXPECT_TRUE(calls().empty());

  // A chain that feeds itself at delay 0 runs once a frame, not forever in one frame.
  p.invoke("Chain", 0);
  frames(3);
  EXPECT_EQ(calls().size(), 3u);
  // The third link has already placed a fourth, which would otherwise log into the next check.
  p.cancel_invoke();

  // Destroying the object cancels its calls.
  calls().clear();
  p.invoke("Ping", 0.1f);
  // The object goes in the next frame, well before the 0.1 s are up, so Ping never appears.
  // Neither a nor p may be used after the frames below.
  world.destroy(a);
  frames(30);
  EXPECT_EQ(calls(), (std::vector<std::string>{"A:disabled", "A:destroy"}));
  EXPECT_EQ(world.pending_invokes(), 0u);
}

namespace {
// The coroutine keeps a reference to log, not a copy, so the vector must live until the sequence
// has ended or been stopped. Each line is pushed just after a wait ends, so the last entry tells
// which wait is still open.
Sequence steps(std::vector<std::string>& log) {
  log.push_back("begin");
  co_await next_frame();
  log.push_back("frame");
  co_await wait_seconds(1.0);
  log.push_back("game");
  co_await wait_realtime(0.5);
  log.push_back("real");
}
}  // namespace

TEST_F(CoreTest, SequencesWaitFramesGameAndRealTime) {
  auto& a = world.create_object("A");
  auto& p = add_probe(a);
  frames(1);
  std::vector<std::string> log;
  p.start_sequence("steps", steps(log));
  EXPECT_EQ(log, (std::vector<std::string>{"begin"}));  // runs at once to its first wait
  frames(1);
  EXPECT_EQ(log.back(), "frame");
  world.set_time_scale(0);
  // Two seconds of steps pass, but wait_seconds counts scaled time and gains nothing. After the
  // scale returns, 59 frames are about 0.983 s, still short, and the 60th completes the second.
  frames(120);  // game time stands still
  EXPECT_EQ(log.back(), "frame");
  world.set_time_scale(1);
  frames(59);
  EXPECT_EQ(log.back(), "frame");
  frames(1);
  EXPECT_EQ(log.back(), "game");
  world.set_time_scale(0);  // real-time waits go on while paused
  frames(30);
  EXPECT_EQ(log.back(), "real");
  EXPECT_EQ(world.running_sequences(), 0u);
}

TEST_F(CoreTest, SequenceEndsWithItsObject) {
  auto& a = world.create_object("A");
  auto& p = add_probe(a);
  frames(1);
  std::vector<std::string> log;
  p.start_sequence("steps", steps(log));
  // The sequence is at its next_frame wait, so a single frame would have added "frame".
  // Deactivating the object is enough to end it; nothing is destroyed here.
  a.set_active(false);
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(world.running_sequences(), 0u);
}

TEST_F(CoreTest, AsyncSceneLoadWaitsForActivation) {
  LambdaSource src;
  src.scenes["A"] = [](World& w) { add_probe(w.create_object("InA")); };
  src.scenes["B"] = [](World& w) { add_probe(w.create_object("InB")); };
  world.set_scene_source(&src);
  world.set_load_seconds(0.5);
  ASSERT_TRUE(world.load_scene_now("A"));
  auto& keep = world.create_object("Keep");
  // Without this mark, Keep would go with scene A at the switch, as InA does.
  world.mark_persistent(keep);
  frames(1);
  auto op = world.load_scene_async("B");
  op->set_allow_activation(false);
  // Twice the load time of 0.5 s, so progress has stopped at 0.9 because activation is held back
  // and not because loading needs longer. The old scene stays active until the switch is allowed,
  // and then one frame is enough.
  frames(60);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(world.active_scene(), "A");
  op->set_allow_activation(true);
  frames(1);
  EXPECT_TRUE(op->is_done());
  EXPECT_EQ(world.active_scene(), "B");
  EXPECT_EQ(world.find_path("/InA"), nullptr);
  EXPECT_NE(world.find_path("/InB"), nullptr);
  EXPECT_NE(world.find_path("/Keep"), nullptr);

  // A name the build lacks: an error line, the scene stays.
  auto bad = world.load_scene_async("Nowhere");
  frames(120);
  EXPECT_FALSE(bad->is_done());
  EXPECT_EQ(world.active_scene(), "B");
}

TEST_F(CoreTest, RefsAndListsReadGoneAsUnset) {
  auto& a = world.create_object("A");
  auto& p = add_probe(a);
  auto& o = world.create_object("O");
  p.Other = &o;
  p.Items.items().push_back(Ref<GameObject>(&o));
  std::vector<std::string> refs;
  world.refs_of(o.id(), refs);
  EXPECT_EQ(refs, (std::vector<std::string>{"Probe.Other", "Probe.Items[0]"}));
  world.destroy(o);
  frames(1);
  EXPECT_FALSE(p.Other);
  EXPECT_THROW((void)p.Other->name(), ScriptFault);
  // The list was given one entry, so 1 is just past its end and -1 lies before its start. Both
  // throw a ScriptFault that a guard can catch, instead of reading outside the storage.
  EXPECT_THROW((void)p.Items[1], ScriptFault);
  EXPECT_THROW((void)p.Items[-1], ScriptFault);
}

TEST_F(CoreTest, TransformEulerAndParenting) {
  auto& parent = world.create_object("P");
  auto& child = world.create_object("C", &parent);
  parent.transform().set_position({10, 0, 0});
  parent.transform().set_euler_angles({0, 90, 0});
  // The parent's quarter turn about y carries the child's +z onto +x, so the child stands at 10 +
  // 1 = 11 on x and 0 on z.
  child.transform().set_local_position({0, 0, 1});
  glm::vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 11, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  glm::vec3 e = child.transform().euler_angles();
  EXPECT_NEAR(e.y, 90, 1e-3);
  for (glm::vec3 d : {glm::vec3(30, 0, 0), glm::vec3(0, 45, 0), glm::vec3(10, 20, 30), glm::vec3(0, 270, 0)}) {
    glm::vec3 back = euler_from_quat(quat_from_euler(d));
    glm::quat q1 = quat_from_euler(d), q2 = quat_from_euler(back);
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1 and only its size is compared. The angles themselves may differ from those put in.
    EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-5);
  }
  // z first, then x, then y: a heading alone reads back as a heading, a camera's three
  // angles read back as they were written.
  struct Case {
    glm::vec3 set, read;
  };
  // Angles read back in the range from 0 to 360, so -90 becomes 270 and -10 becomes 350.
  for (const Case& c : {Case{{0, -180, 0}, {0, 180, 0}}, Case{{0, -90, 0}, {0, 270, 0}},
                        Case{{21.519f, 27.97f, 0.91f}, {21.519f, 27.97f, 0.91f}}, Case{{-10, 0, 0}, {350, 0, 0}}}) {
    glm::vec3 back = euler_from_quat(quat_from_euler(c.set));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.read[i], 1e-3) << c.set.x << " " << c.set.y << " " << c.set.z;
  }
  // The turn about z takes +x to +y, and the turn about y leaves that alone. With y applied first
  // the result would be -z, so this line fixes the order.
  glm::vec3 right = quat_from_euler({0, 90, 90}) * glm::vec3(1, 0, 0);  // z turns it up, y keeps it up
  EXPECT_NEAR(glm::length(right - glm::vec3(0, 1, 0)), 0, 1e-5);
  // The child stands at x = 11 under a parent turned by 90 degrees. The heading checked is the
  // world one, so look_at has to make up for the parent's turn.
  child.transform().look_at({11, 0, 5});  // straight ahead along +z
  EXPECT_NEAR(child.transform().euler_angles().y, 0, 1e-3);
  auto& spin = world.create_object("S");
  spin.transform().set_position({1, 0, 0});
  spin.transform().rotate_around({0, 0, 0}, {0, 1, 0}, 90);
  EXPECT_NEAR(spin.transform().position().z, -1, 1e-4);
}

TEST_F(CoreTest, WorldPoseFollowsEveryAncestorAfterItWasRead) {
  auto& root = world.create_object("R");
  auto& mid = world.create_object("M", &root);
  auto& leaf = world.create_object("L", &mid);
  leaf.transform().set_local_position({0, 0, 1});
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-4f; };
  // This read matters: if a pose is kept from it, the changes below must make that pose stale,
  // even when they happen two levels above the leaf.
  EXPECT_TRUE(near(leaf.transform().position(), {0, 0, 1}));
  root.transform().set_position({5, 0, 0});  // two levels up, after a read
  EXPECT_TRUE(near(leaf.transform().position(), {5, 0, 1}));
  mid.transform().set_local_euler_angles({0, 90, 0});
  // The middle object stands at x = 5 and its turn carries the leaf's +z onto +x, giving 6.
  EXPECT_TRUE(near(leaf.transform().position(), {6, 0, 0}));
  auto& other = world.create_object("O");
  other.transform().set_position({0, 3, 0});
  // Passing false keeps the local pose, so the leaf lands at the new parent's (0, 3, 0) plus the
  // turned offset (1, 0, 0). The move also takes mid out from under the root, so it survives the
  // destruction that follows.
  mid.set_parent(&other, false);  // the same local pose under a new parent
  EXPECT_TRUE(near(leaf.transform().position(), {1, 3, 0}));
  world.destroy(root);
  frames(1);
  auto& fresh = world.create_object("F");  // made after an object was freed
  fresh.transform().set_position({0, 0, 7});
  mid.set_parent(&fresh, false);
  EXPECT_TRUE(near(leaf.transform().position(), {1, 0, 7}));
}

namespace {
// Component types for the casts: a base, a kind of it, one unrelated, and a kind whose
// Component part does not start the object.
class CastBase : public Component {
  ENG_COMPONENT(cast_base)
};
class CastKind : public CastBase {
  ENG_COMPONENT(cast_kind)
};
class CastOther : public Component {
  ENG_COMPONENT(cast_other)
};
// Has a virtual function and data of its own, so as first base it pushes the CastKind part of
// CastShifted away from the start of the object. A lookup that handed back the object's address
// unadjusted would then give a wrong pointer.
struct CastPad {
  virtual ~CastPad() = default;
  long pad[3] = {1, 2, 3};
};
class CastShifted : public CastPad, public CastKind {
  ENG_COMPONENT(cast_shifted)
};
}  // namespace

TEST_F(CoreTest, ComponentLookupsAnswerAsTheCastWouldEveryTime) {
  auto& plain = world.create_object("Plain");
  auto& base = plain.add_component<CastBase>();
  auto& mixed = world.create_object("Mixed");
  mixed.add_component<CastOther>();
  auto& shifted = mixed.add_component<CastShifted>();
  for (int round = 0; round < 3; ++round) {  // the first asks the cast, the others the memory
    EXPECT_EQ(plain.get_component<CastBase>(), &base);
    EXPECT_EQ(plain.get_component<CastKind>(), nullptr);
    // The expected value is a static_cast, which applies the offset. The later rounds check that a
    // remembered answer carries the same offset, and that a remembered "not found" stays null.
    EXPECT_EQ(mixed.get_component<CastBase>(), static_cast<CastBase*>(&shifted));
    EXPECT_EQ(mixed.get_component<CastKind>(), static_cast<CastKind*>(&shifted));
    EXPECT_EQ(mixed.get_component<CastShifted>(), &shifted);
    EXPECT_EQ(plain.get_component<CastOther>(), nullptr);
    Ref<CastBase> by_serial(static_cast<CastBase*>(&shifted));
    EXPECT_EQ(by_serial.get(), static_cast<CastBase*>(&shifted));
  }
}

namespace {
// The load is taken by value, so the suspended coroutine shares ownership of it. The log is only
// referenced and must outlive the sequence.
Sequence await_load(std::shared_ptr<AsyncLoad> op, std::vector<std::string>& log) {
  co_await wait_load(op);
  log.push_back("loaded");
}
}  // namespace

TEST_F(CoreTest, SequenceWaitsForALoadAndSurvivesOnAKeptObject) {
  LambdaSource src;
  src.scenes["A"] = [](World&) {};
  src.scenes["B"] = [](World&) {};
  world.set_scene_source(&src);
  ASSERT_TRUE(world.load_scene_now("A"));
  auto& keep = world.create_object("Keep");
  auto& p = add_probe(keep);
  // The sequence runs on this object's probe, so the object has to survive the switch from A to B
  // for the wait to finish.
  world.mark_persistent(keep);
  frames(1);
  std::vector<std::string> log;
  auto op = world.load_scene_async("B");
  p.start_sequence("await", await_load(op, log));
  frames(29);  // 0.5 s to reach 0.9, a frame to be seen, then the switch
  EXPECT_TRUE(log.empty());
  frames(3);
  EXPECT_TRUE(op->is_done());
  EXPECT_EQ(log, (std::vector<std::string>{"loaded"}));
}

// The trace's "ref" lists follow the script fields as they change.
TEST_F(CoreTest, TraceRefsFollowFieldWrites) {
  test_support::TraceCapture cap;
  world.set_trace(&cap.writer);
  GameObject& a = world.create_object("A");
  GameObject& b = world.create_object("B");
  GameObject& holder = world.create_object("Holder");
  Probe& p = add_probe(holder);
  // Moves the object to make the trace write a "move" event and returns that event's reference
  // list. With no event it returns a null value, which differs from an empty array, so a missing
  // event fails the comparison instead of passing for "no references".
  auto refs = [&](GameObject& o) {
    cap.mark();
    o.transform().set_position({1, 2, 3});
    auto moves = cap.events("move");
    return moves.empty() ? nlohmann::json() : moves.back()["ref"];
  };
  using nlohmann::json;
  EXPECT_EQ(refs(a), json::array());
  p.Other = &a;
  EXPECT_EQ(refs(a), json::array({"Probe.Other"}));
  p.Items.items().push_back(Ref<GameObject>(&a));
  p.Items.items().push_back(Ref<GameObject>(&b));
  EXPECT_EQ(refs(a), json::array({"Probe.Other", "Probe.Items[0]"}));
  EXPECT_EQ(refs(b), json::array({"Probe.Items[1]"}));
  p.Other = &b;
  p.Items[0] = &b;
  EXPECT_EQ(refs(a), json::array());
  // The list follows the order in which the fields were registered, then the index within a list.
  EXPECT_EQ(refs(b), json::array({"Probe.Other", "Probe.Items[0]", "Probe.Items[1]"}));
  // No frame runs before the check, so the references must drop out as soon as destroy is called,
  // not when the object is freed.
  world.destroy(holder);  // a script on its way out references nothing
  EXPECT_EQ(refs(b), json::array());
  // The capture is local and ends before the fixture's world does, so the world must let go of the
  // writer first.
  world.set_trace(nullptr);
}

// The lookups by tag and by script class answer as a walk of the hierarchy and of
// the scripts would, however the objects came, went or changed since the last look.
TEST_F(CoreTest, FindWithTagAndFindScriptFollowTheWorldAsItChanges) {
  auto& a = world.create_object("A");
  auto& b = world.create_object("B");
  auto& late = world.create_object("Late", &a);  // made last, but under the first root
  b.set_tag("Player");
  late.set_tag("Player");
  // Order in the hierarchy decides, not order of creation: the walk goes A, Late, B.
  EXPECT_EQ(world.find_with_tag("Player"), &late);
  a.set_active(false);
  // Late is still tagged, but its parent is off. Only objects active in the hierarchy are found,
  // so the answer falls to B.
  EXPECT_EQ(world.find_with_tag("Player"), &b);
  // Destroyed objects drop out of the lookup at once, before any frame has freed them.
  world.destroy(b);
  EXPECT_EQ(world.find_with_tag("Player"), nullptr);
  a.set_active(true);
  late.set_tag("Other");
  EXPECT_EQ(world.find_with_tag("Player"), nullptr);
  EXPECT_EQ(world.find_with_tag("Other"), &late);
  EXPECT_EQ(world.find_with_tag("Untagged"), &a);
  late.set_tag("Player");  // back to a tag it had: found there again, no longer under the other
  EXPECT_EQ(world.find_with_tag("Player"), &late);
  EXPECT_EQ(world.find_with_tag("Other"), nullptr);
  late.set_tag("Other");

  EXPECT_EQ(world.find_script("Probe"), nullptr);
  EXPECT_EQ(world.find_script<Probe>(), nullptr);
  Probe& second = add_probe(world.create_object("Second"));
  EXPECT_EQ(world.find_script("Probe"), &second);
  EXPECT_EQ(world.find_script<Probe>(), &second);
  Probe& first = add_probe(late);  // an earlier script stays first
  // Unlike tags, scripts answer in the order they were attached. Late comes before Second in the
  // hierarchy, yet its newer probe is found only once the older one is destroyed.
  EXPECT_EQ(world.find_script<Probe>(), &second);
  world.destroy(second.game_object());
  EXPECT_EQ(world.find_script("Probe"), &first);
  EXPECT_EQ(world.find_script<Probe>(), &first);
  frames(1);  // the destroyed objects are freed
  // Asked again because freeing happens in a later step than the destroy call, and the answer must
  // not change when the dead entries are removed.
  EXPECT_EQ(world.find_script<Probe>(), &first);
  EXPECT_EQ(world.find_with_tag("Other"), &late);
}
