// The world's preference module: the store the run gave the world (or an in-memory
// one made on first use), persisted at the world's fixed points.
#include <memory>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

namespace eng {

namespace {

class PrefsModule final : public WorldModule {
 public:
  PrefStore* store = nullptr;
  std::unique_ptr<PrefStore> own;  // the in-memory store, when none was given

  void persist() {
    if (store && store->dirty()) store->persist();
  }
  // Unsaved writes go at the end of the frame that made them, and when the
  // application pauses or quits.
  void on_frame_end() override { persist(); }
  void on_save_point() override { persist(); }
};

}  // namespace

PrefStore* World::prefs() const {
  const PrefsModule* m = find_module<PrefsModule>();
  return m ? m->store : nullptr;
}

void World::set_prefs(PrefStore* p) { module<PrefsModule>().store = p; }

PrefStore& World::prefs_or_memory() {
  PrefsModule& m = module<PrefsModule>();
  if (!m.store) {
    m.own = std::make_unique<PrefStore>(PrefStore::in_memory());
    m.store = m.own.get();
  }
  return *m.store;
}

void World::persist_prefs() {
  if (PrefsModule* m = find_module<PrefsModule>()) m->persist();
}

}  // namespace eng
