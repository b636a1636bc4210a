// The career level's start and end and the gameplay HUD, played on the real
// gameplay scene (content/scenes/Gameplay.json) in a build of its own beside a bare
// menu, so that loads of "Gameplay" and "Menu" complete whatever the game's build
// lists. Clocks are stepped by hand at 60 frames a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/render.hpp"
#include "engine/trace/trace.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/AdManager.hpp"
#include "game/flow/SoundManager.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/CutSceneOffice.hpp"
#include "game/level/Dialough.hpp"
#include "game/level/Game_Play.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/mission/ChainLink.hpp"
#include "game/mission/PlayerHandler.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

namespace {

namespace fs = std::filesystem;
using eng::GameObject;

// The gameplay scene file copied into a content directory with a build of its own.
class SceneDir {
 public:
  // The directory is built on the first call and shared by the sessions that follow, since the
  // static local is constructed once per process. Its destructor deletes it when the process ends,
  // so a test must not change its files: later tests would read the change.
  static const fs::path& path() {
    static SceneDir d;
    return d.dir_;
  }

 private:
  SceneDir() {
    // The process id in the name keeps test processes running side by side out of each other's
    // files. The removal that follows clears a directory left by an earlier process with the same
    // id, because copy_file fails when its target exists.
    dir_ = fs::temp_directory_path() / ("level_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    fs::copy_file(fs::path(EXPECTING_CONTENT_DIR) / "scenes" / "Gameplay.json", dir_ / "scenes" / "Gameplay.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a content library can open it. The same holds for the build list below.
    std::ofstream(dir_ / "scenes" / "Menu.json") << R"({"scene": "Menu", "objects": []})";
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Menu", "Gameplay"]})";
  }
  ~SceneDir() { fs::remove_all(dir_); }
  fs::path dir_;
};

// Counts overlapping matches, since the search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// One run of the gameplay scene: its world, a trace of everything, and the level
// index and preferences it was started with.
class Session {
 public:
  struct Options {
    int level = 0;
    bool ad_manager = true;
    std::vector<std::pair<std::string, int>> ints;
    std::vector<std::pair<std::string, float>> floats;
    float time_scale = 1;  // the clock as the scene before left it
  };

  // The order matters. The script statics are cleared first because they outlive a world, the
  // preferences and the clock's scale are set next because the scene's scripts read or reset them
  // as they start, and the load and frame 0 come last. The trace is attached before the load, so
  // it holds the start-up events too.
  explicit Session(const Options& o, bool keep_skip = false) {
    eng::set_log_to_stderr(false);
    // With keep_skip the flag stays as the test set it, which lets a test check that the HUD's own
    // start clears it.
    if (!keep_skip) Game_Play::SkipActive = false;
    CutScene::CutSceneActive = false;
    PlayerHandler::ResetStaticsForTests();
    std::vector<std::string> faults;
    lib_ = eng::ContentLibrary::open(SceneDir::path(), faults);
    // The streamed part is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    w.set_scene_source(lib_.get());
    w.set_trace(&cap_.writer);
    eng::prefs::set_int("Levels", o.level);
    // Written after "Levels", so an entry of that name in the options would replace the level
    // given there.
    for (auto& [k, v] : o.ints) eng::prefs::set_int(k, v);
    for (auto& [k, v] : o.floats) eng::prefs::set_float(k, v);
    if (o.ad_manager) {
      // As the boot chain keeps it: alive across the scene loads of the test.
      AdManager& ads = test_support::make_ad_manager(w);
      w.mark_persistent(ads.game_object());
    }
    w.set_time_scale(o.time_scale);
    std::string error;
    EXPECT_TRUE(w.load_scene_now("Gameplay", &error)) << error;
    // No begin_frame comes before this one, so the scripts start without the clock being stepped.
    // The times that the tests count therefore begin at the first call of frames().
    w.run_frame();  // frame 0: every script of the scene starts
  }
  ~Session() {
    // Members are destroyed in reverse order of declaration, so the capture goes before the world.
    // Detaching it here keeps the world from holding a pointer to a writer that is gone.
    w.set_trace(nullptr);
    PlayerHandler::ResetStaticsForTests();
    eng::set_log_to_stderr(true);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  }
  // Rounds to whole frames, because a product such as 19.9 * 60 may land just below its whole
  // number and truncation would then lose a frame. 19.9 seconds are 1194 frames, 0.4 seconds are
  // 24.
  void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

  // A wrong path marks the test as failed but still returns an object, a fresh one called
  // "missing", so callers can use the reference without a null check.
  GameObject& obj(const std::string& path) {
    GameObject* o = w.find_path(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return o ? *o : w.create_object("missing");
  }
  bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
  // An object without a text component gives a marker instead of an empty string, so it can't pass
  // for a label that is there but blank.
  std::string text(const std::string& path) {
    auto* t = obj(path).get_component<eng::Text>();
    return t ? t->text() : "<no label>";
  }
  // False means that the object has no button or that the button itself reported no click. Callers
  // assert on the result, since the checks after it depend on the click.
  bool click(const std::string& path) {
    auto* b = obj(path).get_component<eng::Button>();
    return b && b->click();
  }
  bool camera_on() { return obj("/GameplayCamera").get_component<eng::Camera>()->enabled; }

  // The trace written since the last mark.
  void mark() { cap_.mark(); }
  std::string trace() { return cap_.text(); }

  eng::World w;

 private:
  test_support::TraceCapture cap_;
  std::unique_ptr<eng::ContentLibrary> lib_;
};

const char* kDlgBar = "/Canvas/Instruction_Penal/DlgBar";

void expect_cut_scene_running(Session& s, int level) {
  // The flag reads the other way round from its name: it is false while the cut scene plays and
  // turns true at the hand-over to the player.
  EXPECT_FALSE(CutScene::CutSceneActive);
  EXPECT_TRUE(s.active("/CutScenes/CutScene" + std::to_string(level)));
  EXPECT_TRUE(s.active("/Canvas/SkipPenal"));
  EXPECT_FALSE(s.active("/Canvas/Instruction_Penal"));
  EXPECT_FALSE(s.active("/Canvas/CF2Control"));
  EXPECT_FALSE(s.active("/Canvas/PauseButton"));
  EXPECT_FALSE(s.active("/Player/Mother"));
  EXPECT_FALSE(s.camera_on());
}

void expect_handed_over(Session& s, int level) {
  EXPECT_TRUE(CutScene::CutSceneActive);
  // Goes through all ten cut scenes, so one left on from another index is caught as well as the
  // level's own.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(s.active("/CutScenes/CutScene" + std::to_string(i))) << i;
  EXPECT_FALSE(s.active("/Canvas/SkipPenal"));
  EXPECT_TRUE(s.active("/Canvas/Instruction_Penal"));
  EXPECT_TRUE(s.active("/Canvas/CF2Control"));
  EXPECT_TRUE(s.active("/Canvas/PauseButton"));
  EXPECT_TRUE(s.active("/Player/Mother"));
  EXPECT_TRUE(s.camera_on());
  EXPECT_TRUE(s.active("/Levels/Level" + std::to_string(level)));
}

// ---------------------------------------------------------------------------
// Level start

TEST(LevelStart, PlacesTheSavedLevelAndFillsItsTaskList) {
  struct Case {
    int level;
    const char* log;
    const char* lines[3];
  };
  // The level index counts from 0 while the log line counts from 1, so index 7 logs "Levels 8
  // case". The strings are compared exactly, including the change from "Level" to "Levels" and the
  // space after "call".
  const Case cases[] = {
      {0,
       "Level 1 case",
       {"Go to wash room and wash her teath & Dress", "Now Wake up her child for School he is late",
        "Now Make Yami Break Fast Egg for her Child"}},
      {7,
       "Levels 8 case",
       {"Reach the Phone Where you place on table and call ", "Go to the hospital reach the ultrasound room",
        "Now take and Laying on Bed for ultra report Checkup"}},
      {9,
       "Levels 10 case",
       {"Now Take your Child & Back to Home through Drive", "Drop your Child on living room",
        "Now Take Some Rest reach the bed room"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Session s({.level = c.level});
    const std::string t = s.trace();
    // The needle includes the closing quote, so index 1 would not be matched by a line that says
    // "a =10".
    EXPECT_EQ(count(t, "\"msg\":\"a =" + std::to_string(c.level) + "\""), 1u);
    EXPECT_EQ(count(t, std::string("\"msg\":\"") + c.log + "\""), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.text("/Canvas/TaskPanel/Task" + std::to_string(i) + "/Label"), c.lines[i]);

    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(s.active("/Levels/Level" + std::to_string(i)), i == c.level) << i;
      EXPECT_EQ(s.active("/CutScenes/CutScene" + std::to_string(i)), i == c.level) << i;
    }
    const eng::Transform& start = s.obj("/StartPositions/Start" + std::to_string(c.level)).transform();
    const eng::Transform& mother = s.obj("/Player/Mother").transform();
    EXPECT_LT(glm::length(mother.position() - start.position()), 1e-4f);
    // A quaternion and its negative describe the same rotation, hence the absolute value. A dot
    // product above 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(mother.rotation(), start.rotation())), 0.9999f);
    expect_cut_scene_running(s, c.level);
    EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  }
}

// The menu never stores an index outside 0..9 before a gameplay load; if one slips
// through, the level manager's start stops with a logged fault and the HUD leaves
// the task lines as the scene has them.
TEST(LevelStart, LevelIndexOutsideTheListsIsALoggedFaultNotACrash) {
  Session s({.level = 10});
  const std::string t = s.trace();
  EXPECT_NE(t.find("\"e\":\"error\",\"script\":\"Level_Manager\""), std::string::npos) << t;
  // The per-level log line ends in "case", so its absence shows that the start stopped before it
  // reached the setup of a level.
  EXPECT_EQ(t.find(" case\""), std::string::npos);
  EXPECT_EQ(s.text("/Canvas/TaskPanel/Task0/Label"), "Task 1");
  EXPECT_FALSE(s.active("/Player/Mother"));
}

// ---------------------------------------------------------------------------
// End of the cut scene

TEST(LevelCutScene, HandsOverAfterTwentySecondsAndTypesOneCharacterPerFrame) {
  Session s({.level = 2});
  const std::string instruction = Level_Manager::instance->DiaLoughText[2];
  // With an empty instruction the prefix checks below would compare empty strings and prove
  // nothing, so the test stops here instead.
  ASSERT_FALSE(instruction.empty());
  // 1194 frames, six short of the 1200 that make 20 seconds.
  s.seconds(19.9);
  expect_cut_scene_running(s, 2);
  EXPECT_EQ(s.text(kDlgBar), "");

  // Step to the frame in which the delayed Wait falls due.
  int guard = 0;
  while (!CutScene::CutSceneActive && guard++ < 30) s.frames(1);
  // The loop above steps single frames to stop exactly on the frame of the hand-over, where one
  // character is already on the bar. Its guard of 30 frames ends it if the hand-over doesn't come,
  // and the check here then fails instead of the test hanging.
  expect_handed_over(s, 2);
  EXPECT_FALSE(Game_Play::SkipActive);
  EXPECT_EQ(s.text(kDlgBar), instruction.substr(0, 1));
  // Each frame must add one character. The expected prefix is cut in bytes, so this works as long
  // as the instruction consists of one-byte characters; a longer one would appear in a single
  // step.
  for (size_t n = 2; n <= instruction.size(); ++n) {
    s.frames(1);
    ASSERT_EQ(s.text(kDlgBar), instruction.substr(0, n));
  }
  s.seconds(1);
  EXPECT_EQ(s.text(kDlgBar), instruction);
  EXPECT_EQ(Level_Manager::instance->Instruction->Complete_Text, instruction);
  EXPECT_EQ(s.trace().find("LevelSkip"), std::string::npos);
}

TEST(LevelCutScene, SkipHandsOverAtOnceAndTheLaterTimerOnlyLogs) {
  Session s({.level = 5});
  const std::string instruction = Level_Manager::instance->DiaLoughText[5];
  s.seconds(5);
  ASSERT_TRUE(s.click("/Canvas/SkipPenal/SkipButton"));
  // No frame is run between the click and this check, so the hand-over has to happen inside the
  // click itself, along with the first typed character.
  expect_handed_over(s, 5);
  EXPECT_TRUE(Game_Play::SkipActive);
  EXPECT_EQ(s.text(kDlgBar), instruction.substr(0, 1));

  // 600 frames, enough to finish an instruction of up to 601 characters at one per frame. Together
  // with the 5 seconds before, the game clock now stands at 15, still ahead of the timer.
  s.seconds(10);
  EXPECT_EQ(s.text(kDlgBar), instruction);
  s.mark();
  s.seconds(6);  // past the 20 seconds
  const std::string t = s.trace();
  EXPECT_EQ(count(t, "\"msg\":\"LevelSkip\""), 1u) << t;
  // The late timer must neither switch an object on or off nor write to a label. Repeating the
  // hand-over would type the instruction a second time and could undo what the player has done
  // since.
  EXPECT_EQ(count(t, "\"e\":\"active\""), 0u) << t;
  EXPECT_EQ(count(t, "\"e\":\"text\""), 0u) << t;  // the instruction is typed once
  expect_handed_over(s, 5);
}

// The delayed Wait counts game seconds: a pause in the cut scene holds it back.
TEST(HudPause, PauseHoldsTheCutSceneTimerAndResumeLetsItRun) {
  Session s({.level = 1});
  s.seconds(10);
  s.mark();
  Game_Play::Game->OnClickFunction("Pause");
  EXPECT_TRUE(s.active("/Canvas/Pause_Penal"));
  EXPECT_EQ(s.w.clock().time_scale(), 0.0f);
  std::string t = s.trace();
  // The expected order is click sound, panel, then stopped clock. An event that is missing on the
  // left gives npos, the largest value, so the comparison fails rather than passing by accident.
  EXPECT_LT(t.find("\"op\":\"play\",\"clip\":\"Click\""), t.find("\"obj\":\"/Canvas/Pause_Penal\""));
  EXPECT_LT(t.find("\"obj\":\"/Canvas/Pause_Penal\""), t.find("\"e\":\"timescale\",\"v\":0"));

  const double game_time = s.w.clock().time();
  s.seconds(30);
  EXPECT_EQ(s.w.clock().time(), game_time);
  expect_cut_scene_running(s, 1);

  ASSERT_TRUE(s.click("/Canvas/Pause_Penal/Box/ResumeButton"));
  EXPECT_FALSE(s.active("/Canvas/Pause_Penal"));
  EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  // The 30 paused seconds don't count: 10 + 9.8 = 19.8 game seconds, so the cut scene is still on.
  // The 0.4 seconds after that bring it to 20.2 and past the hand-over.
  s.seconds(9.8);
  expect_cut_scene_running(s, 1);
  s.seconds(0.4);
  expect_handed_over(s, 1);
}

// ---------------------------------------------------------------------------
// The instruction bar on its own

struct BarWorld {
  // The members are initialised in the order they are declared, and each one uses those above it:
  // the label needs its object, and the bar needs both. Don't reorder them.
  eng::World w;
  GameObject& label_obj = w.create_object("Bar");
  eng::Text& label = label_obj.add_component<eng::Text>();
  // The raw pointer is taken before the script is moved into the object, which owns it from then
  // on. The label is set before the constructor runs frame 0, so the script has it when it starts.
  Dialough& bar = [this]() -> Dialough& {
    auto b = eng::ScriptRegistry::instance().find("Dialough")->create();
    auto* d = static_cast<Dialough*>(b.get());
    label_obj.attach(std::move(b));
    d->DlgBar_Text = &label;
    return *d;
  }();
  BarWorld() {
    eng::set_log_to_stderr(false);
    w.run_frame();
  }
  ~BarWorld() {
    CutScene::CutSceneActive = false;
    eng::set_log_to_stderr(true);
  }
  // Returns n samples of the label. The first is taken right after ShowDlgBar with no frame run,
  // so sample i shows the label after i frames.
  std::vector<std::string> type(const std::string& text, int n) {
    bar.ShowDlgBar(text);
    std::vector<std::string> seen{label.text()};
    for (int i = 1; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
      seen.push_back(label.text());
    }
    return seen;
  }
};

TEST(LevelInstruction, TypesOnlyOnceTheCutSceneIsOver) {
  BarWorld b;
  // The old text lets the test see that ShowDlgBar clears the label even while the cut scene flag
  // keeps it from typing.
  b.label.set_text_quiet("old");
  CutScene::CutSceneActive = false;
  EXPECT_EQ(b.type("Hello", 4), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_TRUE(b.label_obj.active_self());

  CutScene::CutSceneActive = true;
  EXPECT_EQ(b.type("", 3), (std::vector<std::string>{"", "", ""}));
  // A character outside the 16-bit range is two units; its first half is not shown alone.
  EXPECT_EQ(b.type("n\xC3\xA9\xF0\x9F\x98\x80!", 6),
            (std::vector<std::string>{"n", "n\xC3\xA9", "n\xC3\xA9", "n\xC3\xA9\xF0\x9F\x98\x80",
                                      "n\xC3\xA9\xF0\x9F\x98\x80!", "n\xC3\xA9\xF0\x9F\x98\x80!"}));
  // The list holds 16-bit units: one for n, one for the accented letter, two for the emoji and one
  // for the exclamation mark. This is why the third sample above repeats the second: that frame
  // typed just the first half of the emoji.
  EXPECT_EQ(b.bar.CharText.size(), 5u);
}

TEST(LevelInstruction, ANewTextReplacesTheOneBeingTyped) {
  BarWorld b;
  CutScene::CutSceneActive = true;
  b.type("abcdef", 3);
  // The first text stood at "abc" with three characters to go. If its typing were still running,
  // those would turn up among these samples, so two texts typing at once would be seen here.
  EXPECT_EQ(b.type("xy", 5), (std::vector<std::string>{"x", "xy", "xy", "xy", "xy"}));
  EXPECT_EQ(b.bar.Complete_Text, "xy");
}

TEST(LevelInstruction, TimePauseLongerThanAFrameSlowsTheTyping) {
  BarWorld b;
  CutScene::CutSceneActive = true;
  b.bar.TimePause = 0.05f;  // three frames at 60 per second
  // The first character comes at once and the others at intervals of three frames: "a" at sample
  // 0, "ab" at sample 3 and "abc" at sample 6. The eighth sample shows that the text then stays.
  const auto seen = b.type("abc", 8);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a", "a", "ab", "ab", "ab", "abc", "abc"}));
}

TEST(LevelInstruction, ABarOnAHiddenPanelTypesNothingAndIsNoError) {
  BarWorld b;
  test_support::TraceCapture cap;
  b.w.set_trace(&cap.writer);
  GameObject& panel = b.w.create_object("Panel");
  b.label_obj.set_parent(&panel);
  panel.set_active(false);
  CutScene::CutSceneActive = true;
  EXPECT_EQ(b.type("Hello", 3), (std::vector<std::string>{"", "", ""}));
  // A hidden panel must not leave a typing sequence behind that goes on once the panel is shown.
  // The attempt is noted in one log line at info level, not as an error.
  EXPECT_EQ(b.w.running_sequences(), 0u);
  const auto logs = cap.events("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["level"], "info");
  // The capture is declared after the bar's world and destroyed before it, so the world must let
  // go of the writer here.
  b.w.set_trace(nullptr);
}

// ---------------------------------------------------------------------------
// End of the level

TEST(LevelEnd, CompletePaysTheRewardAndWritesTheNextLevelAsUnlocked) {
  struct Case {
    int level, coins_before, unlock_before, coins_after, unlock_after;
  };
  // The last level opens index 10; replaying an earlier one lowers "Unlock".
  for (const Case& c : {Case{9, 0, 9, 250, 10}, Case{1, 30, 6, 280, 2}, Case{4, 250, 5, 500, 5}}) {
    SCOPED_TRACE(c.level);
    Session s({.level = c.level, .ints = {{"Coins", c.coins_before}, {"Unlock", c.unlock_before}}});
    s.mark();
    Level_Manager::instance->Complete();
    EXPECT_TRUE(s.active("/Canvas/CompletePenal"));
    EXPECT_EQ(eng::prefs::get_int("Coins"), c.coins_after);
    EXPECT_EQ(eng::prefs::get_int("Unlock"), c.unlock_after);
    // Completing leaves the current level as it is; moving on is the job of the completion panel's
    // next button.
    EXPECT_EQ(eng::prefs::get_int("Levels"), c.level);
    const std::string t = s.trace();
    EXPECT_EQ(t.find("\"level\":\"error\""), std::string::npos) << t;
    // Play goes on: the clock runs and the HUD stays.
    EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  }
}

TEST(LevelEnd, EveryCompleteCountsAndSceneContentCanCompleteThroughTheOffice) {
  Session s({.level = 3});
  GameObject& office = s.w.create_object("Office");
  office.attach(eng::ScriptRegistry::instance().find("CutSceneOffice")->create());
  auto* op = office.get_component<CutSceneOffice>()->script_class()->find_op("Complete");
  ASSERT_NE(op, nullptr);
  // Calls the operation by the name it is registered under, the way scene content reaches it,
  // instead of through a C++ call. This covers the registration too.
  EXPECT_TRUE(s.w.call_op(*office.get_component<CutSceneOffice>(), *op, {}));
  Level_Manager::instance->Complete();
  // Two completions of the same level pay twice, 2 * 250. "Unlock" is derived from the level
  // index, 3 + 1, and so doesn't move with the second one.
  EXPECT_EQ(eng::prefs::get_int("Coins"), 500);
  EXPECT_EQ(eng::prefs::get_int("Unlock"), 4);
}

TEST(LevelEnd, FailShowsTheFailPanelAndLeavesTheStoreAlone) {
  Session s({.level = 6, .ints = {{"Coins", 70}}});
  // Drops the start-up events, so the search for preference writes below covers Fail() alone.
  s.mark();
  Level_Manager::instance->Fail();
  EXPECT_TRUE(s.active("/Canvas/FailPenal"));
  EXPECT_FALSE(s.active("/Canvas/CompletePenal"));
  EXPECT_EQ(eng::prefs::get_int("Coins"), 70);
  EXPECT_EQ(s.trace().find("\"e\":\"pref\""), std::string::npos);
}

TEST(LevelTextNote, ShowSetAndHide) {
  Session s({.level = 0});
  Level_Manager& lm = *Level_Manager::instance;
  EXPECT_FALSE(s.active("/Canvas/TextNotePanel"));
  lm.ShowTextNote("Go to the wash room");
  EXPECT_TRUE(s.active("/Canvas/TextNotePanel"));
  EXPECT_EQ(s.text("/Canvas/TextNotePanel/TextNote"), "Go to the wash room");
  lm.HideTextNote();
  EXPECT_FALSE(s.active("/Canvas/TextNotePanel"));
  lm.SetTextNote("Brush your teeth");  // the label only: the panel stays hidden
  EXPECT_FALSE(s.active("/Canvas/TextNotePanel"));
  EXPECT_EQ(s.text("/Canvas/TextNotePanel/TextNote"), "Brush your teeth");
}

// ---------------------------------------------------------------------------
// HUD

TEST(HudStart, ResetsTheClockAndTheSkipAndAppliesTheStoredVolumes) {
  struct Case {
    bool stored;
    float music, effects;
  };
  for (const Case& c : {Case{true, 0.3f, 0.7f}, Case{false, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.stored);
    // A scale of 0 is what a level that was left while paused hands on to the next scene; the
    // HUD's start has to set the clock running again.
    Session::Options o{.level = 0, .time_scale = 0};
    if (c.stored) o.floats = {{"BackGroundPrefeb", c.music}, {"UiEffectprefeb", c.effects}};
    Game_Play::SkipActive = true;  // left over from a skip in the level before
    Session s(o, /*keep_skip=*/true);
    EXPECT_FALSE(Game_Play::SkipActive);
    EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
    EXPECT_EQ(Game_Play::Game->Backgroundfloat, c.music);
    EXPECT_EQ(Game_Play::Game->UiEffectfloat, c.effects);
    EXPECT_EQ(s.obj("/Audio/BackgroundMusic").get_component<eng::AudioSource>()->volume(), c.music);
    EXPECT_EQ(s.obj("/Audio/UiEffect").get_component<eng::AudioSource>()->volume(), c.effects);
  }
}

TEST(HudPause, PauseAndResumeThroughTheButtons) {
  Session s({.level = 3});
  // Ends the cut scene first, so the instruction is being typed when the pause comes. One
  // character is on the bar at that point.
  ASSERT_TRUE(s.click("/Canvas/SkipPenal/SkipButton"));
  ASSERT_TRUE(s.click("/Canvas/PauseButton"));
  EXPECT_TRUE(s.active("/Canvas/Pause_Penal"));
  EXPECT_EQ(s.w.clock().time_scale(), 0.0f);
  const std::string typed = s.text(kDlgBar);
  s.seconds(2);
  EXPECT_EQ(s.text(kDlgBar), typed);  // the typing waits on the game clock too

  s.mark();
  ASSERT_TRUE(s.click("/Canvas/Pause_Penal/Box/ResumeButton"));
  const std::string t = s.trace();
  EXPECT_FALSE(s.active("/Canvas/Pause_Penal"));
  EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  EXPECT_NE(t.find("\"clip\":\"Click\""), std::string::npos);
  EXPECT_EQ(t.find("\"level\":\"error\""), std::string::npos) << t;  // the interstitial request reached the ad manager
  s.frames(1);
  // A single frame after the resume is enough for the next character, so the typing picks up where
  // it stopped instead of being lost in the pause.
  EXPECT_NE(s.text(kDlgBar), typed);
}

// Without an ad manager in reach the resume still restarts the clock.
TEST(HudPause, ResumeWithoutAnAdManagerStillRestartsTheClock) {
  Session s({.level = 3, .ad_manager = false});
  Game_Play::Game->OnClickFunction("Pause");
  Game_Play::Game->OnClickFunction("Resume");
  EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  EXPECT_FALSE(s.active("/Canvas/Pause_Penal"));
}

TEST(HudPause, OtherNamesDoNothingNotEvenTheClick) {
  Session s({.level = 0});
  s.mark();
  // The names are matched exactly: another case, a trailing space or an empty name is unknown and
  // must leave no event at all. "Horn" below is a known name, and its one event is the click
  // sound.
  for (const char* name : {"Gameplay", "pause", "Resume ", ""}) Game_Play::Game->OnClickFunction(name);
  EXPECT_EQ(s.trace(), "");
  s.mark();
  Game_Play::Game->OnClickFunction("Horn");
  EXPECT_EQ(count(s.trace(), "\"e\":"), 1u);
  EXPECT_NE(s.trace().find("\"clip\":\"Click\""), std::string::npos);
}

// The loading manager changes the scene 11 seconds after a request.
constexpr double kLoadSeconds = 12;

TEST(HudFlow, RestartWhilePausedReloadsTheSameLevelWithTheClockRunning) {
  Session s({.level = 4});
  // The id is kept instead of a pointer because the reload replaces the object. A different id
  // afterwards proves that the instance refers to the new scene's manager.
  const eng::ObjectId first = Level_Manager::instance.id();
  ASSERT_TRUE(s.click("/Canvas/SkipPenal/SkipButton"));
  ASSERT_TRUE(s.click("/Canvas/PauseButton"));
  ASSERT_TRUE(s.click("/Canvas/Pause_Penal/Box/RestartButton"));
  EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  EXPECT_TRUE(s.active("/Canvas/LoadingPanel"));
  // The scene changes at 11 of these 12 seconds, so the new scene has run for about one second
  // when it is checked, well inside its own 20-second cut scene.
  s.seconds(kLoadSeconds);
  EXPECT_EQ(s.w.active_scene(), "Gameplay");
  EXPECT_NE(Level_Manager::instance.id(), first);  // the manager of the new scene
  EXPECT_EQ(eng::prefs::get_int("Levels"), 4);
  // No mark is taken in this test, so the trace covers both starts of level 4, the session's own
  // and the reload.
  EXPECT_EQ(count(s.trace(), "\"msg\":\"a =4\""), 2u);
  EXPECT_FALSE(Game_Play::SkipActive);
  expect_cut_scene_running(s, 4);
}

TEST(HudFlow, HomeGoesToTheMenu) {
  Session s({.level = 2});
  ASSERT_TRUE(s.click("/Canvas/SkipPenal/SkipButton"));
  Game_Play::Game->OnClickFunction("Pause");
  ASSERT_TRUE(s.click("/Canvas/Pause_Penal/Box/HomeButton"));
  EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
  s.seconds(kLoadSeconds);
  EXPECT_EQ(s.w.active_scene(), "Menu");
  EXPECT_EQ(eng::prefs::get_int("Levels"), 2);
}

TEST(HudFlow, NextLevelAdvancesAndAfterTheTenthReturnsToTheMenu) {
  struct Case {
    int level;
    const char* scene;
  };
  for (const Case& c : {Case{3, "Gameplay"}, Case{0, "Gameplay"}, Case{9, "Menu"}}) {
    SCOPED_TRACE(c.level);
    Session s({.level = c.level});
    Level_Manager::instance->Complete();
    // Leaves the session's own load out of the trace, so a "Gameplay" opened below can only come
    // from the next button.
    s.mark();
    ASSERT_TRUE(s.click("/Canvas/CompletePenal/Box/NextButton"));
    // The button writes the next index even after the last level, where it becomes 10. That lies
    // outside the lists of ten levels, which is why this case must end in the menu and not in
    // another gameplay load.
    EXPECT_EQ(eng::prefs::get_int("Levels"), c.level + 1);
    EXPECT_EQ(s.w.clock().time_scale(), 1.0f);
    s.seconds(kLoadSeconds);
    const std::string t = s.trace();
    EXPECT_EQ(s.w.active_scene(), c.scene);
    EXPECT_EQ(count(t, "\"e\":\"scene\",\"name\":\"Gameplay\",\"op\":\"opened\""),
              std::string(c.scene) == "Gameplay" ? 1u : 0u);
    if (std::string(c.scene) == "Gameplay") {
      EXPECT_NE(t.find("\"msg\":\"a =" + std::to_string(c.level + 1) + "\""), std::string::npos);
    }
  }
}

TEST(HudControls, ControlTypeMapsToTheSteeringModeAndIgnoresOtherValues) {
  Session s({.level = 0});
  // The mode is the world's: a new run starts from the package's default.
  EXPECT_EQ(steering::mobile_mode(), steering::kTouchButtons);
  Game_Play& hud = *Game_Play::Game;
  struct Step {
    int a, mode;
  };
  // The known values are 1, 2 and 3, and they give the modes 0, 2 and 1, so the value is not the
  // mode. 0, 4 and -1 are placed right after known ones to show that the mode set before them
  // stays and that no steering event is written.
  for (const Step& st : {Step{2, 2}, Step{0, 2}, Step{3, 1}, Step{4, 1}, Step{1, 0}, Step{-1, 0}, Step{2, 2}}) {
    s.mark();
    hud.ControlType(st.a);
    EXPECT_EQ(steering::mobile_mode(), st.mode) << st.a;
    const bool known = st.a >= 1 && st.a <= 3;
    EXPECT_EQ(count(s.trace(), "\"steering\":" + std::to_string(st.mode)), known ? 1u : 0u) << st.a;
  }
}

TEST(HudControls, ActionButtonRunsTheMissionActionThenClicks) {
  Session s({.level = 0});
  Game_Play& hud = *Game_Play::Game;
  hud.ActionOn();
  EXPECT_TRUE(s.active("/Canvas/ActionPerformButton"));
  hud.ActionButtonOff();
  EXPECT_FALSE(s.active("/Canvas/ActionPerformButton"));
  hud.ActionOn();

  // A mission with no task flag set: its action only sounds and hides the button.
  GameObject& rig = s.w.create_object("Rig");
  auto& sound = s.w.create_object("TriggerSound").add_component<eng::AudioSource>();
  sound.set_clip("Ding");
  rig.attach(eng::ScriptRegistry::instance().find("PlayerHandler")->create());
  auto* mission = rig.get_component<PlayerHandler>();
  mission->TriggerSound = &sound;
  // The HUD finds the mission through this static, so pointing it at the bare rig sends the
  // button's action there instead of to the scene's own mission script.
  PlayerHandler::Instance = mission;

  s.mark();
  ASSERT_TRUE(s.click("/Canvas/ActionPerformButton"));
  const std::string t = s.trace();
  const size_t trigger = t.find("\"obj\":\"/TriggerSound\",\"ref\":[\"PlayerHandler.TriggerSound\"],\"op\":\"play\"");
  const size_t hidden = t.find("\"obj\":\"/Canvas/ActionPerformButton\"");
  const size_t click = t.find("\"obj\":\"/Canvas\",\"ref\":[],\"op\":\"play\",\"clip\":\"Click\"");
  ASSERT_NE(trigger, std::string::npos) << t;
  ASSERT_NE(hidden, std::string::npos) << t;
  ASSERT_NE(click, std::string::npos) << t;
  // The mission's action has to come first, then the hidden button, then the HUD's click. The
  // references in the needles tell the two sounds apart, since both are play events.
  EXPECT_LT(trigger, hidden);
  EXPECT_LT(hidden, click);
  EXPECT_FALSE(s.active("/Canvas/ActionPerformButton"));
}

// The script only shows the notice; the scene's own timer on it hides it again.
TEST(HudControls, AdTimerPanelShowsAndTheSceneHidesIt) {
  Session s({.level = 0});
  EXPECT_FALSE(s.active("/Canvas/AdTimerPenal"));
  Game_Play::Game->ADTimerPenal();
  s.seconds(2.5);
  EXPECT_TRUE(s.active("/Canvas/AdTimerPenal"));
  s.seconds(1);
  EXPECT_FALSE(s.active("/Canvas/AdTimerPenal"));
}

// Level 7's picture button turns the scanner's camera to its pose; the picture must
// then be what that camera, the one the screen shows, looks at: in front of it, face
// on, whole on the screen at 4:3, 16:9 and 21:9, and right of the centre, where the
// task list on the left does not cover it.
TEST(LevelScanPicture, ThePictureIsInTheViewTheButtonTurnsTheCameraTo) {
  Session s({.level = 7});
  Game_Play::Game->SkipOk();
  PlayerHandler::Instance->run_now("UltraMachineWait");
  PlayerHandler::Instance->run_now("UltraPicChangeFunction");
  s.frames(1);
  GameObject& cam_obj = s.obj("/Levels/Level7/UltraMachineCamera");
  const eng::Camera* cam = cam_obj.get_component<eng::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(eng::active_camera(s.w), cam);
  GameObject& pic = s.obj("/Levels/Level7/UltraMachineAnim");
  ASSERT_TRUE(pic.active_in_hierarchy());

  const eng::Transform& ct = cam_obj.transform();
  // The transpose of a rotation matrix is its inverse, so this takes world directions into the
  // camera's axes. Positive z is in front of the camera, which the two depth checks below rely on.
  const glm::mat3 to_cam = glm::transpose(glm::mat3_cast(ct.rotation()));
  const glm::vec3 centre = to_cam * (pic.transform().position() - ct.position());
  EXPECT_GT(centre.z, 0.5f);
  EXPECT_LT(centre.z, 3.0f);
  const glm::vec3 facing = glm::mat3_cast(pic.transform().rotation()) * glm::vec3(0, 0, 1);
  EXPECT_GT(glm::dot(facing, glm::mat3_cast(ct.rotation()) * glm::vec3(0, 0, 1)), 0.99f) << "face on";
  // The tangent of half the vertical field of view is the screen's half height at depth 1. A point
  // lies on the screen when |y/z| is below it and |x/z| is below it times the aspect ratio.
  const float half_h = std::tan(glm::radians(cam->fov) / 2);
  for (float aspect : {4.0f / 3, 16.0f / 9, 21.0f / 9}) {
    SCOPED_TRACE(aspect);
    for (float x : {-0.35f, 0.35f})
      for (float y : {-0.24f, 0.24f}) {  // the screen's corners
        const glm::vec3 corner =
            to_cam * (pic.transform().position() + pic.transform().rotation() * glm::vec3(x, y, 0) - ct.position());
        // The factor 0.98 keeps a margin of two percent at the edge. The narrowest screen, 4:3, is
        // the hardest case for the sides.
        EXPECT_LT(std::abs(corner.x / corner.z), half_h * aspect * 0.98f) << x << "," << y;
        EXPECT_LT(std::abs(corner.y / corner.z), half_h * 0.98f) << x << "," << y;
      }
    // Scaled so that 0 is the middle of the screen and 1 its right edge. The same picture sits
    // closer to the middle on a wider screen, so 21:9 is the hardest case here.
    EXPECT_GT(centre.x / centre.z / (half_h * aspect), 0.25f) << "right of the centre";
  }
}

// A second chain's link gives the HUD's task lines that chain's texts, ticks its boxes
// and gives the level its instruction; a line or a box the HUD does not have stops the
// link whole, with a logged fault, and the first chain's lines and instruction stay.
TEST(HudTaskList, AChainLinkSetsTheLinesAndTicksOrChangesNothing) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> ticks;
    bool acts;
    std::string instruction = "Lunch time: cook and serve it at the table.";
  };
  // The HUD has three lines and three boxes, so the indices 0 to 2 are valid; the failing cases go
  // one past either end or bring one line too many.
  const Case cases[] = {
      {{"Cook the Lunch", "Take the Tray"}, {0, 2}, true},
      {{"Cook the Lunch"}, {}, true, ""},  // no instruction: the level's own stays
      {{"a", "b", "c", "d"}, {}, false},   // four lines for three
      {{"a"}, {3}, false},
      {{"a"}, {-1}, false},
  };
  const std::string kFirst = "Go to wash room and wash her teath & Dress";
  const std::string kThird = "Now Make Yami Break Fast Egg for her Child";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    Session s({.level = 0});
    GameObject& o = s.w.create_object("Link");
    auto b = eng::ScriptRegistry::instance().find(ChainLink::kTypeName)->create();
    // Taken before the pointer is moved into the object, which then owns the link and keeps the
    // reference valid.
    auto& link = static_cast<ChainLink&>(*b);
    o.attach(std::move(b));
    link.When = "talk";
    link.TaskLines.items() = c.lines;
    link.Ticks.items() = c.ticks;
    link.Instruction = c.instruction;
    // Read before the link acts, since the link may overwrite this very entry.
    const std::string own = Level_Manager::instance->DiaLoughText[0];
    s.mark();
    link.invoke("Talk", 0);  // no lines to say: the first press acts
    s.frames(2);
    const std::string t = s.trace();
    EXPECT_EQ(link.acted(), c.acts);
    EXPECT_EQ(t.find("\"e\":\"error\",\"script\":\"ChainLink\"") != std::string::npos, !c.acts) << t;
    EXPECT_EQ(s.text("/Canvas/TaskPanel/Task0/Label"), c.acts ? c.lines[0] : kFirst);
    // The third line must stay as it was in each case. The cases that act bring at most two lines,
    // and the one with four must be refused before its first line is written, not after the third.
    EXPECT_EQ(s.text("/Canvas/TaskPanel/Task2/Label"), kThird);
    EXPECT_EQ(Level_Manager::instance->DiaLoughText[0], c.acts && !c.instruction.empty() ? c.instruction : own)
        << "the instruction the bar types when the level starts";
    for (int i = 0; i < 3; ++i) {
      const bool ticked = c.acts && std::find(c.ticks.begin(), c.ticks.end(), i) != c.ticks.end();
      EXPECT_EQ(s.active("/Canvas/TaskPanel/Task" + std::to_string(i) + "/Box/Tick"), ticked) << i;
    }
  }
}

}  // namespace
