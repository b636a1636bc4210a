// A steady-state frame of a scene allocates nothing, and saves nothing it need not.
#include <gtest/gtest.h>

// The counting operator new below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <unistd.h>

#include "engine/content/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/prefs.hpp"

namespace {
std::atomic<long> g_allocs{0};
bool g_counting = false;
}  // namespace

// The sanitizer build keeps its own allocator (it pairs every new with its delete),
// so the count is taken in the normal build only.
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

using namespace eng;

namespace {

class Ticker : public Behaviour {
  ENG_SCRIPT_CLASS(Ticker)
 public:
  int ticks = 0;
  void on_update() override {
    ++ticks;
    transform().set_world_pose_quiet(transform().position() + glm::vec3(0.01f, 0, 0), transform().rotation());
  }
};
ENG_SCRIPT(Ticker) {}

Sequence forever() {
  while (true) co_await wait_seconds(0.25);
}

}  // namespace

TEST(FrameTest, SteadyStateFrameAllocatesNothing) {
#ifndef EXPECTING_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  World w;
  for (int i = 0; i < 50; ++i) {
    auto& o = w.create_object("T" + std::to_string(i));
    auto b = ScriptRegistry::instance().find("Ticker")->create();
    auto* t = b.get();
    o.attach(std::move(b));
    if (i % 10 == 0) t->start_sequence("forever", forever());
  }
  auto& zone = w.create_object("Zone");
  auto& zc = zone.add_component<Collider>();
  zc.trigger = true;
  zc.shape = phys::Shape::box({2, 2, 2});
  zc.on_active_changed(true);
  auto& walker = w.create_object("Walker");
  walker.transform().set_world_pose_quiet({-5, 0, 0}, {1, 0, 0, 0});
  auto& cb = walker.add_component<CharacterBody>();
  cb.on_active_changed(true);
  for (int i = 0; i < 120; ++i) {  // warm up: starts, first sequence steps, containers grown
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < 600; ++i) {
    w.begin_frame(1.0 / 60);
    cb.move({0.001f, 0, 0});
    w.run_frame();
  }
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
}

TEST(FrameTest, WritesPersistAtTheEndOfTheFrame) {
  auto dir = std::filesystem::temp_directory_path() / ("frame_prefs_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    auto store = PrefStore::open(dir);
    World w;
    w.set_prefs(&store);
    prefs::set_int("Coins", 250);
    EXPECT_EQ(PrefStore::open(dir).get_int("Coins"), 0);  // not yet on disk
    w.run_frame();
    EXPECT_EQ(PrefStore::open(dir).get_int("Coins"), 250);  // the frame's end saved it
    prefs::set_int("Levels", 3);
    w.app_pause(true);  // so does going to the background
    EXPECT_EQ(PrefStore::open(dir).get_int("Levels"), 3);
    prefs::set_int("Unlock", 4);
    w.quit();  // and quitting
    EXPECT_EQ(PrefStore::open(dir).get_int("Unlock"), 4);
  }
  std::filesystem::remove_all(dir);
}
