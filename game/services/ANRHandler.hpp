#pragma once
// Starts the Android ANR watchdog plugin once, when the ad manager starts, in builds
// signed with one of the accepted keystore aliases. The build's alias is the
// "StoreData" resource; the accepted aliases and the plugin's class name are the
// "ANRSettings" resource (content/resources).
#include <array>
#include <optional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/sdk/android.hpp"

struct StoreData {
  std::string keystoreAlias;
};

class ANRHandler {
 public:
  ANRHandler();  // fills keystores and the plugin's class name

  std::optional<StoreData> storeData;
  std::optional<eng::sdk::AndroidClass> pluginClass;
  std::array<std::string, 6> keystores;
  std::string pluginClassName;

  void AnalyseANRThreads();
  // Asks the plugin to provoke a stall on the main thread (Android only); no control
  // reaches it in this build.
  void OnTestButtonClicked();
};

// The older starter: runs only where scene content attaches it.
class ANR_Handler_Code : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ANR_Handler_Code)
 public:
  bool isANRSupervisorInitilized = false;
  std::optional<eng::sdk::AndroidClass> ANRSupervisorClass;
  std::string pluginClassName;  // the watchdog plugin's class (ANRSettings by default)

  void on_start() override;
  void ANRHandlerThreadStart();
  void ANRSupervisorObservation(int state);
};
