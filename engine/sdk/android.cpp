/*
 * Answers Android class lookups and static calls from configured lists, without a Java runtime,
 * and keeps one bridge per world. The first android_bridge() call decides whether the world has a
 * bridge and stores the outcome in a module slot. install_android_bridge() fills the same slot, so
 * it overrides that decision whether it runs before or after it. With tracing on, a lookup or call
 * is recorded before it throws, so failures show up in the trace too.
 */
#include "engine/sdk/android.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"

namespace eng::sdk {

namespace {

class SimulatedAndroid final : public AndroidBridge {
 public:
  explicit SimulatedAndroid(const AndroidSettings& s) : s_(s) {}

  AndroidClass find_class(std::string_view full_name) override {
    bool found = std::find(s_.classes.begin(), s_.classes.end(), full_name) != s_.classes.end();
    if (TraceWriter* t = world().trace())
      t->begin("android").str("op", "class").str("class", full_name).boolean("found", found).end();
    if (!found) throw std::runtime_error("java.lang.ClassNotFoundException: " + std::string(full_name));
    return AndroidClass{std::string(full_name)};
  }

  void call_static(const AndroidClass& c, std::string_view method) override {
    // Matched whole against failing_calls: class "a.B" and method "run" fail only if "a.B.run" is
    // listed.
    std::string call = c.name + "." + std::string(method);
    bool fails = std::find(s_.failing_calls.begin(), s_.failing_calls.end(), call) != s_.failing_calls.end();
    if (TraceWriter* t = world().trace())
      t->begin("android").str("op", "call").str("class", c.name).str("method", method).boolean("raised", fails).end();
    if (fails) throw std::runtime_error("java.lang.RuntimeException in " + call);
  }

 private:
  AndroidSettings s_;
};

struct BridgeSlot : World::Module {
  // Needed beside the pointer because a null bridge is a valid outcome: it tells "none on this
  // platform" from "not decided yet".
  bool made = false;
  std::unique_ptr<AndroidBridge> bridge;
};

}  // namespace

AndroidBridge* android_bridge() {
  World& w = world();
  auto& slot = w.module<BridgeSlot>();
  if (!slot.made) {
    slot.made = true;
    if (w.app().platform == "android")
      slot.bridge = std::make_unique<SimulatedAndroid>(w.module<Services>().config.android);
  }
  return slot.bridge.get();
}

void install_android_bridge(std::unique_ptr<AndroidBridge> b) {
  auto& slot = world().module<BridgeSlot>();
  slot.made = true;
  slot.bridge = std::move(b);
}

}  // namespace eng::sdk
