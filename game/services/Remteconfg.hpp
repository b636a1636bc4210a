#pragma once
// Fetches the four remote values once, when the script is loaded, and pushes them
// into the ad manager and its native-ad wrapper: whether native ads are requested,
// the native refresh time, a native unit and the interstitial cool-down.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/sdk/remote_config.hpp"

class Remteconfg : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Remteconfg)
 public:
  static eng::WorldStatic<eng::Ref<Remteconfg>> instance;

  std::string assignmentId;
  bool WantToShowAd = false;
  float refreshTime = 0;
  std::string nativeAdID;
  float delayTime = 0;

  void on_loaded() override;
  void on_start() override;

 private:
  // The start-up routine: each step waits for the one before; a failed step ends it
  // quietly (nothing observes the routine).
  eng::Sequence StartUp();
  void ApplyRemoteConfig(eng::sdk::ConfigOrigin origin);
};
