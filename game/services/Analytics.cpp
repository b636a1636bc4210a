/*
 * Runs the analytics dependency check as a frame-by-frame routine and turns game events into named
 * SDK events. The two scripts work independently: the senders do not wait for the check or look at
 * its result. All but one of the senders go through app_event; FCAnalyticsEvent uses the "engine"
 * channel instead.
 */
#include "game/services/Analytics.hpp"

#include <fmt/format.h>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"

eng::WorldStatic<eng::Ref<AnalyticsManager>> AnalyticsManager::instance;

void FirebaseAnalytics::on_start() { start_sequence("CheckDependencies", CheckDependencies()); }

eng::Sequence FirebaseAnalytics::CheckDependencies() {
  eng::sdk::DependencyCheck check = eng::sdk::analytics_check_dependencies();
  while (!check.task->done) co_await eng::next_frame();
  // The status is read only after the task is done; any value but 0 counts as failure.
  if (*check.status != 0) {
    eng::log_error(fmt::format("Could not resolve all analytics dependencies: status {}", *check.status));
    co_return;
  }
  // Never inside the engine's editor here: every platform takes the default instance.
  app = "default";
}

// The shared reference is set only here, so code that runs before this script's start cannot rely
// on it.
void AnalyticsManager::on_start() { instance = this; }

namespace {
void app_event(std::string name) { eng::sdk::analytics_event("app", name); }
}  // namespace

void AnalyticsManager::FCAnalyticsEvent(std::string name, int levelNumber) {
  eng::sdk::analytics_event("engine", fmt::format("{}{}", name, levelNumber));
}
void AnalyticsManager::test(std::string name) { app_event(name + "1"); }
void AnalyticsManager::ADS(std::string val) { app_event("ADS_" + val); }
void AnalyticsManager::MainMenu(std::string val) { app_event("MainMenu_" + val); }
void AnalyticsManager::Garage(std::string val) { app_event("Garage_" + val); }
// Differs from levels by more than case: Levels(3, "Win") sends "Level_3Win", while levels("Win",
// 3) sends "Win3". Changing a format changes the event names that get reported.
void AnalyticsManager::Levels(int Level, std::string name) { app_event(fmt::format("Level_{}{}", Level, name)); }
void AnalyticsManager::levels(std::string name, int level) { app_event(fmt::format("{}{}", name, level)); }
void AnalyticsManager::SendCustomMessage(std::string name) { app_event(name); }

ENG_SCRIPT(FirebaseAnalytics) { s.field("app", &FirebaseAnalytics::app); }

// The operations with one text argument can be bound to controls with a fixed text.
ENG_SCRIPT(AnalyticsManager) {
  s.field("firebaseAnalytics", &AnalyticsManager::firebaseAnalytics);
  s.op("test", &AnalyticsManager::test);
  s.op("ADS", &AnalyticsManager::ADS);
  s.op("MainMenu", &AnalyticsManager::MainMenu);
  s.op("Garage", &AnalyticsManager::Garage);
  s.op("SendCustomMessage", &AnalyticsManager::SendCustomMessage);
}
