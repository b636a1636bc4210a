/*
 * Compares the build's keystore alias with a configured list and, on a match, creates and starts a
 * watchdog plugin through the Android bridge. The constructor loads the list and the class name,
 * so a world must be current by then or the list stays empty and nothing can match. The behaviour
 * class starts the plugin without that comparison and also drives a separate supervisor class.
 */
#include "game/services/ANRHandler.hpp"

#include "engine/base/log.hpp"
#include "engine/content/resources.hpp"
#include "engine/core/world.hpp"

namespace {

const char* kDefaultPluginClass = "com.expecting.anr.ANRWatchDog";

// Falls back to the built-in name when there is no current world, or when the resource or its key
// is missing, empty or not a string.
std::string plugin_class_setting() {
  if (!eng::World::current()) return kDefaultPluginClass;
  const eng::jsonc::Value* s = eng::load_resource("ANRSettings", "ANRSettings");
  const eng::jsonc::Value* c = s ? s->find("pluginClass") : nullptr;
  return c && c->is_string() && !c->as_string().empty() ? c->as_string() : kDefaultPluginClass;
}

}  // namespace

ANRHandler::ANRHandler() : pluginClassName(plugin_class_setting()) {
  if (!eng::World::current()) return;
  if (const eng::jsonc::Value* s = eng::load_resource("ANRSettings", "ANRSettings")) {
    if (const eng::jsonc::Value* list = s->find("keystores"); list && list->is_array()) {
      size_t i = 0;
      // The index moves on only for strings, so other entries leave no gap: ["a", 5, "b"] fills
      // slots 0 and 1. Strings beyond the sixth are ignored.
      for (const auto& v : list->items())
        if (i < keystores.size() && v.is_string()) keystores[i++] = v.as_string();
    }
  }
}

void ANRHandler::AnalyseANRThreads() {
  // Cleared first, so a repeated call cannot match against data from an earlier load.
  storeData.reset();
  if (const eng::jsonc::Value* r = eng::load_resource("StoreData", "StoreData")) {
    const eng::jsonc::Value* alias = r->find("keystoreAlias");
    storeData = StoreData{alias && alias->is_string() ? alias->as_string() : std::string()};
  }
  if (!storeData) {
    eng::log_error("'storeData' not found, ANR-Threads will not be analysed.");
    return;
  }
  eng::sdk::AndroidBridge* android = eng::sdk::android_bridge();
  for (const std::string& alias : keystores) {
    // An unset slot of the list accepts nothing, not an empty alias.
    if (alias.empty() || alias != storeData->keystoreAlias) continue;
    // With no bridge the match is still logged, but nothing is started.
    if (android) {
      pluginClass = android->find_class(pluginClassName);
      android->call_static(*pluginClass, "create");
      android->call_static(*pluginClass, "start");
    }
    eng::log_info("STORE MATCHED = " + alias);
  }
}

void ANRHandler::OnTestButtonClicked() {
  if (eng::sdk::AndroidBridge* android = eng::sdk::android_bridge())
    android->call_static(android->find_class(pluginClassName), "generateANROnMainThreadTEST");
}

void ANR_Handler_Code::on_start() {
  // A class name already set on the script takes precedence over the settings resource.
  if (pluginClassName.empty()) pluginClassName = plugin_class_setting();
  ANRHandlerThreadStart();
  ANRSupervisorObservation(0);
}

void ANR_Handler_Code::ANRHandlerThreadStart() {
  eng::sdk::AndroidBridge* android = eng::sdk::android_bridge();
  if (!android) return;
  eng::sdk::AndroidClass c = android->find_class(pluginClassName);
  android->call_static(c, "create");
  android->call_static(c, "start");
}

// State 0 starts the supervisor and 1 stops it; other values do no more than the first-time
// creation. Without a bridge the flag stays false, so a later call tries again.
void ANR_Handler_Code::ANRSupervisorObservation(int state) {
  eng::sdk::AndroidBridge* android = eng::sdk::android_bridge();
  if (!isANRSupervisorInitilized) {
    if (!android) return;
    ANRSupervisorClass = android->find_class("ANRSupervisor");
    android->call_static(*ANRSupervisorClass, "create");
    isANRSupervisorInitilized = true;
  }
  // The flag is a registered field and may be true while the class handle is still empty, so both
  // are tested before the handle is used.
  if (!android || !ANRSupervisorClass) return;
  if (state == 0)
    android->call_static(*ANRSupervisorClass, "start");
  else if (state == 1)
    android->call_static(*ANRSupervisorClass, "stop");
}

ENG_SCRIPT(ANR_Handler_Code) {
  s.field("isANRSupervisorInitilized", &ANR_Handler_Code::isANRSupervisorInitilized);
  s.field("pluginClassName", &ANR_Handler_Code::pluginClassName);
  s.op("ANRHandlerThreadStart", &ANR_Handler_Code::ANRHandlerThreadStart);
  s.op("ANRSupervisorObservation", &ANR_Handler_Code::ANRSupervisorObservation);
}
