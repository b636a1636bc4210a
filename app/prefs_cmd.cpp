// `expecting prefs`: the saved progress of a data directory, read and edited.
#include "app/prefs_cmd.hpp"

#include <fmt/format.h>

#include <chrono>

#include "app/common.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

namespace app {

int prefs_command(const PrefsOptions& o) {
  int errors = 0;
  // A command has no frames to keep, so it may wait a while for another process's lock.
  eng::PrefStore::Options options;
  options.open_wait = std::chrono::seconds(2);
  options.save_wait = std::chrono::seconds(2);
  auto store = eng::PrefStore::open(
      o.data_dir,
      [&](bool error, const std::string& line) {
        fmt::print(stderr, "{}{}\n", error ? "error: " : "", line);
        errors += error;
      },
      options);
  // A store that could not be read has no keys to show or edit: saying nothing, or
  // writing over it, would pass zeros off as the saved progress.
  if (!store.loaded()) return 1;
  if (o.verb == "list") {
    for (const auto& [k, v] : store.entries()) fmt::print("{}\n", eng::format_pref_line(k, v));
    return 0;
  }
  if (o.verb == "get") {
    auto it = store.entries().find(o.key);
    if (it == store.entries().end()) {
      fmt::print(stderr, "{}: no such key (the game reads it as 0)\n", o.key);
      return 1;
    }
    fmt::print("{}\n", eng::format_pref_value(it->second));
    return 0;
  }
  if (o.verb == "set") {
    eng::World world;  // the setter shares the --set rule of `run`
    world.set_prefs(&store);
    std::string err;
    if (!set_pref(o.key, o.value, err, fmt::format("prefs set {} {}", o.key, o.value))) {
      fmt::print(stderr, "{}\n", err);
      return 2;
    }
  } else if (o.verb == "delete") {
    store.erase(o.key);
  } else if (o.verb == "clear") {
    store.clear();
  }
  store.flush();
  return store.dirty() ? 1 : 0;
}

}  // namespace app
