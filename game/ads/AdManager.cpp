#include "game/ads/AdManager.hpp"

#include "engine/core/world.hpp"
#include "engine/sdk/analytics.hpp"

eng::Ref<AdManager> AdManager::instance;

// No ad SDK stands behind these yet: each request returns at once and shows nothing.
void AdmobRewarded::ShowRewardedVideo(std::function<void()>, std::function<void()> videoNotAvailableCallBack) {
  if (!adisLoaded && videoNotAvailableCallBack) videoNotAvailableCallBack();
}

void AdManager::on_loaded() {
  instance = this;
  // The wrappers sit on the manager's own object.
  admobInterstitial = game_object().get_component<AdmobInterstitial>();
  admobBanner = game_object().get_component<AdmobBanner>();
  admobBannerCustom = game_object().get_component<AdmobBannerCustom>();
  admobRewarded = game_object().get_component<AdmobRewarded>();
  AdmobAPOpen = game_object().get_component<AppOpenAdManager>();
  Native = game_object().get_component<NativeBanner>();
}

void AdManager::on_start() {
  delayIntertime = adDelayInterTime;
  // The ad SDKs start here (their stand-ins come with the ad formats); the watchdog
  // starts in every case.
  handler->AnalyseANRThreads();
}

void AdManager::on_update() {
  if (!isdelayOn) return;
  delayIntertime -= eng::world().clock().delta_time();
  if (delayIntertime <= 0) {
    isdelayOn = false;
    delayIntertime = adDelayInterTime;
  }
}

void AdManager::OnAdRevenuePaidEvent(const std::string&, const eng::sdk::AdInfo& impressionData) {
  double revenue = impressionData.revenue;
  using P = eng::sdk::AnalyticsParam;
  eng::sdk::analytics_event(
      "app", "ad_impression",
      {P{"ad_platform", P::Kind::String, "AppLovin"}, P{"ad_source", P::Kind::String, impressionData.network_name},
       P{"ad_unit_name", P::Kind::String, impressionData.ad_unit_identifier},
       P{"ad_format", P::Kind::String, impressionData.ad_format}, P{"value", P::Kind::Number, {}, revenue},
       P{"currency", P::Kind::String, "USD"}});
}

void AdManager::ShowInterstitial() {}
void AdManager::BannerShow(bool, bool, bool) {}
void AdManager::CustomBannerShow() {}
void AdManager::HideCustomBanner() {}
void AdManager::AdNotAvailable() {}

ENG_SCRIPT(AdmobInterstitial) { s.field("adisLoaded", &AdmobInterstitial::adisLoaded); }
ENG_SCRIPT(AdmobRewarded) { s.field("adisLoaded", &AdmobRewarded::adisLoaded); }
ENG_SCRIPT(AdmobBanner) { s.field("bool_Loaded", &AdmobBanner::bool_Loaded); }
ENG_SCRIPT(AdmobBannerCustom) { s.field("bool_Loaded", &AdmobBannerCustom::bool_Loaded); }
ENG_SCRIPT(NativeBanner) {
  s.field("nativeAdLoaded", &NativeBanner::nativeAdLoaded);
  s.field("WontToShowAd", &NativeBanner::WontToShowAd);
}
ENG_SCRIPT(AppOpenAdManager) {}

ENG_SCRIPT(AdManager) {
  s.field("MaxSdkKey", &AdManager::MaxSdkKey);
  s.field("Max_InterstitialAdUnitId", &AdManager::Max_InterstitialAdUnitId);
  s.field("Max_RewardedAdUnitId", &AdManager::Max_RewardedAdUnitId);
  s.field("Max_RewardedInterstitialAdUnitId", &AdManager::Max_RewardedInterstitialAdUnitId);
  s.field("Max_BannerAdUnitId", &AdManager::Max_BannerAdUnitId);
  s.field("Max_CustomBannerAdUnitId", &AdManager::Max_CustomBannerAdUnitId);
  s.field("Max_AppOpenAdUnitID", &AdManager::Max_AppOpenAdUnitID);
  s.field("ScreenChangeBool", &AdManager::ScreenChangeBool);
  s.field("adsType", &AdManager::adsType);
  s.field("AdmobAPPID", &AdManager::AdmobAPPID);
  s.field("AdmobAPPOpenID", &AdManager::AdmobAPPOpenID);
  s.field("AdmobBannerID", &AdManager::AdmobBannerID);
  s.field("AdmobCustomBannerID", &AdManager::AdmobCustomBannerID);
  s.field("AdmobInterstitialID", &AdManager::AdmobInterstitialID);
  s.field("AdmobRewardedID", &AdManager::AdmobRewardedID);
  s.field("NativeID", &AdManager::NativeID);
  s.field("adLoadingBG", &AdManager::adLoadingBG);
  s.field("AdNotAvailablePenal", &AdManager::AdNotAvailablePenal);
  s.field("CongratsCoins", &AdManager::CongratsCoins);
  s.field("CongratsUnlockedLevel", &AdManager::CongratsUnlockedLevel);
  s.field("NativeADPenal", &AdManager::NativeADPenal);
  s.field("RefreshTime", &AdManager::RefreshTime);
  s.field("adDelayInterTime", &AdManager::adDelayInterTime);
  s.op("ShowInterstitial", &AdManager::ShowInterstitial);
  s.op("CustomBannerShow", &AdManager::CustomBannerShow);
  s.op("HideCustomBanner", &AdManager::HideCustomBanner);
  s.op("AdNotAvailable", &AdManager::AdNotAvailable);
}
