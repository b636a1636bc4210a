// Steady frames of the real scenes allocate nothing: a frame of the boot loading bar
// (the label's percentage changes on most of them) and a frame of level 0 play in
// which nothing happens.
#include <gtest/gtest.h>

// The counting operator new below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"
#include "tests/support/trace_capture.hpp"

namespace {
std::atomic<long> g_allocs{0};
bool g_counting = false;
}  // namespace

// The sanitizer build keeps its own allocator, so the count is taken in the normal
// build only.
#ifndef __SANITIZE_ADDRESS__
#define EXPECTING_COUNT_ALLOCATIONS 1
void* operator new(std::size_t n) {
  if (g_counting) ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

struct Scene {
  eng::World w;
  std::unique_ptr<eng::ContentLibrary> lib;
  test_support::TraceCapture cap;

  explicit Scene(bool traced) {
    eng::set_log_to_stderr(false);
    std::vector<std::string> faults;
    lib = eng::ContentLibrary::open(EXPECTING_CONTENT_DIR, faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    w.set_scene_source(lib.get());
    if (traced) w.set_trace(&cap.writer);
  }
  ~Scene() {
    w.set_trace(nullptr);
    eng::set_log_to_stderr(true);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  }
  // Allocations made by `n` frames.
  long counted_frames(int n) {
    g_allocs = 0;
    g_counting = true;
    frames(n);
    g_counting = false;
    return g_allocs.load();
  }
};

TEST(SteadyFrameAllocations, LoadingBarFramesAllocateNothing) {
#ifndef EXPECTING_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  Scene s(false);  // as `expecting run` without --trace
  ASSERT_TRUE(s.w.load_scene_now("Loading"));
  s.w.run_frame();
  s.frames(90);  // 1.5 s: the menu is loading, the bar is at 15%
  auto* label = s.w.find_path("/Canvas/LoadingText")->get_component<eng::Text>();
  EXPECT_EQ(label->text(), "<size=30>15%</size>");
  // Between 10% and 90% the label never changes length, and its text every few frames.
  const long allocs = s.counted_frames(360);
  EXPECT_EQ(label->text(), "<size=30>75%</size>");
  EXPECT_EQ(allocs, 0);
}

TEST(SteadyFrameAllocations, IdleLevelZeroFramesAllocateNothing) {
#ifndef EXPECTING_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  Game_Play::SkipActive = false;
  CutScene::CutSceneActive = false;
  PlayerHandler::ResetStaticsForTests();
  {
    Scene s(true);  // traced, to show that nothing happens in the frames counted
    eng::prefs::set_int("Levels", 0);
    eng::GameObject& ads = s.w.create_object("AdManager");
    ads.attach(eng::ScriptRegistry::instance().find("AdManager")->create());
    s.w.mark_persistent(ads);
    ASSERT_TRUE(s.w.load_scene_now("Gameplay"));
    s.w.run_frame();
    s.frames(60 * 40);  // the cut scene is over and the instruction has been typed
    ASSERT_TRUE(s.w.find_path("/Player/Mother")->active_in_hierarchy());  // the player has control
    s.cap.mark();
    const long allocs = s.counted_frames(120);
    EXPECT_TRUE(s.cap.text().empty()) << "the frames counted were meant to be idle:\n" << s.cap.text();
    EXPECT_EQ(allocs, 0);
  }
  PlayerHandler::ResetStaticsForTests();
}

}  // namespace
