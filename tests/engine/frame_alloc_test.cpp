// A steady-state frame of a scene allocates nothing, and saves nothing it need not.
#include <gtest/gtest.h>

// The counting operator new below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/content/library.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/vehicle/driver.hpp"
#include "engine/vehicle/vehicle.hpp"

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

// A car driven along the roads by the built-in driver, the chase camera following it
// and a path mover walking: nothing is allocated once the route is planned.
TEST(FrameTest, DrivingFrameAllocatesNothing) {
#ifndef EXPECTING_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the build without sanitizers";
#endif
  std::vector<std::string> faults;
  auto lib = ContentLibrary::open(std::filesystem::path(__FILE__).parent_path() / "fixtures" / "drive", faults);
  ASSERT_TRUE(lib && faults.empty());
  World w;
  w.set_scene_source(lib.get());
  ASSERT_TRUE(w.load_scene_now("Drive"));
  auto* car = w.find_path("/Player/Car")->get_component<CarController>();
  auto& nurse = w.create_object("Nurse");
  auto& mover = nurse.add_component<PathMover>();
  mover.points = {{0, 0, 0}, {5, 0, 0}};
  mover.loop = true;
  vehicle::RouteDriver driver;
  driver.plan(*car, w.find_path("/Zone")->transform().position(), vehicle::road_graph(w));
  auto frame = [&] {
    w.begin_frame(1.0 / 60);
    driver.steer(*car, 1.0f / 60);
    w.run_frame();
  };
  for (int i = 0; i < 120; ++i) frame();
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < 480; ++i) frame();
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_GT(car->forward_speed(), 5);  // it did drive
}
