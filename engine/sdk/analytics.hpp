#pragma once
// The analytics SDKs as the game reaches them. There is no analytics service on a
// desktop or in a headless run: every call is recorded in the trace ("analytics")
// and kept in a list that tests can read.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace eng::sdk
