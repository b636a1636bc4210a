#pragma once
// The ad manager for tests of the game around it: its six wrappers on its own
// object and its two congratulation panels, hidden, with ad SDK stand-ins that never
// answer within a test (no ad is ever ready), so only the requests are traced.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"
#include "game/ads/AdManager.hpp"

namespace test_support {

// Call before anything in `w` uses the ad SDKs.
inline void quiet_ads(eng::World& w) {
  eng::sdk::AdsSettings& s = w.module<eng::sdk::Services>().config.ads;
  s.mediation_init_seconds = 1e6;
  s.network_init_seconds = 1e6;
  for (auto& f : s.mediation) f.load_seconds = 1e6;
  for (auto& f : s.network) f.load_seconds = 1e6;
}

template <class T>
T& attach_script(eng::GameObject& o) {
  auto b = eng::ScriptRegistry::instance().find(T::kTypeName)->create();
  T& t = static_cast<T&>(*b);
  o.attach(std::move(b));
  return t;
}

inline AdManager& make_ad_manager(eng::World& w) {
  quiet_ads(w);
  eng::GameObject& o = w.create_object("AdManager");
  attach_script<AdmobInterstitial>(o);
  attach_script<AdmobRewarded>(o);
  attach_script<AdmobBanner>(o);
  attach_script<AdmobBannerCustom>(o);
  attach_script<NativeBanner>(o);
  attach_script<AppOpenAdManager>(o);
  auto made = eng::ScriptRegistry::instance().find("AdManager")->create();
  AdManager& ads = static_cast<AdManager&>(*made);
  ads.MaxSdkKey = "test-key";  // set before it loads, as the scene sets it
  o.attach(std::move(made));
  eng::GameObject& coins = w.create_object("CongratsCoins", &o);
  eng::GameObject& level = w.create_object("CongratsUnlockedLevel", &o);
  eng::GameObject& native = w.create_object("NativeADPenal", &o);
  coins.set_active(false);
  level.set_active(false);
  native.set_active(false);
  ads.CongratsCoins = &coins;
  ads.CongratsUnlockedLevel = &level;
  ads.NativeADPenal = &native;
  return ads;
}

}  // namespace test_support
