#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/prefs/pref_store.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch data directory for one benchmark, removed when it ends.
struct ScratchDir {
  explicit ScratchDir(const char* name)
      : path(fs::temp_directory_path() / fmt::format("expecting-bench-{}-{}", name, ::getpid())) {
    fs::remove_all(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// The lookup every script does: a hit among a store about the size of the game's.
void BM_PrefGetInt(benchmark::State& state) {
  ScratchDir dir("get");
  eng::PrefStore store = eng::PrefStore::open(dir.path);
  std::vector<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    keys.push_back(fmt::format("SelectedBus{}", i));
    store.set_int(keys.back(), i);
  }
  store.persist();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.get_int(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_PrefGetInt);

// One changed key committed to disk: the cost of a frame that wrote a preference.
void BM_PrefSetPersist(benchmark::State& state) {
  ScratchDir dir("persist");
  eng::PrefStore store = eng::PrefStore::open(dir.path);
  std::int32_t coins = 0;
  for (auto _ : state) {
    store.set_int("Coins", ++coins);
    store.persist();
  }
}
BENCHMARK(BM_PrefSetPersist)->Unit(benchmark::kMicrosecond);

}  // namespace
