/*
 * Passes calls to the running world's store, looked up afresh each time, then traces writes and
 * flushes if the world has a trace.
 */
#include "engine/prefs/prefs.hpp"

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

namespace eng::prefs {

namespace {
// Even a read creates the in-memory store when the world has none.
PrefStore& store() { return world().prefs_or_memory(); }
}  // namespace

int get_int(std::string_view key) { return store().get_int(key); }
float get_float(std::string_view key) { return store().get_float(key); }
bool has_key(std::string_view key) { return store().has(key); }

void set_int(std::string_view key, std::int32_t value) {
  store().set_int(key, value);
  // Rewriting a clean 0 with 0 dirties nothing but is still traced.
  if (TraceWriter* t = world().trace())
    t->begin("pref").str("op", "set").str("key", key).str("type", "int").integer("v", value).end();
}

void set_float(std::string_view key, float value) {
  store().set_float(key, value);
  if (TraceWriter* t = world().trace())
    t->begin("pref").str("op", "set").str("key", key).str("type", "float").flt("v", value).end();
}

void flush() {
  store().flush();
  // Records the request, not its success: a failed save leaves the same record.
  if (TraceWriter* t = world().trace()) t->begin("pref").str("op", "flush").end();
}

}  // namespace eng::prefs
