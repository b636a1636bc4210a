#include "engine/sdk/analytics.hpp"

#include "engine/content/jsonc.hpp"
#include "engine/core/world.hpp"

namespace eng::sdk {

void analytics_start(std::string_view sdk) {
  if (TraceWriter* t = World::current() ? World::current()->trace() : nullptr)
    t->begin("analytics").str("sdk", sdk).str("name", "start").end();
}

void analytics_event(std::string_view sdk, std::string_view name, const std::vector<AnalyticsParam>& params) {
  TraceWriter* t = World::current() ? World::current()->trace() : nullptr;
  if (!t) return;
  t->begin("analytics").str("sdk", sdk).str("name", name);
  if (!params.empty()) {
    std::string obj = "{";
    for (size_t i = 0; i < params.size(); ++i) {
      if (i) obj += ",";
      jsonc::append_json_string(obj, params[i].name);
      obj += ":";
      if (params[i].kind == AnalyticsParam::Kind::String)
        jsonc::append_json_string(obj, params[i].s);
      else
        append_json_number(obj, params[i].n);
    }
    obj += "}";
    t->raw("params", obj);
  }
  t->end();
}

}  // namespace eng::sdk
