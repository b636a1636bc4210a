// The ad manager on the ad SDK stand-ins, with the real ad manager object of the boot
// chain (its wrappers, panels and test-ad overlay) and the menu scene: interstitials
// with the cool-down and the back-off, the network fallback, rewarded videos watched
// to the end or closed early, the banner slot, app-open ads on resume and the native
// units used in turn.
#include "engine/sdk/ads.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.hpp"
#include "engine/content/library.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/services.hpp"
#include "game/ads/AdManager.hpp"
#include "tests/support/trace_capture.hpp"

using eng::sdk::AdFormat;

namespace {

struct AdsWorld {
  eng::World w;
  test_support::TraceCapture cap;
  std::unique_ptr<eng::ContentLibrary> lib;
  AdManager* ads = nullptr;

  explicit AdsWorld(const std::function<void(eng::sdk::AdsSettings&)>& tune = nullptr) {
    eng::set_log_to_stderr(false);
    std::vector<std::string> faults;
    lib = eng::ContentLibrary::open(EXPECTING_CONTENT_DIR, faults);
    w.set_scene_source(lib.get());
    w.set_trace(&cap.writer);
    if (tune) tune(w.module<eng::sdk::Services>().config.ads);
    lib->build_keep_alive(w);
    std::string error;
    EXPECT_TRUE(w.load_scene_now("Menu", &error)) << error;
    ads = AdManager::instance.get();
    frames(1);
  }
  ~AdsWorld() { eng::set_log_to_stderr(true); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      w.begin_frame(1.0 / 60);
      w.run_frame();
    }
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  // "sdk format op" of every ad event since the last mark.
  std::vector<std::string> ad_ops(const char* op) {
    std::vector<std::string> out;
    for (auto& e : cap.events("ad"))
      if (e["op"] == op) out.push_back(e["sdk"].get<std::string>() + " " + e.value("format", std::string()));
    return out;
  }
  std::vector<double> invokes(const char* method) {
    std::vector<double> out;
    for (auto& e : cap.events("invoke"))
      if (e["method"] == method) out.push_back(e["delay"]);
    return out;
  }
  bool logged(const std::string& msg) {
    for (auto& e : cap.events("log"))
      if (e["msg"] == msg) return true;
    return false;
  }
};

}  // namespace

TEST(AdsInterstitial, MediationFirstThenTheCoolDownHoldsTheNext) {
  AdsWorld g;
  g.seconds(2);  // both SDKs ready, everything loaded
  g.cap.mark();
  g.ads->ShowInterstitial();
  EXPECT_EQ(g.ad_ops("shown"), std::vector<std::string>{"mediation interstitial"});
  EXPECT_TRUE(g.ads->interstitialBool);
  g.seconds(2.1);  // the viewer closes it: the cool-down starts and a new one loads
  EXPECT_TRUE(g.logged("Interstitial dismissed"));
  EXPECT_TRUE(g.ads->isdelayOn);
  g.seconds(1.5);
  g.cap.mark();
  g.ads->ShowInterstitial();  // during the cool-down: nothing shown, nothing loaded
  EXPECT_TRUE(g.ad_ops("show").empty());
  EXPECT_TRUE(g.ad_ops("load").empty());
  g.w.set_time_scale(0);  // the cool-down counts game time
  g.seconds(20);
  EXPECT_TRUE(g.ads->isdelayOn);
  g.w.set_time_scale(1);
  g.seconds(14);
  EXPECT_FALSE(g.ads->isdelayOn);
}

TEST(AdsInterstitial, FailedMediationLoadsBackOffUpTo64Seconds) {
  AdsWorld g([](eng::sdk::AdsSettings& s) {
    s.mediation[static_cast<int>(AdFormat::Interstitial)].fill = 0;
    s.mediation[static_cast<int>(AdFormat::Interstitial)].load_seconds = 0;
  });
  g.seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  std::vector<double> delays = g.invokes("LoadInterstitial");
  ASSERT_GE(delays.size(), 7u);
  EXPECT_EQ(std::vector<double>(delays.begin(), delays.begin() + 7), (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_TRUE(g.logged("Interstitial failed to load with error code: NO_FILL"));
}

TEST(AdsInterstitial, WithoutTheMediationSdkTheNetworkAdShows) {
  AdsWorld g([](eng::sdk::AdsSettings& s) { s.mediation_initialises = false; });
  g.seconds(2);
  g.cap.mark();
  g.ads->ShowInterstitial();
  EXPECT_EQ(g.ad_ops("shown"), std::vector<std::string>{"network interstitial"});
  g.seconds(2.1);
  EXPECT_TRUE(g.ads->isdelayOn);  // closing the network ad starts the cool-down too
  EXPECT_EQ(g.ad_ops("load"), std::vector<std::string>{"network interstitial"});  // and requests the next
}

TEST(AdsRewarded, TheRewardRunsOnlyForAVideoWatchedToItsEnd) {
  for (bool to_end : {true, false}) {
    SCOPED_TRACE(to_end);
    AdsWorld g([to_end](eng::sdk::AdsSettings& s) { s.viewer.watch_to_end = to_end; });
    g.seconds(2);
    ASSERT_TRUE(g.ads->admobRewarded->adisLoaded);
    int rewards = 0, unavailable = 0;
    g.ads->admobRewarded->ShowRewardedVideo([&] { ++rewards; }, [&] { ++unavailable; });
    g.seconds(6);
    EXPECT_EQ(rewards, to_end ? 1 : 0);
    EXPECT_EQ(unavailable, 0);
    EXPECT_EQ(g.ads->interstitialBool, false);  // the network way leaves it alone
  }
}

TEST(AdsRewarded, NothingLoadedRunsTheNotAvailableCallbackAtOnce) {
  AdsWorld g([](eng::sdk::AdsSettings& s) {
    s.network[static_cast<int>(AdFormat::Rewarded)].fill = 0;
    s.mediation[static_cast<int>(AdFormat::Rewarded)].fill = 0;
  });
  g.seconds(2);
  int unavailable = 0;
  g.ads->admobRewarded->ShowRewardedVideo(nullptr, [&] { ++unavailable; });
  EXPECT_EQ(unavailable, 1);
  int fails = 0;
  g.ads->ShowRewardedAd(nullptr, [&] { ++fails; });  // stored for later AdNotAvailable calls
  g.ads->AdNotAvailable();
  EXPECT_EQ(fails, 2);
}

TEST(AdsBanners, TheSlotPrefersMediationThenNetworkThenNative) {
  AdsWorld g([](eng::sdk::AdsSettings& s) { s.mediation_init_seconds = 100; });
  g.seconds(1.5);  // network banner and native ad loaded, no mediation yet
  EXPECT_TRUE(g.ads->admobBanner->bool_Loaded);
  EXPECT_TRUE(g.ads->Native->nativeAdLoaded);
  EXPECT_FALSE(g.ads->NativeADPenal->active_self());  // the network banner wins
  g.cap.mark();
  g.ads->BannerShow(false, false, false);  // changes nothing
  EXPECT_TRUE(g.ad_ops("hide").empty());
  g.ads->BannerShow(false, false, true);
  EXPECT_TRUE(g.ads->NativeADPenal->active_self());
  g.seconds(100);  // the mediation banner loads: it shows and the native panel closes
  EXPECT_TRUE(g.ads->MaxBannerBool);
  EXPECT_FALSE(g.ads->NativeADPenal->active_self());
}

TEST(AdsAppOpen, ResumeShowsTheNetworkAdOnlyWhileNoInterstitialWasShown) {
  AdsWorld g;
  g.seconds(2);
  g.cap.mark();
  g.w.app_pause(true);
  g.w.app_pause(false);
  g.seconds(0.3);
  EXPECT_EQ(g.ad_ops("shown"), std::vector<std::string>{"network appopen"});
  EXPECT_EQ(g.ad_ops("load").front(), "mediation appopen");
  g.seconds(3);
  g.ads->ShowInterstitial();
  g.seconds(3);
  g.cap.mark();
  g.w.app_pause(true);
  g.w.app_pause(false);
  g.seconds(1);
  EXPECT_TRUE(g.ad_ops("shown").empty());
  EXPECT_TRUE(g.ad_ops("load").empty());
}

TEST(AdsNative, LiveUnitsAreUsedInTurn) {
  AdsWorld g([](eng::sdk::AdsSettings& s) { s.network_units = {"n0", "n1", "n2", eng::sdk::SampleUnits::kBanner}; });
  g.ads->Native->TestAds = false;
  g.ads->NativeID.items() = {"n0", "n1", "n2"};
  g.ads->RefreshTime = 10;
  g.cap.mark();
  for (int i = 0; i < 4; ++i) g.ads->Native->RequestNativeAd();
  std::vector<std::string> units;
  for (auto& e : g.cap.events("ad"))
    if (e["op"] == "load" && e["format"] == "native") units.push_back(e["unit"]);
  EXPECT_EQ(units, (std::vector<std::string>{"n0", "n1", "n2", "n0"}));
  g.ads->Native->WontToShowAd = false;
  g.ads->Native->RequestNativeAd();
  EXPECT_FALSE(g.ads->Native->nativeAdLoaded);
}

TEST(AdsCore, ANetworkSdkThatRaisesLeavesItsAdsOff) {
  AdsWorld g([](eng::sdk::AdsSettings& s) { s.network_init_raises = true; });
  g.seconds(2);
  EXPECT_FALSE(g.ads->adsLoaded);
  g.cap.mark();
  g.ads->CustomBannerShow();  // the network custom banner is never shown
  EXPECT_TRUE(g.ad_ops("show").empty() || g.ad_ops("show").front() == "mediation mrec");
}
