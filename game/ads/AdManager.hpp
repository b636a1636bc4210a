#pragma once
// The one long-lived ad manager and its six network wrappers, which sit on the same
// object. Game code reaches advertising only through AdManager::instance; every
// request returns at once and never reports back.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/sdk/ad_info.hpp"
#include "engine/sdk/ads.hpp"
#include "engine/ui/widgets.hpp"
#include "game/services/ANRHandler.hpp"

class AdmobInterstitial : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobInterstitial)
 public:
  std::string interstitialId;
  bool bool_interstitialId = false;  // a loaded ad is held and not yet shown
  std::shared_ptr<eng::sdk::NetworkFullScreenAd> interstitial;
  bool TestAds = false;

  void on_start() override;
  void RequestInterstitial();
  void ShowInterstitial();
};

class AdmobRewarded : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobRewarded)
 public:
  std::shared_ptr<eng::sdk::NetworkFullScreenAd> rewardedAd;
  bool adisLoaded = false;  // a rewarded video is loaded and can be asked for
  std::string rewardedId;
  bool TestAds = false;

  void on_start() override;
  // The reward callback runs later, only when the player earned it; the
  // not-available callback runs inside the call when no video can be shown.
  void ShowRewardedVideo(std::function<void()> rewardCallBack, std::function<void()> videoNotAvailableCallBack);
  void HandleRewardedAdFailedToLoad();
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward(int amount, const std::string& type);

 private:
  void RequestRewardedVideoAd();
};

// The network banner (standard size) and custom banner (medium rectangle) wrappers.
class AdmobBanner : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobBanner)
 public:
  bool TestAds = false;
  std::string _bannerId;
  bool bool_Loaded = false;  // the view holds a loaded ad
  bool canShowbanner = true;
  std::shared_ptr<eng::sdk::NetworkBannerView> _bannerView;
  int bannerPosition = 0;  // the network SDK's position (0 top)

  void on_start() override;
  void LoadBanner();
  void ShowAd();
  void HideAd();
  void DestroyAd();
  void CreateBannerView();
  void LoadAd();
};

class AdmobBannerCustom : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdmobBannerCustom)
 public:
  bool TestAds = false;
  std::string _customBannerId;
  bool bool_Loaded = false;
  bool canShowCustomBanner = false;
  std::shared_ptr<eng::sdk::NetworkBannerView> _customBannerView;
  int customBannerPosition = 0;

  void on_start() override;
  void LoadCustomBanner();
  void ShowCustomBannerAd();
  void HideCustomBannerAd();
  void DestroyAd();
  void CreateCustomBannerView();
  void LoadCustomAd();
};

class NativeBanner : public eng::Behaviour {
  ENG_SCRIPT_CLASS(NativeBanner)
 public:
  static eng::WorldStatic<eng::Ref<NativeBanner>> instance;
  bool TestAds = false;
  std::optional<eng::sdk::NativeAdContent> nativeAd;
  bool nativeAdLoaded = false;                 // a native ad is loaded and drawn in the panel
  eng::List<std::string>* NativeID = nullptr;  // the manager's own list (no copy)
  eng::Ref<eng::Text> HeadLine, CallToActionTxt, adAdvertiserText, MiddleBodyText;
  eng::Ref<eng::RawImage> Icon, GetCrossIcon;
  // Whether native ads are requested (the remote "WontToShowAd"); on until the
  // remote configuration says otherwise.
  bool WontToShowAd = true;
  int index = 0;

  void on_start() override;
  void RequestNativeAd();

 private:
  void HandleNativeAdLoaded(const eng::sdk::NativeAdContent& ad);
  void HandleNativeAdFailedToLoad(const eng::sdk::NetworkAdError& e);
  void HandleOnNativeAdImpression();
  std::shared_ptr<eng::sdk::NetworkNativeLoader> loader_;
};

class AppOpenAdManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AppOpenAdManager)
 public:
  static eng::WorldStatic<eng::Ref<AppOpenAdManager>> instance;
  std::string APP_OpenUnitID;
  std::shared_ptr<eng::sdk::NetworkFullScreenAd> ad;
  bool isShowingAd = false;
  bool TestAds = false;

  void on_start() override;
  void LoadAd();
  void ShowAppOpenAd();

 private:
  void RegisterEventHandlers(const std::shared_ptr<eng::sdk::NetworkFullScreenAd>& ad);
};

// Put on the ad-loading overlay: hides it 3 real seconds after each showing.
class adLoadingCanvas : public eng::Behaviour {
  ENG_SCRIPT_CLASS(adLoadingCanvas)
 public:
  void on_enable() override;

 private:
  eng::Sequence HideLater();
};

enum class AdsType : int { TestAds = 0, LiveAds = 1 };

class AdManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AdManager)
 public:
  static eng::WorldStatic<eng::Ref<AdManager>> instance;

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
  void on_app_pause(bool isPaused) override;

  // Entry points.
  void ShowInterstitial();
  void ShowRewardedAd(std::function<void()> success, std::function<void()> fail);
  void ShowReward();
  void AdNotAvailable();
  void BannerShow(bool isLoadedMax, bool isLoadedAdmob, bool NativeBannerLoaded);
  void BannerHide();
  void CustomBannerShow();
  void HideCustomBanner();
  void NativeHideBanner();
  void ShowAdIfReady();
  void OnAppOpenDismissedEvent(const std::string& adUnitId, const eng::sdk::AdInfo& adInfo);

  // Also targets of delayed calls by name.
  void LoadInterstitial();
  void LoadRewardedAd();

 private:
  void mediation_ready();
  void network_ready();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();
  void InitializeCustomBannerAds();
  void retry_later(int& attempt, const std::string& code, const char* what, const char* op);
  void _ShowInterstitialAd();
  void _ShowRewardedAd();
  void _ShowBannerAd();
  void _HideBannerAd();
  void _ShowCustomBanner();
  void _DestroyCustomBannerAd();
  eng::Sequence InterstitialAd();
  eng::Sequence AppOpenAdShowDelay();

 public:
  // Every paid mediation impression (interstitial, rewarded, banner, medium
  // rectangle) becomes one analytics event "ad_impression".
  void OnAdRevenuePaidEvent(const std::string& adUnitId, const eng::sdk::AdInfo& impressionData);
};
