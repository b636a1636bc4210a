#pragma once
// The analytics start-up script and the event facade. Each facade operation builds an
// event name from a fixed prefix and its arguments (numbers in plain decimal, pieces
// joined with nothing between) and sends it without parameters.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/sdk/analytics.hpp"

// Makes sure the analytics SDK's dependencies are in place and takes hold of its app
// instance; `app` stays empty when the check fails.
class FirebaseAnalytics : public eng::Behaviour {
  ENG_SCRIPT_CLASS(FirebaseAnalytics)
 public:
  std::string app;  // the SDK's app instance once the check succeeded ("default")

  void on_start() override;

 private:
  eng::Sequence CheckDependencies();
};

class AnalyticsManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AnalyticsManager)
 public:
  static eng::WorldStatic<eng::Ref<AnalyticsManager>> instance;
  eng::Ref<FirebaseAnalytics> firebaseAnalytics;  // scene configuration; nothing uses it

  void on_start() override;

  void FCAnalyticsEvent(std::string name, int levelNumber);  // to the engine's analytics
  void test(std::string name);
  void ADS(std::string val);
  void MainMenu(std::string val);
  void Garage(std::string val);
  void Levels(int Level, std::string name);
  void levels(std::string name, int level);
  void SendCustomMessage(std::string name);
};
