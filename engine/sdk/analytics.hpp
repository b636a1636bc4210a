#pragma once
// The analytics SDKs as the game reaches them. Every call is traced ("analytics").
// Events of the app SDK and the engine's custom events also go into the durable queue
// in the data directory (analytics_queue.hpp), which a worker thread uploads to the
// collector of the platform configuration, retrying with a growing wait while it
// cannot; the second SDK is only ever started.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/sdk/services.hpp"

namespace eng::sdk {

// Which SDK: "app" (events with named parameters), "engine" (the engine's own
// custom events) or "second" (only ever started).
void analytics_start(std::string_view sdk);

struct AnalyticsParam {
  std::string name;
  enum class Kind { String, Number } kind = Kind::String;
  std::string s;
  double n = 0;
};
void analytics_event(std::string_view sdk, std::string_view name, const std::vector<AnalyticsParam>& params = {});

// The app SDK's dependency check: answers with a status (0: available) after the
// services' latency; "analytics.dependency_status" in the platform configuration
// chooses another status.
struct DependencyCheck {
  TaskPtr task;
  std::shared_ptr<int> status = std::make_shared<int>(0);
};
DependencyCheck analytics_check_dependencies();

// Events waiting in the queue of the current world's data directory (0 without one).
size_t analytics_queued();

}  // namespace eng::sdk
