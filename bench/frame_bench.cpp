// The cost of a steady-state frame: scripts updating, sequences waiting, delayed
// calls pending, a physics step with a walker and a trigger.
#include <benchmark/benchmark.h>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"

namespace {

class BenchTicker : public eng::Behaviour {
  ENG_SCRIPT_CLASS(BenchTicker)
 public:
  float acc = 0;
  void on_update() override { acc += eng::world().clock().delta_time(); }
  void Ping() {}
};
ENG_SCRIPT(BenchTicker) { s.op("Ping", &BenchTicker::Ping); }

eng::Sequence idle() {
  while (true) co_await eng::wait_seconds(1);
}

void BM_SteadyFrame(benchmark::State& state) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& o = w.create_object("Obj" + std::to_string(i));
    // Of 100 objects, 20 get a script with a pending call, and 4 of those also a waiting sequence;
    // 1000 objects give 200 and 40.
    if (i % 5 == 0) {
      auto b = eng::ScriptRegistry::instance().find("BenchTicker")->create();
      // Taken before the move below empties b, because the script is still needed after it is
      // attached.
      auto* t = b.get();
      o.attach(std::move(b));
      if (i % 25 == 0) t->start_sequence("idle", idle());
      // A delay of a million seconds is some 60 million frames away, so the call stays pending
      // throughout.
      t->invoke("Ping", 1e6f);
    }
  }
  auto& zone = w.create_object("Zone");
  auto& zc = zone.add_component<eng::Collider>();
  zc.trigger = true;
  zc.on_active_changed(true);
  auto& walker = w.create_object("Walker");
  walker.add_component<eng::CharacterBody>().on_active_changed(true);
  // Untimed frames first, so that start-up work stays out of the measurement.
  for (int i = 0; i < 10; ++i) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  for (auto _ : state) {
    w.begin_frame(1.0 / 60);
    w.run_frame();
  }
  // One item is one whole frame, whatever the object count.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SteadyFrame)->Arg(100)->Arg(1000);

}  // namespace
