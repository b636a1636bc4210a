/*
 * Brings remote settings into the ad manager through a chain of service calls: initialize, sign in
 * if needed, subscribe, fetch. The routine starts when the script is loaded and polls each task
 * once a frame; the values arrive through the subscribed callback, not through the fetch task's
 * result. If initializing or signing in fails, no callback is registered and the ad manager keeps
 * its own values.
 */
#include "game/services/Remteconfg.hpp"

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "game/ads/AdManager.hpp"

eng::WorldStatic<eng::Ref<Remteconfg>> Remteconfg::instance;

void Remteconfg::on_loaded() { start_sequence("StartUp", StartUp()); }

void Remteconfg::on_start() { instance = this; }

eng::Sequence Remteconfg::StartUp() {
  eng::sdk::RemoteConfigService& service = eng::sdk::remote_config();
  eng::sdk::TaskPtr step = service.initialize();
  while (!step->done) co_await eng::next_frame();  // a frame at a time until it answers
  if (step->failed) co_return;
  if (!service.signed_in()) {
    step = service.sign_in_anonymously();
    while (!step->done) co_await eng::next_frame();
    if (step->failed) co_return;
  }
  // The callback may outlive this script, so it holds a reference it can test instead of a bare
  // pointer. Subscribing comes before the fetch so that its completion event cannot be missed.
  eng::Ref<Remteconfg> self(this);
  service.subscribe_fetch_completed([self](eng::sdk::ConfigOrigin origin) {
    // The service raises the event on the main thread; a script gone since is skipped.
    if (Remteconfg* r = self.get()) eng::world().guard(r, "ApplyRemoteConfig", [&] { r->ApplyRemoteConfig(origin); });
  });
  step = service.fetch(eng::sdk::RemoteUserAttributes{}, eng::sdk::RemoteAppAttributes{});
  while (!step->done) co_await eng::next_frame();
}

void Remteconfg::ApplyRemoteConfig(eng::sdk::ConfigOrigin origin) {
  // The origin affects only the log line; the values below are applied in all three cases.
  switch (origin) {
    case eng::sdk::ConfigOrigin::Remote:
      eng::log_info("New settings loaded this session; update values accordingly.");
      break;
    case eng::sdk::ConfigOrigin::Cached:
      eng::log_info("No settings loaded this session; using cached values from a previous session.");
      break;
    case eng::sdk::ConfigOrigin::Default:
      eng::log_info("No settings loaded this session and no local cache file exists; using default values.");
      break;
  }
  const eng::sdk::AppConfig& config = eng::sdk::remote_config().app_config();
  // The key is spelled differently from the field and must match the remote setting exactly; a
  // missing key yields the fallback.
  WantToShowAd = config.get_bool("WontToShowAd", false);
  refreshTime = config.get_float("RefreshTime", 0);
  nativeAdID = config.get_string("NativeID", "");
  delayTime = config.get_float("DelayTime", 0);
  assignmentId = config.assignment_id();

  // The ad manager and its Native wrapper must both exist by the time the event arrives, as
  // neither is tested here.
  AdManager& ads = *AdManager::instance;
  ads.adDelayInterTime = delayTime;
  ads.RefreshTime = refreshTime;
  // The clamps apply to the ad manager's copies only; these fields keep what came.
  if (refreshTime < 10) ads.RefreshTime = 10;
  // A delay of 4, or the fallback 0 for a missing key, becomes 10 in the ad manager, while 25
  // passes unchanged.
  if (delayTime < 10) ads.adDelayInterTime = 10;
  // An empty ID means none was delivered, so the unit already set in the ad manager stays.
  if (!nativeAdID.empty()) ads.AdmobNativeID = nativeAdID;
  ads.Native->WontToShowAd = WantToShowAd;
}

ENG_SCRIPT(Remteconfg) {
  s.field("assignmentId", &Remteconfg::assignmentId);
  s.field("WantToShowAd", &Remteconfg::WantToShowAd);
  s.field("refreshTime", &Remteconfg::refreshTime);
  s.field("nativeAdID", &Remteconfg::nativeAdID);
  s.field("delayTime", &Remteconfg::delayTime);
}
