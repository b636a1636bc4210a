// What a physics frame costs as a scene grows around one moving walker: a town of
// static colliders (walls, kerbs) and trigger zones, and optionally dynamic bodies
// resting on the ground. Nothing but the walker moves, so the frame should cost about
// the same at 10x the load as at 1x: compare the time per frame of the two loads.
//
//   expecting_bench --benchmark_filter=PhysicsScale
//
// Arguments: load factor (1 or 10), resting dynamic bodies (0 or 1).
// Load 1: 200 static boxes, 50 triggers (and 20 resting boxes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"

namespace {

constexpr int kStaticsPerLoad = 200;
constexpr int kTriggersPerLoad = 50;
constexpr int kRestingPerLoad = 20;

// Places item i of n on a square grid with `spacing` between neighbours, away from
// the walker's circle around the origin.
glm::vec3 grid(int i, int n, float spacing, float y) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const float half = 0.5f * spacing * static_cast<float>(side);
  return {spacing * static_cast<float>(i % side) - half + 20.0f, y, spacing * static_cast<float>(i / side) - half};
}

eng::Collider& add_box(eng::World& w, const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger) {
  auto& o = w.create_object(name);
  o.transform().set_world_pose_quiet(pos, {1, 0, 0, 0});
  auto& c = o.add_component<eng::Collider>();
  c.shape = eng::phys::Shape::box(size);
  c.trigger = trigger;
  c.on_active_changed(false);  // join again with the settings above
  c.on_active_changed(true);
  return c;
}

void BM_PhysicsScale(benchmark::State& state) {
  const int load = static_cast<int>(state.range(0));
  const bool resting = state.range(1) != 0;
  eng::World w;
  add_box(w, "Ground", {0, -0.5f, 0}, {1000, 1, 1000}, false);
  const int statics = kStaticsPerLoad * load, triggers = kTriggersPerLoad * load;
  for (int i = 0; i < statics; ++i)
    add_box(w, "Wall" + std::to_string(i), grid(i, statics, 4.0f, 1.0f), {1, 2, 0.2f}, false);
  for (int i = 0; i < triggers; ++i)
    add_box(w, "Zone" + std::to_string(i), grid(i, triggers, 9.0f, 1.0f) + glm::vec3(2, 0, 2), {2, 2, 2}, true);
  // Two zones on the walker's circle, so that it enters and leaves something.
  add_box(w, "PathZoneA", {3, 1, 0}, {1, 2, 1}, true);
  add_box(w, "PathZoneB", {-3, 1, 0}, {1, 2, 1}, true);
  int bodies = 0;
  if (resting) {
    bodies = kRestingPerLoad * load;
    for (int i = 0; i < bodies; ++i) {
      auto& o = w.create_object("Crate" + std::to_string(i));
      o.transform().set_world_pose_quiet(grid(i, bodies, 6.0f, 0.5f) + glm::vec3(1, 0, 1), {1, 0, 0, 0});
      o.add_component<eng::RigidBody>();
      auto& c = o.add_component<eng::Collider>();
      c.shape = eng::phys::Shape::box({1, 1, 1});
      c.on_active_changed(false);
      c.on_active_changed(true);
    }
  }
  auto& walker = w.create_object("Walker");
  auto& cb = walker.add_component<eng::CharacterBody>();
  int frame = 0;
  auto step = [&] {
    const float a = 0.02f * static_cast<float>(frame++);
    w.begin_frame(1.0 / 60);
    cb.move({-0.06f * std::sin(a), 0, 0.06f * std::cos(a)});  // a circle of radius 3
    w.run_frame();
  };
  for (int i = 0; i < 400; ++i) step();  // crates settle (and fall asleep, where they can)
  for (auto _ : state) step();
  state.counters["items"] = statics + triggers + bodies;
}
BENCHMARK(BM_PhysicsScale)->ArgsProduct({{1, 10}, {0, 1}})->ArgNames({"load", "resting"});

}  // namespace
