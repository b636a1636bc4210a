#pragma once
// The one long-lived ad manager and its six network wrappers, which sit on the same
// object. Game code reaches advertising only through AdManager::instance; every
// request returns at once and never reports back.
#include <functional>
#include <memory>
#include <string>

#include "engine/content/registry.hpp"
#include "engine/core/object.hpp"
#include "engine/sdk/ad_info.hpp"
#include "game/services/ANRHandler.hpp"

class AdmobInterstitial : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobInterstitial)
 public:
  bool adisLoaded = false;
};

class AdmobRewarded : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobRewarded)
 public:
  bool adisLoaded = false;  // a rewarded video is loaded and can be asked for
  // The reward callback runs later, only when the player earned it; the
  // not-available callback runs inside the call when no video can be shown.
  void ShowRewardedVideo(std::function<void()> rewardCallBack, std::function<void()> videoNotAvailableCallBack);
};

class AdmobBanner : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobBanner)
 public:
  bool bool_Loaded = false;  // a network banner is loaded
};

class AdmobBannerCustom : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobBannerCustom)
 public:
  bool bool_Loaded = false;
};

class NativeBanner : public eng::Behaviour {
  ENG_SCRIPT_CLASS(NativeBanner)
 public:
  bool nativeAdLoaded = false;
  // Whether native ads are requested (the remote "WontToShowAd"); on until the
  // remote configuration says otherwise.
  bool WontToShowAd = true;
};

class AppOpenAdManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AppOpenAdManager)
};

enum class AdsType : int { TestAds = 0, LiveAds = 1 };

class AdManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdManager)
 public:
  static eng::Ref<AdManager> instance;

  std::string MaxSdkKey;
  std::string Max_InterstitialAdUnitId;
  std::string Max_RewardedAdUnitId;
  std::string Max_RewardedInterstitialAdUnitId;
  std::string Max_BannerAdUnitId;
  std::string Max_CustomBannerAdUnitId;
  std::string Max_AppOpenAdUnitID;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int rewardedInterstitialRetryAttempt = 0;
  bool MaxCustomBannerBool = false;
  bool MaxBannerBool = false;
  bool interstitialBool = false;
  bool ScreenChangeBool = false;
  bool adsLoaded = false;
  int adsType = static_cast<int>(AdsType::TestAds);
  eng::Ref<AdmobInterstitial> admobInterstitial;
  eng::Ref<AdmobBanner> admobBanner;
  eng::Ref<AdmobBannerCustom> admobBannerCustom;
  eng::Ref<AdmobRewarded> admobRewarded;
  eng::Ref<AppOpenAdManager> AdmobAPOpen;
  eng::Ref<NativeBanner> Native;
  std::string AdmobAPPID;
  std::string AdmobAPPOpenID;
  std::string AdmobBannerID;
  std::string AdmobCustomBannerID;
  std::string AdmobInterstitialID;
  std::string AdmobRewardedID;
  std::string AdmobNativeID;
  eng::List<std::string> NativeID;
  eng::Ref<eng::GameObject> adLoadingBG;
  std::function<void()> CollectReward;
  std::function<void()> AdNotCallBack;
  eng::Ref<eng::GameObject> AdNotAvailablePenal;
  eng::Ref<eng::GameObject> CongratsCoins;
  eng::Ref<eng::GameObject> CongratsUnlockedLevel;
  eng::Ref<eng::GameObject> NativeADPenal;
  float RefreshTime = 0;        // seconds before the next native request; the remote value, at least 10
  float adDelayInterTime = 15;  // the interstitial cool-down; the remote value, at least 10
  float delayIntertime = 0;     // time left in the running cool-down
  bool isdelayOn = false;

  // The ANR watchdog starter, made with the manager.
  std::unique_ptr<ANRHandler> handler = std::make_unique<ANRHandler>();

  void on_loaded() override;
  void on_start() override;
  void on_update() override;  // the interstitial cool-down clock

  // Entry points.
  void ShowInterstitial();
  void BannerShow(bool isLoadedMax, bool isLoadedAdmob, bool NativeBannerLoaded);
  void CustomBannerShow();
  void HideCustomBanner();
  void AdNotAvailable();

  // Every paid mediation impression (interstitial, rewarded, banner, medium
  // rectangle) becomes one analytics event "ad_impression".
  void OnAdRevenuePaidEvent(const std::string& adUnitId, const eng::sdk::AdInfo& impressionData);
};
