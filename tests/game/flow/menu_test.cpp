// The menu scripts (Main_Menu, unlock, LevelSelection, Shopping) and the sound
// manager, on a small world built in code, plus the real Menu scene loaded from the
// content directory. Clocks advance by hand at 60 frames a second.
#include "game/flow/Menu.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/AdManager.hpp"
#include "game/flow/LoadingScreens.hpp"
#include "game/flow/SoundManager.hpp"
#include "tests/support/ad_manager.hpp"
#include "tests/support/trace_capture.hpp"

using namespace eng;
using nlohmann::json;

namespace {

// One frame at 60 Hz. Tests write times as multiples of it so that step() lands on an exact frame
// count.
constexpr double kStep = 1.0 / 60;

// The trace in memory; `mark()` starts a new window of events to look at.
using Capture = test_support::TraceCapture;

// With no slash in the path, rfind gives npos and npos + 1 wraps to 0, so the whole string comes
// back: "/Canvas/MainPanel" gives "MainPanel", "Shop" stays "Shop".
std::string last_segment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What happened since the mark, as short tokens in order: "click" (a one-shot of the
// click clip), "+Name" / "-Name" (an object shown or hidden), "Key=v" (a preference
// written), "flush", "url:..." , "quit", "invoke:Method".
std::vector<std::string> tokens(Capture& cap) {
  std::vector<std::string> out;
  // Events that match no branch (logs, errors, ads, plain "play" audio) are dropped, so a token
  // list says nothing about them and tests query those kinds separately.
  for (const json& e : cap.events()) {
    const std::string kind = e["e"];
    // PlaySfx records a "oneshot" and then a "play" event for one click. Only the first is turned
    // into a token, otherwise every click would count twice.
    if (kind == "audio" && e["op"] == "oneshot" && e["clip"] == "Click") {
      out.push_back("click");
    } else if (kind == "active") {
      out.push_back((e["v"].get<bool>() ? "+" : "-") + last_segment(e["obj"]));
    } else if (kind == "pref" && e["op"] == "set") {
      // The value is printed as JSON, so an integer reads "Levels=3" and a volume reads
      // "BackGroundPrefeb=0.3".
      out.push_back(e["key"].get<std::string>() + "=" + e["v"].dump());
    } else if (kind == "pref") {
      out.push_back("flush");
    } else if (kind == "url") {
      out.push_back("url:" + e["v"].get<std::string>());
    } else if (kind == "quit") {
      out.push_back("quit");
    } else if (kind == "invoke") {
      out.push_back("invoke:" + e["method"].get<std::string>());
    }
  }
  return out;
}

// Creates a script through the registry by its type name and hands it to the object. The reference
// is taken before the move because b is empty afterwards; the cast relies on the class registered
// under T::kTypeName really creating a T.
template <class T>
T& add_script(GameObject& o) {
  const ScriptClass* c = ScriptRegistry::instance().find(T::kTypeName);
  EXPECT_NE(c, nullptr) << T::kTypeName;
  auto b = c->create();
  T& ref = static_cast<T&>(*b);
  o.attach(std::move(b));
  return ref;
}

// The instance pointers are static and outlive a test's World. Clearing them before any script is
// built keeps one test, or one case of a loop, from finding the manager of the one before.
void reset_singletons() {
  AdManager::instance = nullptr;
  LoadingManager::instance = nullptr;
  Main_Menu::instance = nullptr;
  unlock::instance = nullptr;
  Shopping::instance = nullptr;
  SoundManager::instance = nullptr;
}

using test_support::make_ad_manager;

// A scene source with one more scene, "Gameplay", that builds one empty object.
struct GameplaySource : SceneSource {
  bool has_scene(std::string_view name) const override { return name == "Gameplay"; }
  // The scene name is ignored because has_scene admits only "Gameplay".
  bool build_scene(World& w, std::string_view, std::string&) override {
    w.create_object("GameplayRoot");
    return true;
  }
};

// A small menu scene built in code: every field of the menu scripts bound, the
// panels in the state a first launch finds them in.
struct MenuWorld {
  // Members are destroyed in reverse order, so cap and source, declared before w, outlive it. The
  // world keeps pointers to both, the trace writer and the scene source; moving w above them would
  // leave those pointers dangling during teardown.
  Capture cap;
  GameplaySource source;
  World w;
  // This pointer and the ones below are borrowed from objects that live in w; nothing here owns
  // them.
  AdManager* ads = nullptr;
  SoundManager* sound = nullptr;
  Main_Menu* menu = nullptr;
  unlock* locks = nullptr;
  LevelSelection* courses = nullptr;
  Shopping* shop = nullptr;
  AudioSource* music = nullptr;
  AudioSource* effects = nullptr;
  Slider* music_slider = nullptr;
  Slider* effects_slider = nullptr;
  GameObject* loading_panel = nullptr;
  // The keys are also the object names, which lets a token such as "+Main" be traced back to its
  // panel by dropping the sign.
  std::map<std::string, GameObject*> panels;
  std::vector<GameObject*> lock_objs;

  // Wires everything up but runs no frame and attaches no trace. Tests can therefore still change
  // preferences or fields before start(), and the building itself leaves no events behind.
  MenuWorld() {
    set_log_to_stderr(false);
    reset_singletons();
    w.set_scene_source(&source);
    ads = &make_ad_manager(w);

    GameObject& sm = w.create_object("SoundManager");
    GameObject& mus = w.create_object("Music", &sm);
    GameObject& fx = w.create_object("Effects", &sm);
    music = &mus.add_component<AudioSource>();
    music->loop = true;
    effects = &fx.add_component<AudioSource>();
    GameObject& bg = w.create_object("Bg", &sm);
    GameObject& click = w.create_object("Click", &sm);
    Sound& bg_sound = add_script<Sound>(bg);
    bg_sound.Name = "Bg";
    bg_sound.Clip = "Bg";
    Sound& click_sound = add_script<Sound>(click);
    click_sound.Name = "Click";
    click_sound.Clip = "Click";
    GameObject& ms = w.create_object("MusicSlider", &sm);
    GameObject& es = w.create_object("EffectsSlider", &sm);
    music_slider = &ms.add_component<Slider>();
    effects_slider = &es.add_component<Slider>();
    // Both sliders begin at 0.5, a value no start path is expected to leave, so a test can tell
    // that the sound manager really moved them to 1.0 or to a stored volume.
    music_slider->init(0, 1, 0.5f, false);
    effects_slider->init(0, 1, 0.5f, false);
    sound = &add_script<SoundManager>(sm);
    // Each list holds one name only, "Bg" for music and "Click" for effects. The lookup tests
    // depend on this split to show that a name from one list is not found through the other.
    sound->MusicSound.items() = {&bg_sound};
    sound->SfxSound.items() = {&click_sound};
    sound->MusicSource = music;
    sound->SfxSource = effects;
    sound->BackGroundSlider = music_slider;
    sound->UiEffectSlider = effects_slider;

    GameObject& lm = w.create_object("LoadingManager");
    loading_panel = &w.create_object("LoadingPanel", &lm);
    // Hidden at first, so that showing it when a level is chosen is a change the trace records as
    // "+LoadingPanel".
    loading_panel->set_active(false);
    GameObject& bar = w.create_object("sliderBar", loading_panel);
    bar.add_component<Slider>().init(0, 1, 0, false);
    LoadingManager& loader = add_script<LoadingManager>(lm);
    loader.LoadingPanel = loading_panel;
    loader.sliderBar = bar.get_component<Slider>();

    GameObject& mm = w.create_object("MenuManager");
    for (const char* name :
         {"Privacy", "Main", "Mode", "Levels", "Settings", "Exit", "AdsLoading", "Shop", "Courses", "CourseLoading"}) {
      panels[name] = &w.create_object(name, &mm);
      if (std::string(name) != "Privacy") panels[name]->set_active(false);
    }
    GameObject& label = w.create_object("CoinLabel", &mm);
    label.add_component<Text>();
    menu = &add_script<Main_Menu>(mm);
    menu->Main_Penal = panels["Main"];
    menu->Exit_Penal = panels["Exit"];
    menu->Level_SelectionPenal = panels["Levels"];
    menu->TotalScore = label.get_component<Text>();
    menu->Mode_Selection = panels["Mode"];
    menu->SettingPenal = panels["Settings"];
    menu->PrivacyLink = "https://example.com/privacy";
    menu->MoreLink = "https://example.com/more";
    menu->PrivacyPenal = panels["Privacy"];
    menu->AdsLoading = panels["AdsLoading"];

    GameObject& lk = w.create_object("LevelLocks");
    locks = &add_script<unlock>(lk);
    // The position in Locks is the level index. Each lock has its offer as child 0, switched off,
    // and sits under the Levels panel, which is itself hidden; that is why the helpers below read
    // active_self and not the state in the hierarchy.
    for (int i = 0; i < 10; ++i) {
      GameObject& lock = w.create_object("Lock" + std::to_string(i), panels["Levels"]);
      w.create_object("Offer", &lock).set_active(false);
      lock_objs.push_back(&lock);
      locks->Locks.items().emplace_back(&lock);
    }

    GameObject& cs = w.create_object("CourseSelection");
    courses = &add_script<LevelSelection>(cs);
    courses->LevelPenal = panels["Courses"];
    courses->LoadingPenal = panels["CourseLoading"];

    GameObject& sh = w.create_object("Shopping");
    // The shop gets an audio source of its own on the same object, so its click can be told from
    // the sound manager's by the object path in the trace.
    sh.add_component<AudioSource>().set_clip("Click");
    shop = &add_script<Shopping>(sh);
    shop->Shop = panels["Shop"];
  }

  // Frame 0: every script starts. The trace begins here.
  void start() {
    // Attached before the first frame so that whatever the scripts do while starting, errors
    // included, falls in the first window of events.
    w.set_trace(&cap.writer);
    w.run_frame();
  }
  void step(double seconds) {
    // Rounding guards against a quotient just under a whole number losing a frame: 2.0 - kStep
    // must give 119 frames, not 118. The frame run by start() has no begin_frame, so counting
    // begins from time 0.
    for (long n = std::lround(seconds / kStep); n > 0; --n) {
      w.begin_frame(kStep);
      w.run_frame();
    }
  }
  // Runs an operation of a live script the way a bound control does.
  bool call(Behaviour& b, const std::string& op, const OpArg& arg = {}) {
    // Returns false both when the operation does not exist, which also fails the test, and when
    // running it fails, which is how the test of the missing ad manager sees a stopped operation.
    const OpInfo* info = b.script_class()->find_op(op);
    EXPECT_NE(info, nullptr) << op;
    return info && w.call_op(b, *info, arg);
  }
  // Shown on the level panel (which may itself be closed): the lock and its offer are both on.
  bool offer_shown(int i) const { return lock_objs[i]->active_self() && lock_objs[i]->child_at(0).active_self(); }
  std::vector<int> shown_locks() const {
    std::vector<int> out;
    for (int i = 0; i < 10; ++i)
      if (lock_objs[i]->active_self()) out.push_back(i);
    return out;
  }
  // An offer switched on under a hidden lock is left out, so this can be shorter than the list of
  // offers whose own flag is set.
  std::vector<int> shown_offers() const {
    std::vector<int> out;
    for (int i = 0; i < 10; ++i)
      if (offer_shown(i)) out.push_back(i);
    return out;
  }
  // Counts within the current window only: a mark() made earlier in the test hides the errors
  // before it.
  size_t errors() { return cap.events("error").size(); }
};

// Both ends are included, so range(7, 9) is 7, 8, 9; a start above the end gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// ---------------------------------------------------------------------------
// Menu start and the privacy gate

TEST(MenuStart, FirstLaunchShowsThePrivacyPanelUntilAccepted) {
  MenuWorld m;
  prefs::set_int("Coins", 75);
  set_global_volume(m.w, 0);  // as the free-drive finish leaves it
  // Volume and time scale are both put at 0 before the first frame, so the checks for 1 below
  // prove that the menu's start restores them.
  m.w.set_time_scale(0);
  m.start();
  EXPECT_EQ(Main_Menu::instance.get(), m.menu);
  EXPECT_TRUE(m.panels["Privacy"]->active_self());
  EXPECT_FALSE(m.panels["Main"]->active_self());
  EXPECT_FLOAT_EQ(global_volume(m.w), 1.0f);
  EXPECT_FLOAT_EQ(m.w.clock().time_scale(), 1.0f);
  EXPECT_EQ(m.menu->TotalScore->text(), "75");
  EXPECT_EQ(m.errors(), 0u);

  // Marking here cuts off the start-up events, leaving only what accepting does: the panels switch
  // first and the flag is written last.
  m.cap.mark();
  m.menu->PrivacyAccept();
  EXPECT_EQ(tokens(m.cap), (std::vector<std::string>{"click", "-Privacy", "+Main", "Accept=1"}));
}

TEST(MenuStart, AcceptedPrivacySkipsStraightToTheMainPanel) {
  MenuWorld m;
  prefs::set_int("Accept", 1);
  m.start();
  EXPECT_FALSE(m.panels["Privacy"]->active_self());
  EXPECT_TRUE(m.panels["Main"]->active_self());
}

TEST(MenuStart, CoinLabelFollowsTheStoreInTheNextFrame) {
  MenuWorld m;
  m.start();
  EXPECT_EQ(m.menu->TotalScore->text(), "0");
  prefs::set_int("Coins", 6000);
  // Writing the store does not touch the label. The menu reads the balance again during a frame,
  // so the old text stands until the next one runs.
  EXPECT_EQ(m.menu->TotalScore->text(), "0");
  m.step(kStep);
  EXPECT_EQ(m.menu->TotalScore->text(), "6000");
}

// ---------------------------------------------------------------------------
// Level locks

TEST(MenuLocks, FreshStoreOpensLevelZeroAndOffersLevelOne) {
  MenuWorld m;
  m.start();
  // Levels 0 up to UnlockStatus are open and the offer goes to level Unlock + 1. With both at 0
  // that leaves 1 to 9 locked and the offer on 1. UnlockStatus is not written, since Unlock does
  // not exceed it.
  EXPECT_EQ(m.shown_locks(), range(1, 9));
  EXPECT_EQ(m.shown_offers(), std::vector<int>{1});
  EXPECT_FALSE(prefs::has_key("UnlockStatus"));
  EXPECT_EQ(m.errors(), 0u);
}

TEST(MenuLocks, StoredProgressDecidesLocksAndOffer) {
  // The stored status ends as the larger of Unlock and UnlockStatus, and locks above it stay
  // shown. For {4, 0} the status becomes 4, locks 5 to 9 remain and the offer is on 5. For {2, 4}
  // the status stays 4 and the offer falls on 3, whose lock is hidden, so none is seen.
  struct Case {
    int unlock_key, status_before;
    std::vector<int> locked, offers;
    int status_after;
  } cases[] = {
      {4, 0, range(5, 9), {5}, 4},  // level index 3 completed
      {2, 4, range(5, 9), {}, 4},   // replayed level 1: the offer lands on an open level
      {9, 9, {}, {}, 9},            // the last level opened: no level left to offer
      {15, 0, {}, {}, 15},          // past the list: every lock hidden, no fault
      {-3, 0, range(1, 9), {}, 0},  // a stray negative value opens nothing more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Unlock " << c.unlock_key << ", UnlockStatus " << c.status_before);
    MenuWorld m;
    // The preferences go in after the world is built and before start(), because the lock script
    // works from them in the first frame.
    prefs::set_int("Unlock", c.unlock_key);
    prefs::set_int("UnlockStatus", c.status_before);
    m.start();
    EXPECT_EQ(m.shown_locks(), c.locked);
    EXPECT_EQ(m.shown_offers(), c.offers);
    EXPECT_EQ(prefs::get_int("UnlockStatus"), c.status_after);
    EXPECT_EQ(m.errors(), 0u);
  }
}

TEST(MenuLocks, UnlockStatusNeverGoesDown) {
  MenuWorld m;
  prefs::set_int("Unlock", 6);  // level index 5 completed
  m.start();
  prefs::set_int("Unlock", 2);  // then level index 1 replayed and completed
  // Run by hand as a second visit: Unlock is now 2 but the status stays at 6, so locks 7 to 9
  // remain. The earlier offer is not switched off by this call.
  unlock::instance->UnlockLevelData();
  EXPECT_EQ(prefs::get_int("Unlock"), 2);
  EXPECT_EQ(prefs::get_int("UnlockStatus"), 6);
  EXPECT_EQ(m.shown_locks(), range(7, 9));
  // The offer of the first visit stays on level 7; the new one lands on level 3, already open.
  EXPECT_EQ(m.shown_offers(), std::vector<int>{7});
  // The offer's own flag is on, but its parent lock is hidden, which is why shown_offers() does
  // not list level 3.
  EXPECT_TRUE(m.lock_objs[3]->child_at(0).active_self());
}

TEST(MenuLocks, VideoUnlockOpensTheNextLevelAndMovesTheOffer) {
  MenuWorld m;
  prefs::set_int("Unlock", 4);
  m.start();
  ASSERT_EQ(m.shown_offers(), std::vector<int>{5});
  m.cap.mark();
  // Grants the reward directly, without playing a video. Unlock goes from 4 to 5 and the status
  // follows, which hides lock 5 together with its offer and brings the next offer to level 6.
  m.menu->RewardLevel();
  std::vector<std::string> t = tokens(m.cap);
  // Only the first two steps are pinned: the new value must be written and flushed before anything
  // else happens. The panel changes after them are checked by their result.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0], "Unlock=5");
  EXPECT_EQ(t[1], "flush");
  EXPECT_EQ(prefs::get_int("UnlockStatus"), 5);
  EXPECT_EQ(m.shown_locks(), range(6, 9));
  EXPECT_EQ(m.shown_offers(), std::vector<int>{6});
  EXPECT_TRUE(m.ads->CongratsUnlockedLevel->active_self());
}

// ---------------------------------------------------------------------------
// The menu's operations: clicks, panels, keys, links, in the order they happen

TEST(MenuOps, EachOperationPlaysItsStepsInOrder) {
  // Built the same way as the menu's own link, store page plus application identifier, so the
  // identifier set in the loop below must match the one written here.
  const std::string rate = "url:" + eng::content_link(std::string(Main_Menu::kStoreDetailsPage) + "com.example.menu");
  // The expected tokens in exact order, so moving a click before or after a panel switch in the
  // menu breaks a case. The click comes last in ExitYes and ExitNo, and Mode_Selection_Back clicks
  // twice. An empty list means the operation must leave no token at all.
  struct Case {
    const char* op;
    std::vector<std::string> steps;
  } cases[] = {
      {"Play", {"click", "-Main", "+Mode"}},
      {"Mode_Selection_Back", {"click", "-Mode", "+Main", "click"}},
      {"CareerMode", {"click", "-Mode", "+Levels"}},
      {"FreeMode", {"click", "FreeMode=1", "-Mode"}},
      {"LevelBack", {"click", "-Levels", "+Mode"}},
      {"Character_Back", {"click", "+Levels"}},
      {"Setting", {"click", "+Settings", "-Main"}},
      {"SettingSave", {"click", "-Settings", "+Main"}},
      {"Store", {"+Shop"}},
      {"RateUs", {"click", rate}},
      {"More", {"click", "url:https://example.com/more"}},
      {"Privay", {"click", "url:https://example.com/privacy"}},
      {"PrivacyAccept", {"click", "-Privacy", "+Main", "Accept=1"}},
      {"Exit", {"click", "-Main", "+Exit"}},
      {"ExitYes", {"quit", "click"}},
      {"ExitNo", {"-Exit", "+Main", "click"}},
      {"LoadingAdmobads", {"+AdsLoading", "invoke:AdsShow"}},
      {"AdsShow", {"invoke:LoadingOff"}},
      {"LoadingOff", {"-AdsLoading"}},
      {"DailyRewardButton", {}},
      {"LevelLoded", {"Levels=7"}},
      {"buttonClicked", {"click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    MenuWorld m;
    m.w.app().identifier = "com.example.menu";
    // LevelLoded writes back the value already stored under Levels, so this 7 is what its token
    // shows.
    prefs::set_int("Levels", 7);
    m.start();
    // Put every panel the operation switches into the other state first, so that
    // each switch is a change the trace records.
    for (const std::string& s : c.steps) {
      // For "-Main" the panel is opened first, for "+Mode" it is closed first. The count() test
      // skips names that are not panels here and keeps operator[] from inserting a null entry.
      if ((s[0] == '+' || s[0] == '-') && m.panels.count(s.substr(1))) m.panels[s.substr(1)]->set_active(s[0] == '-');
    }
    // The mark must follow the preparation above, or those switches would appear among the
    // operation's own steps.
    m.cap.mark();
    EXPECT_TRUE(m.call(*m.menu, c.op));
    EXPECT_EQ(tokens(m.cap), c.steps);
    EXPECT_EQ(m.errors(), 0u);
  }
}

TEST(MenuOps, AdOverlayStaysForTwoAndATenthSeconds) {
  MenuWorld m;
  m.start();
  m.menu->LoadingAdmobads();
  // This is 119 frames, one short of the two seconds, so the overlay is up and the first delayed
  // call is still pending.
  m.step(2.0 - kStep);
  EXPECT_TRUE(m.panels["AdsLoading"]->active_self());
  EXPECT_TRUE(m.menu->is_invoking("AdsShow"));
  m.step(kStep);  // t = 2.0: the interstitial request
  EXPECT_FALSE(m.menu->is_invoking("AdsShow"));
  EXPECT_TRUE(m.menu->is_invoking("LoadingOff"));
  // Five more frames bring the clock to 125/60, about 2.083 s, still short of the second delay.
  m.step(0.1 - kStep);
  EXPECT_TRUE(m.panels["AdsLoading"]->active_self());
  m.step(2 * kStep);  // the 0.1 s delay ends on the frame at 2.1 s or the one after it
  EXPECT_FALSE(m.panels["AdsLoading"]->active_self());
  // No mark was made, so this covers the whole run: exactly two delayed calls, AdsShow and then
  // LoadingOff. The second one's time is allowed one frame of slack, matching the step above.
  auto calls = m.cap.events("call");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], "AdsShow");
  EXPECT_NEAR(calls[0]["t"].get<double>(), 2.0, 1e-6);
  EXPECT_EQ(calls[1]["method"], "LoadingOff");
  EXPECT_NEAR(calls[1]["t"].get<double>(), 2.1, kStep + 1e-6);
}

TEST(MenuOps, SelelctLevelStoresTheLevelAndLoadsGameplay) {
  MenuWorld m;
  m.start();
  m.cap.mark();
  EXPECT_TRUE(m.call(*m.menu, "SelelctLevel", OpArg{ArgKind::Int, 3}));
  EXPECT_EQ(tokens(m.cap), (std::vector<std::string>{"click", "Levels=3", "+LoadingPanel"}));
  m.step(10.5);
  // The world was built in code and not loaded as a scene, so the active name is empty until the
  // loading screen finishes. The two checks place the load after 10.5 s and no later than 12 s.
  EXPECT_EQ(m.w.active_scene(), "");
  m.step(1.5);
  EXPECT_EQ(m.w.active_scene(), "Gameplay");
  EXPECT_EQ(m.errors(), 0u);
}

TEST(MenuOps, CourseChoiceStoresTheCourse) {
  MenuWorld m;
  m.start();
  // Opened first so that closing it is a real change and shows up as "-Courses".
  m.panels["Courses"]->set_active(true);
  m.cap.mark();
  EXPECT_TRUE(m.call(*m.courses, "LevelSelect", OpArg{ArgKind::Int, 2}));
  EXPECT_EQ(tokens(m.cap), (std::vector<std::string>{"-Courses", "+CourseLoading", "SelectedLevels=2"}));
}

TEST(MenuOps, ShopClicksWithItsOwnSource) {
  MenuWorld m;
  m.start();
  m.menu->Store();
  EXPECT_TRUE(m.panels["Shop"]->active_self());
  m.cap.mark();
  m.shop->HideShop();
  auto ev = m.cap.events();
  // The source must start playing before the panel closes; the first two events are compared in
  // that order.
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0]["e"], "audio");
  EXPECT_EQ(ev[0]["obj"], "/Shopping");
  EXPECT_EQ(ev[0]["op"], "play");
  EXPECT_EQ(ev[1]["e"], "active");
  EXPECT_FALSE(m.panels["Shop"]->active_self());
  EXPECT_TRUE(m.cap.events("audio").size() == 1);  // not the sound manager's click
}

// ---------------------------------------------------------------------------
// Rewarded videos

TEST(MenuRewards, CoinVideoAddsTwoHundredAndFlushes) {
  MenuWorld m;
  prefs::set_int("Coins", 30);
  m.start();
  m.cap.mark();
  // 30 + 200 = 230, flushed to the store before the congratulation panel appears. The label still
  // reads 30 until the next frame.
  m.menu->RewardCoins();
  EXPECT_EQ(tokens(m.cap), (std::vector<std::string>{"Coins=230", "flush", "+CongratsCoins"}));
  EXPECT_EQ(m.menu->TotalScore->text(), "30");
  m.step(kStep);
  EXPECT_EQ(m.menu->TotalScore->text(), "230");
}

TEST(MenuRewards, NoVideoLoadedRunsTheNotAvailablePathOnly) {
  for (const char* op : {"GetWatchCoins", "LevelLock"}) {
    SCOPED_TRACE(op);
    MenuWorld m;
    prefs::set_int("Coins", 30);
    m.start();
    m.ads->admobRewarded->adisLoaded = false;
    m.cap.mark();
    // Having no video ready is an ordinary outcome: the operation succeeds, logs no error and
    // changes no coins, unlike the case of a missing ad manager.
    EXPECT_TRUE(m.call(*m.menu, op));
    EXPECT_EQ(tokens(m.cap), std::vector<std::string>{});
    EXPECT_EQ(m.cap.events("ad").size(), 0u);  // no video was asked for
    EXPECT_EQ(prefs::get_int("Coins"), 30);
    EXPECT_EQ(prefs::get_int("Unlock"), 0);
    EXPECT_EQ(m.errors(), 0u);
  }
}

TEST(MenuRewards, MissingAdManagerStopsTheOfferWithALoggedError) {
  MenuWorld m;
  m.start();
  // Cleared after start() so that only the offer itself runs without a manager. The call then
  // reports failure with a single error and grants nothing.
  AdManager::instance = nullptr;
  m.cap.mark();
  EXPECT_FALSE(m.call(*m.menu, "GetWatchCoins"));
  EXPECT_EQ(m.errors(), 1u);
  EXPECT_EQ(prefs::get_int("Coins"), 0);
}

// The game's clip library for one test.
struct ClipLibrary {
  // The audio library is shared by the whole process, so it is filled here and emptied in the
  // destructor; clips left loaded would change how sounds behave in later tests. A fault in the
  // clip file fails the test that uses it.
  ClipLibrary() {
    std::vector<std::string> faults;
    AudioLibrary::instance().load_file(std::string(EXPECTING_CONTENT_DIR) + "/audio/clips.json", faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
  ~ClipLibrary() { AudioLibrary::instance().clear(); }
};

// ---------------------------------------------------------------------------
// Sound manager

TEST(SoundStart, FirstRunWritesFullVolumes) {
  MenuWorld m;
  m.start();
  EXPECT_EQ(SoundManager::instance.get(), m.sound);
  EXPECT_FLOAT_EQ(m.music_slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(m.effects_slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(prefs::get_float("BackGroundPrefeb"), 1.0f);
  EXPECT_FLOAT_EQ(prefs::get_float("UiEffectprefeb"), 1.0f);
  // -1 marks that the first run is done; the next test sets it by hand to take the other path.
  EXPECT_EQ(prefs::get_int("FirstPlay"), -1);
  EXPECT_EQ(m.music->clip(), "Bg");
  EXPECT_TRUE(m.music->is_playing());
  // The start step only moves the sliders; the sources keep their own volume.
  EXPECT_EQ(m.cap.events("audio").size(), 1u);
}

TEST(SoundStart, LaterRunsLoadTheStoredVolumesWithoutWriting) {
  MenuWorld m;
  // With the marker already stored, the start step must take the volumes from the store. The check
  // for no "pref" events shows it neither rewrites nor flushes them.
  prefs::set_int("FirstPlay", -1);
  prefs::set_float("BackGroundPrefeb", 0.3f);
  prefs::set_float("UiEffectprefeb", 0.6f);
  m.start();
  EXPECT_FLOAT_EQ(m.music_slider->value(), 0.3f);
  EXPECT_FLOAT_EQ(m.effects_slider->value(), 0.6f);
  EXPECT_EQ(m.cap.events("pref").size(), 0u);
}

TEST(SoundSettings, SaveStoresBothSlidersAndApplySetsTheSources) {
  MenuWorld m;
  m.start();
  m.music_slider->set_value(0.3f);
  m.effects_slider->set_value(0.8f);
  EXPECT_FLOAT_EQ(prefs::get_float("BackGroundPrefeb"), 1.0f);  // moving a slider stores nothing
  m.cap.mark();
  // Saving and applying are separate steps: this one only writes the slider values to the store,
  // and ApplySound then copies them to the two audio sources.
  m.sound->SaveSoundSetting();
  EXPECT_EQ(tokens(m.cap), (std::vector<std::string>{"BackGroundPrefeb=0.3", "UiEffectprefeb=0.8"}));
  m.sound->ApplySound();
  EXPECT_FLOAT_EQ(m.music->volume(), 0.3f);
  EXPECT_FLOAT_EQ(m.effects->volume(), 0.8f);
}

TEST(SoundPlay, UnknownNamesLogAndPlayNothing) {
  // Names are matched exactly, case included, so "click" does not find "Click". An empty name is
  // treated as any other unknown one.
  struct Case {
    const char* op;
    const char* name;
    const char* log;
  } cases[] = {
      {"PlaySfx", "click", "Sfx Not Found"},
      {"PlaySfx", "Bg", "Sfx Not Found"},  // a music name is not an effect
      {"PlayMusic", "Click", "Sound Not Found"},
      {"PlayMusic", "", "Sound Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.name);
    MenuWorld m;
    m.start();
    m.sound->SfxSound.items().insert(m.sound->SfxSound.items().begin(), Ref<Sound>());  // an unset entry is skipped
    m.cap.mark();
    EXPECT_TRUE(m.call(*m.sound, c.op, OpArg{ArgKind::String, 0, 0, c.name}));
    auto logs = m.cap.events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["msg"], c.log);
    EXPECT_EQ(m.cap.events("audio").size(), 0u);
    // A failed PlayMusic must leave the current track in place and not clear the clip.
    EXPECT_EQ(m.music->clip(), "Bg");
  }
}

TEST(SoundPlay, TwoQuickClicksOverlap) {
  ClipLibrary clips;  // one-shots sound only for clips of known length
  MenuWorld m;
  m.start();
  m.cap.mark();
  m.sound->PlaySfx("Click");
  m.sound->PlaySfx("Click");
  int one_shots = 0;
  // No frame runs between the two calls, so both one-shots are still listed. The filter keeps only
  // those from the effects source and leaves out the background music.
  for (const PlayingSound& p : playing_sounds(m.w))
    if (p.one_shot && p.clip == "Click" && p.source == m.effects) ++one_shots;
  EXPECT_EQ(one_shots, 2);
  std::vector<std::string> ops;
  for (const json& e : m.cap.events("audio")) ops.push_back(e["op"]);
  EXPECT_EQ(ops, (std::vector<std::string>{"oneshot", "play", "oneshot", "play"}));
}

TEST(SoundControls, ControlTypeMapsToTheSteeringMode) {
  struct Case {
    int a;
    int mode;  // -1: unchanged
  } cases[] = {
      {1, steering::kTouchButtons}, {2, steering::kSteeringWheel}, {3, steering::kTilt}, {0, -1}, {4, -1}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    MenuWorld m;
    m.start();
    // Starts from a mode that none of the accepted values maps to, so "unchanged" can be told
    // apart from "set".
    steering::set_mobile_mode(steering::kJoystick, m.sound->game_object());
    m.cap.mark();
    EXPECT_TRUE(m.call(*m.sound, "ControlType", OpArg{ArgKind::Int, c.a}));
    auto cars = m.cap.events("car");
    if (c.mode < 0) {
      EXPECT_EQ(steering::mobile_mode(), steering::kJoystick);
      EXPECT_TRUE(cars.empty());
    } else {
      EXPECT_EQ(steering::mobile_mode(), c.mode);
      ASSERT_EQ(cars.size(), 1u);
      EXPECT_EQ(cars[0]["steering"], c.mode);
      EXPECT_EQ(cars[0]["obj"], "/SoundManager");
    }
    // The choice only changes the steering mode in memory; nothing is written to the store under
    // this name.
    EXPECT_FALSE(prefs::has_key("ControlType"));
  }
}

// ---------------------------------------------------------------------------
// The real Menu scene

namespace fs = std::filesystem;

// A content directory holding only the Menu scene, so that the scene is checked and
// built alone, with the clip library loaded so that clip names are checked too.
struct MenuContent {
  // Filled while this object is being constructed, so the clip names are known before the test
  // body runs check_content on the directory.
  ClipLibrary clips;
  fs::path dir;
  MenuContent() {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal. Each run gets a directory of its own.
    char tmpl[] = "/tmp/menu_scene_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "scenes");
    fs::copy_file(fs::path(EXPECTING_CONTENT_DIR) / "scenes" / "Menu.json", dir / "scenes" / "Menu.json");
    std::ofstream(dir / "build.json") << R"({"scenes": ["Menu"]})";
  }
  ~MenuContent() { fs::remove_all(dir); }
};

// Finds the button whose click is bound to the given operation and, if one is passed, the given
// argument. None or several fail the test and give nullptr, so a caller that must go on checks the
// result first.
Button* only_button(World& w, std::string_view script, std::string_view op, std::optional<OpArg> arg = std::nullopt) {
  auto found = find_bound_button(w, script, op, arg);
  EXPECT_EQ(found.size(), 1u) << script << "." << op << (arg ? "(" + arg->describe() + ")" : "");
  return found.size() == 1 ? found[0] : nullptr;
}

TEST(MenuScene, ChecksCleanAndPlaysFromPrivacyToALevel) {
  set_log_to_stderr(false);
  reset_singletons();
  MenuContent content;
  std::vector<std::string> faults = check_content(content.dir);
  for (const auto& f : faults) ADD_FAILURE() << f;

  // lib is declared before w and so outlives it, which the world needs because it holds a raw
  // pointer to its scene source.
  std::unique_ptr<ContentLibrary> lib = ContentLibrary::open(content.dir, faults);
  ASSERT_TRUE(lib);
  Capture cap;
  World w;
  w.set_scene_source(lib.get());
  AdManager& ads = make_ad_manager(w);
  // The ad manager is made in code before the scene is loaded; marking it persistent keeps it
  // across the load.
  w.mark_persistent(ads.game_object());
  std::string err;
  ASSERT_TRUE(w.load_scene_now("Menu", &err)) << err;
  // Attached after the load, so building the scene is not recorded, but the first frame and
  // everything later is. No mark follows, so the error count at the end covers the whole walk.
  w.set_trace(&cap.writer);
  w.run_frame();

  // Fresh store: privacy first, the menu music on, both volumes stored.
  EXPECT_TRUE(w.find_path("/Canvas/PrivacyPanel")->active_in_hierarchy());
  EXPECT_FALSE(w.find_path("/Canvas/MainPanel")->active_in_hierarchy());
  EXPECT_EQ(prefs::get_int("FirstPlay"), -1);
  EXPECT_EQ(SoundManager::instance->MusicSource->clip(), "Bg");

  // Every button fits the reference screen and is big enough to touch.
  for (GameObject* root : w.roots()) {
    // Walks the tree with an explicit stack and does not look at the active state, so buttons on
    // closed panels are measured too.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      for (GameObject* c : o->children()) stack.push_back(c);
      auto* rt = o->get_component<RectTransform>();
      if (!rt || !o->get_component<Button>()) continue;
      ScreenRect r = rt->screen_rect(kReferenceWidth, kReferenceHeight);
      EXPECT_GE(r.w, 160) << o->path();
      EXPECT_GE(r.h, 60) << o->path();
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= kReferenceWidth && r.y + r.h <= kReferenceHeight) << o->path();
    }
  }

  // The loading manager's panel: hidden, a 0..1 bar at 0 and three dots.
  ASSERT_TRUE(LoadingManager::instance);
  GameObject& panel = *LoadingManager::instance->LoadingPanel;
  EXPECT_EQ(panel.path(), "/Canvas/LoadingPanel");
  EXPECT_FALSE(panel.active_self());
  Slider& bar = *LoadingManager::instance->sliderBar;
  EXPECT_EQ(bar.game_object().path(), "/Canvas/LoadingPanel/sliderBar");
  EXPECT_EQ(bar.min_value(), 0);
  EXPECT_EQ(bar.max_value(), 1);
  EXPECT_EQ(bar.value(), 0);
  GameObject* dots = w.find_path("/Canvas/LoadingPanel/LoadingImage");
  ASSERT_NE(dots, nullptr);
  auto* dots_script = dots->get_component<LoadingImage>();
  ASSERT_NE(dots_script, nullptr);
  EXPECT_EQ(dots_script->Dots.Count(), 3);

  // Privacy, then career mode.
  ASSERT_TRUE(only_button(w, "Main_Menu", "PrivacyAccept"));
  // From here the test plays as a user would, panel by panel. The order matters: each click opens
  // the panel that holds the next button.
  only_button(w, "Main_Menu", "PrivacyAccept")->click();
  EXPECT_EQ(prefs::get_int("Accept"), 1);
  only_button(w, "Main_Menu", "Play")->click();
  only_button(w, "Main_Menu", "CareerMode")->click();
  EXPECT_TRUE(w.find_path("/Canvas/LevelPanel")->active_in_hierarchy());

  // Ten level buttons, each under its own lock; only level 0 open, the offer on level 1.
  ASSERT_EQ(unlock::instance->Locks.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    Button* b = only_button(w, "Main_Menu", "SelelctLevel", OpArg{ArgKind::Int, i});
    ASSERT_TRUE(b);
    // The lock is a child of its level button, and the offer a child of the lock, so hiding a lock
    // removes both covers at once. An offer is visible only while its panel, its lock and its own
    // flag are all on, which holds for level 1 alone.
    GameObject& lock = *unlock::instance->Locks[i];
    EXPECT_EQ(lock.parent(), &b->game_object());
    EXPECT_EQ(lock.active_self(), i != 0);
    auto* offer = lock.child_at(0).get_component<Button>();
    ASSERT_NE(offer, nullptr);
    ASSERT_EQ(offer->on_click.size(), 1u);
    EXPECT_EQ(offer->on_click[0].op, "LevelLock");
    EXPECT_EQ(lock.child_at(0).active_in_hierarchy(), i == 1);
  }
  // All ten offers carry this operation, yet exactly one is found, the visible one on level 1.
  EXPECT_TRUE(only_button(w, "Main_Menu", "LevelLock"));

  // Settings: two sliders at full volume and the three control types.
  only_button(w, "Main_Menu", "LevelBack")->click();
  only_button(w, "Main_Menu", "Mode_Selection_Back")->click();
  only_button(w, "Main_Menu", "Setting")->click();
  EXPECT_EQ(SoundManager::instance->BackGroundSlider->value(), 1.0f);
  EXPECT_EQ(SoundManager::instance->UiEffectSlider->value(), 1.0f);
  for (int a = 1; a <= 3; ++a) EXPECT_TRUE(only_button(w, "SoundManager", "ControlType", OpArg{ArgKind::Int, a}));
  // Moving the slider as the player does runs its bound handler, so the music source follows at
  // once, before anything is saved.
  SoundManager::instance->BackGroundSlider->set_value_from_player(0.4f);
  EXPECT_FLOAT_EQ(SoundManager::instance->MusicSource->volume(), 0.4f);
  // Stores 0.4 for music and the untouched 1.0 for effects. The same click also brings the main
  // panel back, which the check below relies on.
  only_button(w, "SoundManager", "SaveSoundSetting")->click();
  EXPECT_FLOAT_EQ(prefs::get_float("BackGroundPrefeb"), 0.4f);
  EXPECT_FLOAT_EQ(prefs::get_float("UiEffectprefeb"), 1.0f);
  EXPECT_TRUE(w.find_path("/Canvas/MainPanel")->active_in_hierarchy());

  // Free mode reaches the course panel through the garage: vehicle 0 is offered at once.
  only_button(w, "Main_Menu", "Play")->click();
  only_button(w, "Main_Menu", "FreeMode")->click();
  EXPECT_TRUE(w.find_path("/Canvas/GaragePanel")->active_in_hierarchy());
  // Selecting stores vehicle 0, closes the garage and leaves the course buttons reachable for the
  // next click.
  only_button(w, "BusSelection", "select")->click();
  EXPECT_EQ(prefs::get_int("SelectedCar"), 0);
  EXPECT_FALSE(w.find_path("/Canvas/GaragePanel")->active_self());
  only_button(w, "LevelSelection", "LevelSelect", OpArg{ArgKind::Int, 1})->click();
  EXPECT_EQ(prefs::get_int("SelectedLevels"), 1);
  EXPECT_TRUE(w.find_path("/Canvas/CourseLoadingPanel")->active_in_hierarchy());

  EXPECT_EQ(cap.events("error").size(), 0u);
}

}  // namespace
