// Sound sources, the listener, animation controllers and their clip events, with
// the clock stepped by hand at 60 frames a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/content/library.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;

namespace {

// One list serves the whole test process, because the static outlives each test. Whoever reads it
// must clear it first: Fixture::SetUp does so, and LoadedSceneRunsClipEventsAndPlaysOnAwake, which
// has no Fixture, does it by hand.
std::vector<std::string>& anim_calls() {
  static std::vector<std::string> c;
  return c;
}

// Target of the clip events. Each operation appends its name, its argument if it has one, and the
// current world's frame number, so a single string such as "Step1@30" proves what was called, with
// what argument and when.
class AnimProbe : public Behaviour {
  ENG_SCRIPT_CLASS(AnimProbe)
 public:
  // Lets a test act from inside the event call. Done() records itself before it calls this hook,
  // so the entry is in the list even when the hook changes the animator's state. Left empty, it is
  // skipped.
  std::function<void()> on_done;
  void Done() {
    anim_calls().push_back(fmt::format("Done@{}", World::current()->clock().frame()));
    if (on_done) on_done();
  }
  void Step(int i) { anim_calls().push_back(fmt::format("Step{}@{}", i, World::current()->clock().frame())); }
};

// These strings are the names that bind() and the JSON scenes in this file use, so renaming one
// here breaks the bindings and the expected "did you mean" text.
ENG_SCRIPT(AnimProbe) {
  s.op("Done", &AnimProbe::Done);
  s.op("Step", &AnimProbe::Step);
}

using Capture = test_support::TraceCapture;

// Common base of the audio and animation tests: a world whose trace goes to a capture, plus one
// object that carries the probe script for clip events to call.
struct Fixture : ::testing::Test {
  World world;
  Capture cap;
  GameObject* probe_obj = nullptr;
  AnimProbe* probe = nullptr;

  void SetUp() override {
    // Some tests provoke errors on purpose. They are read back from the capture, so stderr stays
    // quiet until TearDown turns it on again.
    set_log_to_stderr(false);
    anim_calls().clear();
    // The capture is connected before the first object exists, so what a test does afterwards can
    // be read back with cap.events().
    world.set_trace(&cap.writer);
    probe_obj = &world.create_object("Probe");
    // The script comes from the registry under the same name that bind() puts into its bindings.
    // The typed pointer has to be taken before the move, since attach() receives the unique_ptr
    // and the local one is empty afterwards.
    auto b = ScriptRegistry::instance().find("AnimProbe")->create();
    probe = static_cast<AnimProbe*>(b.get());
    probe_obj->attach(std::move(b));
  }
  void TearDown() override {
    set_log_to_stderr(true);
    // The library is a process-wide singleton, so clips left in it would be visible to the tests
    // that follow.
    AudioLibrary::instance().clear();
  }
  // Steps the clock by n sixtieths of a second, so 60 calls make one second. begin_frame comes
  // first because it receives the time step that run_frame then works with. In a new world the
  // first step is frame 1, which is why an event at 0.5 s shows up as frame 30.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.begin_frame(1.0 / 60);
      world.run_frame();
    }
  }
  // Describes a call by object id, script name and operation name and holds no pointer to the
  // probe. The default argument is empty, which suits Done; Step needs an integer.
  OpBinding bind(std::string op, OpArg arg = {}) {
    OpBinding b;
    b.target = probe_obj->id();
    b.script = "AnimProbe";
    b.op = std::move(op);
    b.arg = std::move(arg);
    return b;
  }
};

// ---------------------------------------------------------------------------
// Audio

struct AudioTest : Fixture {
  // The base runs first, then the two clips are added. At 60 frames a second Click lasts 30 frames
  // and Bg 480, and the frame counts in the tests below rest on these lengths.
  void SetUp() override {
    Fixture::SetUp();
    AudioLibrary::instance().add({"Click", 0.5});
    AudioLibrary::instance().add({"Bg", 8.0});
  }
};

TEST_F(AudioTest, CallsAreTracedAndVolumeClamps) {
  auto& src = world.create_object("Sfx").add_component<AudioSource>();
  src.set_clip("Bg");
  // The source's own clip is Bg, yet the event must name Click: a one-shot brings its own clip and
  // leaves the assigned one for play().
  src.play_one_shot("Click", 0.5f);
  src.set_volume(0.3f);
  // Above the upper limit, so the value is cut to 1, and the trace shows the clamped number, not
  // the 4 that was passed.
  src.set_volume(4);
  src.play();
  src.stop();
  auto ev = cap.events("audio");
  // Six calls follow the creation of the source but five events are expected, because set_clip
  // leaves none.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0]["op"], "oneshot");
  EXPECT_EQ(ev[0]["clip"], "Click");
  EXPECT_EQ(ev[0]["obj"], "/Sfx");
  EXPECT_EQ(ev[1]["op"], "volume");
  // The float 0.3f widened to double is about 0.300000012, so this exact comparison holds only if
  // the trace writes the short decimal form.
  EXPECT_EQ(ev[1]["v"], 0.3);
  EXPECT_EQ(ev[2]["v"], 1);
  EXPECT_EQ(ev[3]["op"], "play");
  EXPECT_EQ(ev[3]["clip"], "Bg");
  EXPECT_EQ(ev[4]["op"], "stop");
  EXPECT_FALSE(ev[4].contains("clip"));
}

TEST_F(AudioTest, PlayingEndsAfterTheClipsRealTimeUnlessLooping) {
  auto& obj = world.create_object("Src");
  auto& src = obj.add_component<AudioSource>();
  auto& music = world.create_object("Music").add_component<AudioSource>();
  music.set_clip("Bg");
  // Set before play(), so the music already loops when it starts.
  music.loop = true;
  music.play();
  src.set_clip("Click");
  world.set_time_scale(0);  // sound runs on real time: a pause does not hold it
  src.play();
  // A one-shot sounds beside the clip the source is already playing and does not replace it. With
  // the music that makes three sounds at once.
  src.play_one_shot("Click", 0.5f);
  EXPECT_TRUE(src.is_playing());
  auto now = playing_sounds(world);
  ASSERT_EQ(now.size(), 3u);
  // The indexes follow the order in which the sounds were started: music, Click, one-shot. Src was
  // created before Music, so creation order would fail here.
  EXPECT_TRUE(now[0].loop);
  EXPECT_TRUE(now[2].one_shot);
  EXPECT_FLOAT_EQ(now[2].gain, 0.5f);
  // 29 frames are about 0.483 s, just short of Click's 0.5 s. The next frame reaches the end,
  // which pins the stop to one exact frame.
  frames(29);
  EXPECT_TRUE(src.is_playing());
  frames(1);  // 0.5 s of real time
  EXPECT_FALSE(src.is_playing());
  EXPECT_EQ(playing_sounds(world).size(), 1u);  // only the music
  // 600 frames are 10 s, longer than Bg's 8 s, so without looping the music would have ended by
  // now.
  frames(600);
  EXPECT_TRUE(music.is_playing());
  // Deactivating the object silences even a looping source and takes it out of the list of playing
  // sounds.
  music.game_object().set_active(false);
  EXPECT_FALSE(music.is_playing());
  EXPECT_TRUE(playing_sounds(world).empty());
}

TEST_F(AudioTest, InactiveOrClipLessSourcePlaysNothingAndPlayOnAwakeReplays) {
  auto& obj = world.create_object("Fx");
  obj.set_active(false);
  // Built by hand so that clip and play_on_awake are in place before attach(). The object is
  // inactive at that point, so attaching starts nothing, and the reference is taken before
  // ownership moves.
  auto src_owned = std::make_unique<AudioSource>();
  AudioSource& src = *src_owned;
  src.set_clip("Click");
  src.play_on_awake = true;
  obj.attach(std::move(src_owned));
  // The call makes no sound on an inactive object but is still traced, which gives the first of
  // the three events counted below.
  src.play();
  EXPECT_FALSE(src.is_playing());
  obj.set_active(true);
  EXPECT_TRUE(src.is_playing());
  // The second activation must start the clip again, so play_on_awake applies to each activation
  // and not just the first. Switching off adds no audio event, or the count would exceed three.
  obj.set_active(false);
  obj.set_active(true);
  auto plays = cap.events("audio");
  EXPECT_EQ(plays.size(), 3u);  // the inactive call, then one per activation

  // Here the object is active but no clip was set, which is the other reason for a play() that
  // starts nothing.
  auto& none = world.create_object("None").add_component<AudioSource>();
  none.play();
  EXPECT_FALSE(none.is_playing());
}

TEST_F(AudioTest, GlobalVolumeIsPerWorldAndTraced) {
  EXPECT_FLOAT_EQ(global_volume(world), 1);
  // The two limits come out as 0 and 1: zero is a valid volume and passes through, while 1.5 is
  // cut to 1.
  set_global_volume(world, 0);
  set_global_volume(world, 1.5f);
  set_global_volume(world, 0.25f);
  // The listener call takes no world, so this shows that it reads the same value that was set on
  // the fixture's world.
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
  auto ev = cap.events("listener");
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0]["v"], 0);
  EXPECT_EQ(ev[1]["v"], 1);
  {
    // A second world created while the first still stands at 0.25 starts at full volume, so the
    // setting cannot live in a global.
    World next;
    EXPECT_FLOAT_EQ(global_volume(next), 1);
  }
}

// ---------------------------------------------------------------------------
// Animation

struct AnimTest : Fixture {
  // Idle, Cooking (a 5 s clip with an event at its end) and Stir (looping every 2 s,
  // an event at 0.5 s); the flag Cook leads to Cooking and back.
  Animator& make(GameObject& obj, bool loop_cooking = false) {
    // The animator is filled in before attach(), so it is complete when the object takes it over.
    // No default state is named, and the tests then find it in Idle, the first one declared.
    auto owned = std::make_unique<Animator>();
    Animator& a = *owned;
    for (const char* p : {"Cook", "Walk"}) a.declare_param(p);
    for (const char* s : {"Idle", "Cooking", "Stir"}) a.declare_state(s);
    // The event time equals the clip length, so it sits on the very last instant: 5 s is 300
    // frames after entering the state. With loop_cooking the same clip starts over instead of
    // ending there.
    a.add_clip({"Cooking", "Cooking", 5.0, loop_cooking, {{5.0, bind("Done")}}});
    a.add_clip({"Stir", "Stir", 2.0, true, {{0.5, bind("Step", {ArgKind::Int, 1})}}});
    // A transition gives a flag, a value and a target state, with no source state. Setting Cook to
    // true leads to Cooking and setting it to false leads back to Idle.
    a.add_transition({"Cook", true, "Cooking"});
    a.add_transition({"Cook", false, "Idle"});
    obj.attach(std::move(owned));
    return a;
  }
};

TEST_F(AnimTest, ClipEventFiresOnceAtItsTime) {
  Animator& a = make(world.create_object("Mother"));
  EXPECT_EQ(a.state(), "Idle");
  frames(60);  // t = 1
  a.set_bool("Cook", true);
  // The state changes inside set_bool itself, with no frame in between, so the clip's time counts
  // from this moment.
  EXPECT_EQ(a.state(), "Cooking");
  // 60 + 299 = 359 frames, one short of the event. The following single frame makes it 360, the
  // number in the expected entry.
  frames(299);
  EXPECT_TRUE(anim_calls().empty());
  frames(1);  // t = 6: 5 s after the flag
  EXPECT_EQ(anim_calls(), std::vector<std::string>{"Done@360"});
  frames(600);
  EXPECT_EQ(anim_calls().size(), 1u);
  a.set_bool("Cook", true);  // already cooking: no new round
  // 400 frames exceed the 300 that a fresh round would need, so a restart caused by setting the
  // flag again would show up as a second entry.
  frames(400);
  EXPECT_EQ(anim_calls().size(), 1u);
}

TEST_F(AnimTest, LoopingClipFiresEachRound) {
  Animator& a = make(world.create_object("Mother"));
  a.play("Stir");
  // The total is 270 frames, which ends exactly on the third event: 0.5 s is frame 30, and each 2
  // s round adds 120.
  frames(30 + 120 * 2);  // 0.5, 2.5, 4.5
  EXPECT_EQ(anim_calls(), (std::vector<std::string>{"Step1@30", "Step1@150", "Step1@270"}));
}

TEST_F(AnimTest, StoppedControllerOrOtherStateFiresNothing) {
  // One row is one way to stop a clip halfway. A null resume leaves the animator interrupted, and
  // an empty expect means that no event may arrive.
  struct Case {
    const char* name;
    std::function<void(Animator&)> interrupt;
    std::function<void(Animator&)> resume;
    std::vector<std::string> expect;
  };
  const Case cases[] = {
      {"disabled", [](Animator& a) { a.set_enabled(false); }, nullptr, {}},
      {"inactive", [](Animator& a) { a.game_object().set_active(false); }, nullptr, {}},
      {"other state", [](Animator& a) { a.play("Idle"); }, nullptr, {}},
      // Cook is still true when it comes back, so it re-enters Cooking from the start.
      {"reactivated",
       [](Animator& a) { a.game_object().set_active(false); },
       [](Animator& a) { a.game_object().set_active(true); },
       {"Done@720"}},
  };
  for (const auto& c : cases) {
    anim_calls().clear();
    GameObject& obj = world.create_object(c.name);
    Animator& a = make(obj);
    a.set_bool("Cook", true);
    // The cases share one world and its frame counter keeps running, so expected frames are
    // computed from the start of each case.
    const long start = world.clock().frame();
    // 120 frames are 2 s into a 5 s clip, so the event is still pending when the interruption
    // comes.
    frames(120);
    c.interrupt(a);
    frames(120);
    if (c.resume) c.resume(a);
    // Only 180 frames of the clip were left, so 700 more give a wrongly surviving event ample time
    // to fire.
    frames(700);
    std::vector<std::string> want;
    // Just the first five characters, "Done@", are taken from the table; its number is replaced.
    // The resume comes 240 frames after the start, and re-entering Cooking costs the full 300
    // again, so the event is due at start + 540. Continuing from the old position would give start
    // + 420.
    for (const auto& e : c.expect) want.push_back(e.substr(0, 5) + std::to_string(start + 240 + 300));
    EXPECT_EQ(anim_calls(), want) << c.name;
    // Removes this case's animator, so that it cannot write into the list that the next case
    // checks.
    world.destroy(obj);
  }
}

TEST_F(AnimTest, HandlerThatPlaysAnotherStateDropsTheLoop) {
  Animator& a = make(world.create_object("Mother"), true);
  // The handler changes the state while the animator is still delivering the event, just when the
  // looping clip would begin its next round.
  probe->on_done = [&] { a.play("Idle"); };
  a.play("Cooking");
  // Enough for three rounds, at frames 300, 600 and 900, if the loop went on.
  frames(1000);
  EXPECT_EQ(anim_calls(), std::vector<std::string>{"Done@300"});  // the loop was dropped with the state
}

TEST_F(AnimTest, CallsAreTracedAndUndeclaredNamesLogErrors) {
  Animator& a = make(world.create_object("Mother"));
  a.set_bool("Walk", true);
  a.set_bool("Walk", true);  // every set is an event
  a.set_bool("Run", true);
  // Reading an undeclared flag gives false and logs an error too. That makes three log entries:
  // the set, this read, and the failed play of Dance.
  EXPECT_FALSE(a.get_bool("Run"));
  a.play("Cooking");
  a.play("Dance");
  a.set_avatar("PlayerHusband");
  a.set_enabled(false);
  EXPECT_TRUE(a.get_bool("Walk"));
  // The failed play of Dance leaves the state as it was, and disabling the animator erases neither
  // state nor flags.
  EXPECT_EQ(a.state(), "Cooking");

  auto ev = cap.events("anim");
  // Two sets of Walk, one play, the avatar and the disabling. Calls with undeclared names go to
  // the log and add no anim event.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0]["param"], "Walk");
  EXPECT_EQ(ev[0]["v"], true);
  EXPECT_EQ(ev[0]["obj"], "/Mother");
  EXPECT_EQ(ev[2]["play"], "Cooking");
  EXPECT_EQ(ev[3]["avatar"], "PlayerHusband");
  EXPECT_EQ(ev[4]["enabled"], false);
  auto logs = cap.events("log");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0]["msg"], "Parameter 'Run' does not exist.");
  EXPECT_EQ(logs[0]["level"], "error");
  EXPECT_EQ(logs[2]["msg"], "Animator.Play: state 'Dance' could not be found");
}

TEST_F(AnimTest, DestroyedControllerLeavesNothingQueued) {
  GameObject& obj = world.create_object("Mother");
  Animator& a = make(obj);
  a.play("Stir");
  // Entering Stir puts a single entry in the queue: the coming event, not one for each future
  // round.
  ASSERT_EQ(world.module<ClipEventQueue>().pending(), 1u);
  world.destroy(obj);
  // The queue is checked after one more frame has run, not directly after destroy().
  frames(1);
  EXPECT_EQ(world.module<ClipEventQueue>().pending(), 0u);
  // Step was due 30 frames after the play, so 200 frames would reveal a call from the destroyed
  // animator.
  frames(200);
  EXPECT_TRUE(anim_calls().empty());
}

// ---------------------------------------------------------------------------
// Render data

TEST(RenderCamera, ActiveCameraIsTheEnabledOneOnAnActiveObjectWithTheHighestDepth) {
  World world;
  // The explicit Camera& return type matters: without it the lambda would return a copy, and the
  // address comparisons below would fail.
  auto cam = [&](const char* name, float depth) -> Camera& {
    Camera& c = world.create_object(name).add_component<Camera>();
    c.depth = depth;
    return c;
  };
  EXPECT_EQ(active_camera(world), nullptr);
  Camera& main = cam("Main", 0);
  Camera& cut = cam("Cut", 5);
  Camera& off = cam("Off", 9);
  // Off has the greatest depth of all, so it would win if disabled cameras were not skipped.
  off.enabled = false;
  EXPECT_EQ(active_camera(world), &cut);
  cut.game_object().set_active(false);
  EXPECT_EQ(active_camera(world), &main);
  Camera& same = cam("Same", 0);
  EXPECT_EQ(active_camera(world), &same);  // equal depth: the later one
}

// ---------------------------------------------------------------------------
// Loaders

// A one-scene content directory: /Probe with the probe script, then one object per
// entry of `members`, each on its own line (line 5 + index).
struct OneScene {
  std::filesystem::path dir;
  explicit OneScene(const std::vector<std::string>& members) {
    // The process id keeps test processes that run side by side out of each other's directory, and
    // the removal below clears leftovers of an earlier run with the same id.
    dir = std::filesystem::temp_directory_path() / ("audio_anim_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["S"]})";
    std::ofstream f(dir / "scenes" / "S.json");
    f << "{\n\"scene\": \"S\",\n\"objects\": [\n{\"name\": \"Probe\", \"scripts\": [{\"type\": \"AnimProbe\"}]}";
    for (size_t i = 0; i < members.size(); ++i) f << ",\n{\"name\": \"O" << i << "\", " << members[i] << "}";
    f << "\n]}\n";
  }
  ~OneScene() { std::filesystem::remove_all(dir); }
};

TEST(AnimLoad, FaultsNameTheLineAndTheFix) {
  AudioLibrary::instance().clear();
  // The order of adding matters: the fault for "Clik" lists the known clips as "Click, Bg".
  AudioLibrary::instance().add({"Click", 0.1});
  AudioLibrary::instance().add({"Bg", 8});
  struct Case {
    const char* member;
    const char* fault;
  };
  const Case cases[] = {
      {R"("animator": {"paramz": []})", R"(unknown member "paramz" of animator; known: params, states, default)"},
      {R"("animator": {"states": ["Idle"], "clips": [{"name": "C", "state": "Cook", "length": 1}]})",
       R"(clip "C" plays in state "Cook", which "states" does not declare; known: Idle)"},
      {R"("animator": {"states": ["Idle"], "default": "Run"})", R"("default" of animator names "Run")"},
      {R"("animator": {"states": ["A"], "clips": [{"name": "c", "state": "A", "length": 1, "events": [{"time": 2, "target": "/Probe", "script": "AnimProbe", "op": "Done"}]}]})",
       R"(an event of clip "c" needs a "time" from 0 to the clip's length 1)"},
      {R"("animator": {"states": ["A"], "clips": [{"name": "c", "state": "A", "length": 1, "events": [{"time": 1, "target": "/Probe", "script": "AnimProbe", "op": "Dne"}]}]})",
       R"(script AnimProbe has no operation "Dne"; did you mean "Done"?)"},
      {R"("animator": {"states": ["A"], "clips": [{"name": "c", "state": "A", "length": 1, "events": [{"time": 1, "tim": 0, "target": "/Probe", "script": "AnimProbe", "op": "Done"}]}]})",
       R"(unknown member "tim" of a binding (it has target, script, op, arg, time); did you mean "time"?)"},
      {R"("animator": {"params": ["A"], "states": ["S"], "transitions": [{"param": "B", "value": true, "state": "S"}]})",
       R"(transition on "B", which "params" does not declare; known: A)"},
      {R"("animator": {"params": ["A", "A"]})", R"("params" of animator names "A" twice)"},
      {R"("audio": {"clip": "Clik"})", R"(unknown clip "Clik" of audio; known: Click, Bg)"},
      {R"("audio": {"volume": 2})", R"("volume" of audio must be a number from 0 to 1, not 2)"},
      {R"("audio": {"lop": true})", R"(unknown member "lop" of audio; known: clip, volume, loop, playOnAwake, mute)"},
      {R"("shape": {"primitive": "cube"})",
       R"("primitive" of shape must be one of box, sphere, capsule, cylinder, plane, not "cube")"},
      {R"("shape": {"color": "red"})", R"("color" of shape must be a colour)"},
      {R"("camera": {"near": 10, "far": 5})", "camera's far plane 5 must lie beyond its near plane 10"},
      {R"("figure": {"top": "#ffffff"})", R"(a figure needs a "build": woman, man, girl, boy or baby)"},
      {R"("figure": {"build": "giant"})",
       R"("build" of figure must be one of woman, man, girl, boy, baby, not "giant")"},
      {R"("figure": {"build": "woman", "belly": 2})", R"("belly" of figure must be a number from 0 to 1, not 2)"},
  };
  std::vector<std::string> members;
  for (const auto& c : cases) members.push_back(c.member);
  OneScene scene(members);
  std::vector<std::string> faults = check_content(scene.dir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string where = fmt::format("S.json:{}: ", 5 + i);
    // Place and wording must occur in the same message; the right text reported at another line
    // does not count.
    bool found = false;
    for (const auto& f : faults)
      found = found || (f.find(where) != std::string::npos && f.find(cases[i].fault) != std::string::npos);
    EXPECT_TRUE(found) << "no fault at " << where << cases[i].fault << "\n got:\n"
                       << fmt::format("{}", fmt::join(faults, "\n"));
  }
  // Equal counts rule out extra messages, such as a follow-up fault caused by the first one.
  EXPECT_EQ(faults.size(), std::size(cases)) << fmt::format("{}", fmt::join(faults, "\n"));
  AudioLibrary::instance().clear();
}

TEST(AnimLoad, LoadedSceneRunsClipEventsAndPlaysOnAwake) {
  // The library is left empty here, and the test still expects the clip name Bg to load without a
  // fault and to count as playing.
  AudioLibrary::instance().clear();
  OneScene scene({
      R"("animator": {"params": ["Cook"], "states": ["Idle", "Cooking"], "avatar": "PlayerMother",
          "transitions": [{"param": "Cook", "value": true, "state": "Cooking"}],
          "clips": [{"name": "Cooking", "state": "Cooking", "length": 1.0,
                     "events": [{"time": 0.5, "target": "/Probe", "script": "AnimProbe", "op": "Step", "arg": 2}]}]})",
      R"("audio": {"clip": "Bg", "loop": true, "playOnAwake": true, "volume": 0.5})",
      R"("shape": {"primitive": "capsule", "size": [0.5, 1.8, 0.5], "color": "#336699"}, "camera": {"depth": 2, "fov": 50})",
  });
  std::vector<std::string> faults;
  auto lib = ContentLibrary::open(scene.dir, faults);
  ASSERT_TRUE(lib && faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
  World w;
  Capture cap;
  // Trace and scene source are set before the load, because the play event of playOnAwake is read
  // back from the capture further down.
  w.set_trace(&cap.writer);
  w.set_scene_source(lib.get());
  std::string err;
  ASSERT_TRUE(w.load_scene_now("S", &err)) << err;
  anim_calls().clear();

  auto* a = w.find_path("/O0")->get_component<Animator>();
  EXPECT_EQ(a->state(), "Idle");
  EXPECT_EQ(a->avatar(), "PlayerMother");
  a->set_bool("Cook", true);
  // 30 frames bring the clip to 0.5 s, halfway through its length and exactly on its event.
  for (int i = 0; i < 30; ++i) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  EXPECT_EQ(anim_calls(), std::vector<std::string>{"Step2@30"});

  auto* src = w.find_path("/O1")->get_component<AudioSource>();
  EXPECT_TRUE(src->is_playing());
  EXPECT_FLOAT_EQ(src->volume(), 0.5f);
  auto audio = cap.events("audio");
  // The single event is the automatic play: the volume read from the file is applied without a
  // trace entry.
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0]["op"], "play");
  EXPECT_EQ(audio[0]["clip"], "Bg");

  auto* shape = w.find_path("/O2")->get_component<Shape>();
  EXPECT_EQ(shape->primitive, Primitive::Capsule);
  EXPECT_FLOAT_EQ(shape->size.y, 1.8f);
  EXPECT_EQ(active_camera(w), w.find_path("/O2")->get_component<Camera>());
}

TEST(AudioLibraryFile, ContentClipsLoadAndBadClipsAreFaults) {
  auto& lib = AudioLibrary::instance();
  std::vector<std::string> faults;
  // Three steps up lead from this source file through engine and tests to the project root, so the
  // working directory does not matter.
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content" / "audio" / "clips.json";
  EXPECT_TRUE(lib.load_file(path.string(), faults)) << fmt::format("{}", fmt::join(faults, "\n"));
  for (const char* name : {"Bg", "Click", "Footstep", "Ding", "Horn", "Whoosh"}) EXPECT_TRUE(lib.find(name)) << name;
  EXPECT_NEAR(lib.find("Bg")->duration, 8, 1);

  // The same vector serves the second load, and the comparison below expects just the faults of
  // that one.
  faults.clear();
  const char* text = R"({"clips": [
    {"name": "Ok", "duration": 1, "tone": [440, [220, 330], []]},
    {"name": "NoLength"},
    {"name": "BadWave", "duration": 1, "wave": "organ"},
    {"name": "BadTone", "duration": 1, "tone": ["A4"]},
    {"name": "Ok", "duration": 2},
    {"name": "Typo", "duration": 1, "gian": 1}
  ]})";
  // The result is false as soon as there are faults, even though valid clips from the same text
  // are kept.
  EXPECT_FALSE(lib.load_text(text, "clips.json", faults));
  EXPECT_EQ(faults,
            (std::vector<std::string>{
                "clips.json:3: clip \"NoLength\" needs a \"duration\": seconds, more than 0",
                "clips.json:4: \"wave\" of a clip must be one of sine, square, triangle, saw, noise, not \"organ\"",
                "clips.json:5: \"tone\" of clip \"BadTone\" must be a list of steps: a frequency in Hz (0 to "
                "20000), a list of them, or []",
                "clips.json:6: two clips named \"Ok\"",
                "clips.json:7: unknown member \"gian\" of a clip; known: name, duration, wave, tone, envelope, gain",
            }));
  ASSERT_TRUE(lib.find("Ok"));
  // A plain number becomes a step with one frequency, a list becomes a chord and [] an empty step.
  // The second "Ok" has no tone, so finding these steps also shows that the duplicate did not
  // replace the first.
  EXPECT_EQ(lib.find("Ok")->steps, (std::vector<std::vector<float>>{{440}, {220, 330}, {}}));
  EXPECT_TRUE(lib.find("Typo"));  // an unknown member is a fault, but the clip is usable
  lib.clear();
}

}  // namespace
