// Per-item cost of the engine core at 1x and 10x the load: every case reports the
// cost of one item (one script update, one pending call, one waiting sequence, one
// destroyed object), so a ratio of the two sizes far from 1 shows work that grows
// faster than the load.
//
// Instruction counts come from callgrind; each case brackets its timed work with
// client requests and dumps the count when it ends:
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/tmp/cg.%p
//            build/bench/expecting_bench --benchmark_filter=Scale --benchmark_min_time=0.01
//   bash bench/per_item.sh /tmp/cg.*
// The dump is named "<case>/<n> items=<count>"; per_item.sh divides its total.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <valgrind/callgrind.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace {

// A script with a small update.
class ScaleTicker : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ScaleTicker)
 public:
  float acc = 0;
  void on_update() override { acc += eng::world().clock().delta_time(); }
};
ENG_SCRIPT(ScaleTicker) {}

// A script without an update: what the frame pays to dispatch to nothing.
class ScaleIdle : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ScaleIdle)
};
ENG_SCRIPT(ScaleIdle) {}

// A script whose delayed call places itself again a second later, as a repeating timer.
class ScaleTimer : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ScaleTimer)
 public:
  int fired = 0;
  void Tick() {
    ++fired;
    invoke("Tick", 1.0f);
  }
  void Ping() { ++fired; }
};
ENG_SCRIPT(ScaleTimer) {
  s.op("Tick", &ScaleTimer::Tick);
  s.op("Ping", &ScaleTimer::Ping);
}

template <class T>
T& add_script(eng::GameObject& o) {
  auto b = eng::ScriptRegistry::instance().find(T::kTypeName)->create();
  T& ref = static_cast<T&>(*b);
  o.attach(std::move(b));
  return ref;
}

void frame(eng::World& w) {
  w.begin_frame(1.0 / 60);
  w.run_frame();
}

// Counts instructions of the timed parts only (when run under callgrind).
class Instructions {
 public:
  Instructions() { CALLGRIND_ZERO_STATS; }
  void on() { CALLGRIND_TOGGLE_COLLECT; }
  void off() { CALLGRIND_TOGGLE_COLLECT; }
  void dump(const benchmark::State& state, const char* name, long long items) {
    if (!RUNNING_ON_VALGRIND) return;
    std::string label = fmt::format("{}/{} items={}", name, state.range(0), items);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
  }
};

void per_item(benchmark::State& state, long long items_per_iteration) {
  state.SetItemsProcessed(state.iterations() * items_per_iteration);
}

// N scripts updating each frame.
template <class Script>
void scripted_frame(benchmark::State& state, const char* name) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) add_script<Script>(w.create_object("S"));
  for (int i = 0; i < 3; ++i) frame(w);
  Instructions ins;
  for (auto _ : state) {
    ins.on();
    frame(w);
    ins.off();
  }
  ins.dump(state, name, state.iterations() * n);
  per_item(state, n);
}
void BM_ScaleScriptedUpdate(benchmark::State& state) { scripted_frame<ScaleTicker>(state, "ScriptedUpdate"); }
void BM_ScaleEmptyDispatch(benchmark::State& state) { scripted_frame<ScaleIdle>(state, "EmptyDispatch"); }

// N repeating one-second calls pending, spread over the second: each frame about
// N/60 fall due and place themselves again. The cost is per pending call per frame.
void BM_ScaleDelayedPending(benchmark::State& state) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  constexpr int kScripts = 100;
  ScaleTimer* timers[kScripts];
  for (int i = 0; i < kScripts; ++i) timers[i] = &add_script<ScaleTimer>(w.create_object("T"));
  frame(w);
  for (int i = 0; i < n; ++i) timers[i % kScripts]->invoke("Tick", static_cast<float>(i) / static_cast<float>(n));
  for (int i = 0; i < 120; ++i) frame(w);
  Instructions ins;
  for (auto _ : state) {
    ins.on();
    frame(w);
    ins.off();
  }
  ins.dump(state, "DelayedPending", state.iterations() * n);
  per_item(state, n);
}

// N delay-0 calls placed and run in one frame: the cost of placing and firing one.
void BM_ScaleDelayedBurst(benchmark::State& state) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  constexpr int kScripts = 100;
  ScaleTimer* timers[kScripts];
  for (int i = 0; i < kScripts; ++i) timers[i] = &add_script<ScaleTimer>(w.create_object("T"));
  frame(w);
  Instructions ins;
  for (auto _ : state) {
    ins.on();
    for (int i = 0; i < n; ++i) timers[i % kScripts]->invoke("Ping", 0);
    frame(w);
    ins.off();
  }
  ins.dump(state, "DelayedBurst", state.iterations() * n);
  per_item(state, n);
}

eng::Sequence every_second() {
  while (true) co_await eng::wait_seconds(1);
}

// N sequences waiting a second at a time, started over a second so that about N/60
// resume in each frame. The cost is per waiting sequence per frame.
void BM_ScaleCoroutineWaits(benchmark::State& state) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  constexpr int kScripts = 100;
  ScaleIdle* owners[kScripts];
  for (int i = 0; i < kScripts; ++i) owners[i] = &add_script<ScaleIdle>(w.create_object("Q"));
  frame(w);
  for (int f = 0, started = 0; f < 60; ++f) {
    for (int target = n * (f + 1) / 60; started < target; ++started)
      owners[started % kScripts]->start_sequence("wait", every_second());
    frame(w);
  }
  for (int i = 0; i < 60; ++i) frame(w);
  Instructions ins;
  for (auto _ : state) {
    ins.on();
    frame(w);
    ins.off();
  }
  ins.dump(state, "CoroutineWaits", state.iterations() * n);
  per_item(state, n);
}

// N scripted objects (each with a pending call) destroyed in one frame.
void BM_ScaleDestroy(benchmark::State& state) {
  eng::World w;
  const int n = static_cast<int>(state.range(0));
  std::vector<eng::GameObject*> objs;
  objs.reserve(static_cast<size_t>(n));
  Instructions ins;
  for (auto _ : state) {
    state.PauseTiming();
    objs.clear();
    for (int i = 0; i < n; ++i) {
      eng::GameObject& o = w.create_object("D");
      add_script<ScaleTimer>(o).invoke("Ping", 5);
      objs.push_back(&o);
    }
    frame(w);
    state.ResumeTiming();
    ins.on();
    for (eng::GameObject* o : objs) w.destroy(*o);
    frame(w);
    ins.off();
  }
  ins.dump(state, "Destroy", state.iterations() * n);
  per_item(state, n);
}

BENCHMARK(BM_ScaleScriptedUpdate)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScaleEmptyDispatch)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScaleDelayedPending)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScaleDelayedBurst)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScaleCoroutineWaits)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScaleDestroy)->Arg(1000)->Arg(10000);

}  // namespace
