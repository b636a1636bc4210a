/*
 * Runs the game's ads over two SDKs, reached through mediation() and network(), with one manager
 * script and a wrapper script per network ad type. The manager copies ids and test flags into the
 * wrappers while loading, then registers event handlers and starts loads once each SDK reports
 * ready. Show requests try mediation first and fall back to the network wrapper. Banner load
 * results flow back through AdManager::instance into BannerShow(), which picks one source from the
 * loaded flags the manager and wrappers share. Closed, failed or seen ads lead to the next load,
 * either directly or through delayed calls by name.
 */
#include "game/ads/AdManager.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/sdk/analytics.hpp"

// The banner and native callbacks reach the manager through this static, which on_loaded() sets,
// so it has to be filled before any of those loads can answer. The other two are set in their own
// on_start().
eng::WorldStatic<eng::Ref<AdManager>> AdManager::instance;
eng::WorldStatic<eng::Ref<NativeBanner>> NativeBanner::instance;
eng::WorldStatic<eng::Ref<AppOpenAdManager>> AppOpenAdManager::instance;

using eng::sdk::AdFormat;

namespace {

eng::sdk::MediationSdk& mediation() { return eng::sdk::ads().mediation(); }
eng::sdk::NetworkSdk& network() { return eng::sdk::ads().network(); }

// An SDK answer for a script: skipped when the script is gone, and run inside the
// world's guard, so a fault stops that handler with a logged error.
template <class T, class F>
auto answer(T* script, const char* name, F f) {
  // The generic argument pack lets one wrapper fit events with different signatures. Arguments
  // reach f as lvalues, so handlers take them by value or const reference. Only the pointer in
  // name is kept, so pass a string literal or something that lives as long as the handler.
  return [self = eng::Ref<T>(script), name, f](auto&&... args) {
    if (T* t = self.get()) eng::world().guard(t, name, [&] { f(*t, args...); });
  };
}

// Strips blanks at both ends and keeps those inside, so an id pasted with a stray newline still
// matches. For "  ab \n", a is 2 and b is 3, giving substr(2, 2), "ab". Blank or empty input gives
// an empty string.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// fmt prints a bool in lower case; this gives the capitalised words used in the BannerShow() log
// line.
const char* tf(bool b) { return b ? "True" : "False"; }

// Accepts 0 to 6 and turns anything else into 0, so -1 and 7 both give position 0 rather than an
// enum value out of range.
eng::sdk::AdPosition position(int p) { return static_cast<eng::sdk::AdPosition>(p < 0 || p > 6 ? 0 : p); }

}  // namespace

// ---------------------------------------------------------------------------
// The manager: start-up

void AdManager::on_loaded() {
  // Set first, since the wrappers' callbacks go through the static to reach the manager.
  instance = this;
  eng::World& w = eng::world();
  // The key has to be in place before initialize(), which starts the SDK with it.
  mediation().set_sdk_key(MaxSdkKey);
  mediation().initialize();
  // The wrappers sit on the manager's own object.
  admobInterstitial = game_object().get_component<AdmobInterstitial>();
  admobBanner = game_object().get_component<AdmobBanner>();
  admobBannerCustom = game_object().get_component<AdmobBannerCustom>();
  admobRewarded = game_object().get_component<AdmobRewarded>();
  AdmobAPOpen = game_object().get_component<AppOpenAdManager>();
  Native = game_object().get_component<NativeBanner>();
  // The wrappers read their unit id at the moment they request an ad, and several request in
  // on_start(), so the ids must be filled in by then. All six components are used from here on, so
  // each has to be present on the object.
  admobInterstitial->interstitialId = trimmed(AdmobInterstitialID);
  admobBanner->_bannerId = trimmed(AdmobBannerID);
  AdmobAPOpen->APP_OpenUnitID = trimmed(AdmobAPPOpenID);
  admobBannerCustom->_customBannerId = trimmed(AdmobCustomBannerID);
  admobRewarded->rewardedId = trimmed(AdmobRewardedID);
  // A pointer to the manager's own list, not a copy: NativeBanner sees later changes to it, and
  // must not use it after the manager is gone.
  Native->NativeID = &NativeID;
  // Sets the flag only for test mode and never clears it, so a TestAds value already true on a
  // wrapper stays true in live mode. With the flag set, a wrapper asks for the SDK's sample unit
  // and ignores its own id.
  if (adsType == static_cast<int>(AdsType::TestAds)) {
    admobInterstitial->TestAds = true;
    admobBanner->TestAds = true;
    admobBannerCustom->TestAds = true;
    admobRewarded->TestAds = true;
    AdmobAPOpen->TestAds = true;
    Native->TestAds = true;
  }
  w.set_sleep_never();
  w.set_target_fps(60);
  mediation()
      .events(AdFormat::AppOpen)
      .hidden.push_back(answer(this, "OnAppOpenDismissedEvent",
                               [](AdManager& m, const std::string& unit, const eng::sdk::AdInfo& info) {
                                 m.OnAppOpenDismissedEvent(unit, info);
                               }));
}

void AdManager::on_start() {
  delayIntertime = adDelayInterTime;
  // The mediated formats are set up only from this callback, because their loads need an
  // initialised SDK.
  mediation().on_initialized(answer(this, "mediation ready", [](AdManager& m) { m.mediation_ready(); }));
  // The handlers change scripts and UI objects, so main-thread delivery is switched on before
  // initialisation can produce a first callback.
  network().set_main_thread_delivery(true);
  try {
    network().initialize(answer(this, "network ready", [](AdManager& m, int) { m.network_ready(); }));
  } catch (const std::exception&) {
    // With adsLoaded false, the manager's underscore-named show and hide methods return early, so
    // a network start that throws leaves the mediation side working alone.
    adsLoaded = false;
  }
  handler->AnalyseANRThreads();
}

// Each call below appends handlers and does not replace them. Running this twice would make every
// event fire its handler twice, including the revenue report, so it belongs to a single
// initialisation.
void AdManager::mediation_ready() {
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeBannerAds();
  InitializeCustomBannerAds();
}

// Opens the gate for the network show methods. The first app-open load is started here and not in
// the wrapper's on_start(), so it waits until the network is ready.
void AdManager::network_ready() {
  adsLoaded = true;
  AdmobAPOpen->LoadAd();
}

// Counts down the pause between interstitials. It runs only while isdelayOn is set, which happens
// when an interstitial closes. With adDelayInterTime at 30, ShowInterstitial() does nothing for 30
// seconds of clock time after a close; then the flag drops and the counter is refilled for the
// next round.
void AdManager::on_update() {
  if (!isdelayOn) return;
  delayIntertime -= eng::world().clock().delta_time();
  if (delayIntertime <= 0) {
    isdelayOn = false;
    delayIntertime = adDelayInterTime;
  }
}

// Two to the power of the failure count, at most 64 seconds; a delayed call by name.
void AdManager::retry_later(int& attempt, const std::string& code, const char* what, const char* op) {
  // The counter is the caller's own field and is incremented before use: a first failure takes it
  // from 0 to 1 and waits 2 seconds, the next 4, then 8, and from the sixth on 64. The loaded
  // handlers set it back to 0, so a later failure starts again at 2.
  ++attempt;
  double delay = std::pow(2.0, std::min(6, attempt));
  eng::log_error(fmt::format("Load failed: {}\nRetrying in {}s...", code, delay));
  eng::log_info(fmt::format("{} failed to load with error code: {}", what, code));
  // op is a method name as a string, so it has to match a name registered with s.op in the
  // AdManager table at the end.
  invoke(op, static_cast<float>(delay));
}

// ---------------------------------------------------------------------------
// Interstitials

void AdManager::ShowInterstitial() {
  // During the pause after a closed interstitial the request is dropped, not queued.
  if (isdelayOn) return;
  if (mediation().is_ready(AdFormat::Interstitial, Max_InterstitialAdUnitId)) {
    // on_app_pause() skips its app-open ad while this is set, so returning from the full-screen ad
    // does not bring up another one. It is set before the show for that reason.
    interstitialBool = true;
    mediation().show(AdFormat::Interstitial, Max_InterstitialAdUnitId);
    return;
  }
  if (admobInterstitial->interstitial) {
    interstitialBool = true;
    admobInterstitial->ShowInterstitial();
  }
}

// Attaches the handlers before the first load, so no result can arrive unheard. After that the
// cycle feeds itself: a failed load retries with back-off, and a closed or undisplayable ad is
// replaced at once.
void AdManager::InitializeInterstitialAds() {
  auto& ev = mediation().events(AdFormat::Interstitial);
  ev.loaded.push_back(answer(this, "OnInterstitialLoadedEvent", [](AdManager& m, const std::string&) {
    m.interstitialRetryAttempt = 0;
    eng::log_info("Interstitial loaded");
  }));
  ev.load_failed.push_back(
      answer(this, "OnInterstitialFailedEvent", [](AdManager& m, const std::string&, const std::string& code) {
        m.retry_later(m.interstitialRetryAttempt, code, "Interstitial", "LoadInterstitial");
      }));
  ev.display_failed.push_back(answer(this, "InterstitialFailedToDisplayEvent",
                                     [](AdManager& m, const std::string&, const std::string& code, const auto&) {
                                       eng::log_info("Interstitial failed to display with error code: " + code);
                                       // Reloads without back-off and leaves the retry counter
                                       // alone, since it was the display that failed and not the
                                       // load.
                                       m.LoadInterstitial();
                                     }));
  ev.hidden.push_back(answer(this, "OnInterstitialDismissedEvent", [](AdManager& m, const std::string&, const auto&) {
    // The pause starts when the ad closes, not when it opens, so time spent watching does not
    // count towards it.
    m.isdelayOn = true;
    eng::log_info("Interstitial dismissed");
    m.LoadInterstitial();
  }));
  ev.revenue_paid.push_back(answer(
      this, "OnAdRevenuePaidEvent",
      [](AdManager& m, const std::string& unit, const eng::sdk::AdInfo& info) { m.OnAdRevenuePaidEvent(unit, info); }));
  LoadInterstitial();
}

void AdManager::LoadInterstitial() { mediation().load(AdFormat::Interstitial, Max_InterstitialAdUnitId); }

// Shows the network interstitial directly, without trying mediation and without checking
// isdelayOn.
void AdManager::_ShowInterstitialAd() {
  if (!adsLoaded) return;
  interstitialBool = true;
  start_sequence("InterstitialAd", InterstitialAd());
}

eng::Sequence AdManager::InterstitialAd() {
  // The loading cover appears only when an ad is held; otherwise the call below just requests one
  // and the player sees nothing. A cover without a text label is accepted.
  if (admobInterstitial->interstitial) {
    adLoadingBG->set_active(true);
    if (auto* label = adLoadingBG->get_component_in_children<eng::Text>(true))
      label->set_text("Ad is loading. Please Wait...");
  }
  admobInterstitial->ShowInterstitial();
  // A co_await is what makes this function a coroutine, so it cannot simply be dropped although
  // nothing follows it.
  co_await eng::next_frame();
}

void AdmobInterstitial::on_start() { RequestInterstitial(); }

// Releases the ad still held before asking for the next, so the wrapper holds at most one. The
// result arrives later through the callback; until then interstitial is null and
// ShowInterstitial() on the manager finds nothing to fall back to.
void AdmobInterstitial::RequestInterstitial() {
  std::string unit = TestAds ? eng::sdk::SampleUnits::kInterstitial : interstitialId;
  if (interstitial) {
    bool_interstitialId = false;
    interstitial->destroy();
    interstitial.reset();
  }
  network().load_full_screen(
      AdFormat::Interstitial, unit,
      answer(this, "interstitial loaded",
             [](AdmobInterstitial& w, std::shared_ptr<eng::sdk::NetworkFullScreenAd> ad,
                const eng::sdk::NetworkAdError* err) {
               if (err || !ad) {
                 eng::log_error("Failed To Load: interstitial" + (err ? err->message : std::string()));
                 // A failed load leaves the wrapper empty with no timed retry. The next call to
                 // the wrapper's ShowInterstitial() requests again.
                 return;
               }
               w.interstitial = ad;
               w.bool_interstitialId = true;
               // These handlers belong to this one ad, so they are attached anew after each load.
               // They capture the wrapper and not the ad, which keeps the ad from holding a shared
               // pointer to itself.
               ad->on_closed.push_back(answer(&w, "interstitial closed", [](AdmobInterstitial& x) {
                 AdManager::instance->isdelayOn = true;
                 x.RequestInterstitial();
               }));
               ad->on_failed_to_open.push_back(
                   answer(&w, "interstitial failed to open",
                          [](AdmobInterstitial& x, const eng::sdk::NetworkAdError&) { x.RequestInterstitial(); }));
             }));
}

void AdmobInterstitial::ShowInterstitial() {
  // An ad can be held and still refuse to show, so both are tested. In either case this call shows
  // nothing and only starts a load for a later one.
  if (!interstitial || !interstitial->can_show()) {
    RequestInterstitial();
    return;
  }
  bool_interstitialId = false;
  interstitial->show();
}

void adLoadingCanvas::on_enable() {
  // Cancels a timer left from an earlier enable. If the cover is enabled at 0 and again at 2
  // seconds, the old timer would otherwise hide it at 3, after one second instead of three.
  stop_all_sequences();
  start_sequence("HideLater", HideLater());
}

eng::Sequence adLoadingCanvas::HideLater() {
  co_await eng::wait_realtime(3);
  game_object().set_active(false);
}

// ---------------------------------------------------------------------------
// Rewarded videos

void AdmobRewarded::on_start() { RequestRewardedVideoAd(); }

void AdmobRewarded::RequestRewardedVideoAd() {
  // Dropped before the request and raised again as the last step of a successful load, so
  // adisLoaded is true only after the ad is stored and its handlers are attached.
  adisLoaded = false;
  std::string unit = TestAds ? eng::sdk::SampleUnits::kRewarded : rewardedId;
  if (rewardedAd) {
    rewardedAd->destroy();
    rewardedAd.reset();
  }
  eng::log_info("Loading the rewarded ad.");
  network().load_full_screen(
      AdFormat::Rewarded, unit,
      answer(
          this, "rewarded loaded",
          [](AdmobRewarded& w, std::shared_ptr<eng::sdk::NetworkFullScreenAd> ad, const eng::sdk::NetworkAdError* err) {
            if (err || !ad) {
              eng::log_error("Rewarded ad failed to load an ad with error : " +
                             (err ? err->text() : std::string("no ad")));
              return;
            }
            eng::log_info("Rewarded ad loaded with response : " + ad->response_info());
            w.rewardedAd = ad;
            ad->on_paid.push_back([](std::int64_t value, const std::string& currency) {
              eng::log_info(fmt::format("Rewarded ad paid {} {}.", value, currency));
            });
            ad->on_impression.push_back([] { eng::log_info("Rewarded ad recorded an impression."); });
            ad->on_clicked.push_back([] { eng::log_info("Rewarded ad was clicked."); });
            ad->on_opened.push_back([] { eng::log_info("Rewarded ad full screen content opened."); });
            ad->on_closed.push_back(answer(&w, "rewarded closed", [](AdmobRewarded& x) {
              // A closed ad is spent, so the replacement is requested right away to be ready for
              // the next show.
              eng::log_info("Rewarded ad full screen content closed.");
              x.RequestRewardedVideoAd();
            }));
            ad->on_failed_to_open.push_back(
                answer(&w, "rewarded failed to open", [](AdmobRewarded& x, const eng::sdk::NetworkAdError& e) {
                  eng::log_error("Rewarded ad failed to open full screen content with error : " + e.text());
                  x.RequestRewardedVideoAd();
                }));
            w.adisLoaded = true;
          }));
}

// The reward callback runs only when the SDK reports the reward as earned, not when the ad opens
// or closes. Without a showable ad the second callback runs at once, and a new load starts for
// next time. Either callback may be empty.
void AdmobRewarded::ShowRewardedVideo(std::function<void()> rewardCallBack,
                                      std::function<void()> videoNotAvailableCallBack) {
  if (rewardedAd && rewardedAd->can_show()) {
    rewardedAd->show(answer(this, "reward earned", [reward = std::move(rewardCallBack)](AdmobRewarded&) {
      if (reward) reward();
    }));
    return;
  }
  if (videoNotAvailableCallBack) videoNotAvailableCallBack();
  RequestRewardedVideoAd();
}

void AdmobRewarded::HandleRewardedAdFailedToLoad() { RequestRewardedVideoAd(); }
void AdmobRewarded::HandleRewardedAdClosed() { RequestRewardedVideoAd(); }
void AdmobRewarded::HandleUserEarnedReward(int amount, const std::string& type) {
  eng::log_info(fmt::format("HandleRewardedAdRewarded event received for {} {}", amount, type));
}

// Works like the interstitial set-up, with the reward added. The displayed and clicked handlers
// only write to the log and touch no script, so they need no answer() wrapper.
void AdManager::InitializeRewardedAds() {
  auto& ev = mediation().events(AdFormat::Rewarded);
  ev.loaded.push_back(answer(this, "OnRewardedAdLoadedEvent", [](AdManager& m, const std::string&) {
    eng::log_error("Loaded");
    eng::log_info("Rewarded ad loaded");
    m.rewardedRetryAttempt = 0;
  }));
  ev.load_failed.push_back(
      answer(this, "OnRewardedAdFailedEvent", [](AdManager& m, const std::string&, const std::string& code) {
        m.retry_later(m.rewardedRetryAttempt, code, "Rewarded ad", "LoadRewardedAd");
      }));
  ev.display_failed.push_back(answer(this, "OnRewardedAdFailedToDisplayEvent",
                                     [](AdManager& m, const std::string&, const std::string& code, const auto&) {
                                       eng::log_info("Rewarded ad failed to display with error code: " + code);
                                       m.LoadRewardedAd();
                                     }));
  ev.displayed.push_back([](const std::string&, const auto&) { eng::log_info("Rewarded ad displayed"); });
  ev.clicked.push_back([](const std::string&, const auto&) { eng::log_info("Rewarded ad clicked"); });
  ev.hidden.push_back(answer(this, "OnRewardedAdDismissedEvent", [](AdManager& m, const std::string&, const auto&) {
    eng::log_info("Rewarded ad dismissed");
    m.LoadRewardedAd();
  }));
  ev.reward_received.push_back(answer(this, "OnRewardedAdReceivedRewardEvent",
                                      [](AdManager& m, const std::string&, const std::string&, int, const auto&) {
                                        eng::log_info("Rewarded ad received reward");
                                        // Calls the callback stored by the latest
                                        // ShowRewardedAd(), and it may be empty, as after
                                        // ShowReward(). The reward hangs on this event and not on
                                        // hidden, so closing the ad without earning gives nothing.
                                        if (m.CollectReward) m.CollectReward();
                                      }));
  ev.revenue_paid.push_back(answer(
      this, "OnAdRevenuePaidEvent",
      [](AdManager& m, const std::string& unit, const eng::sdk::AdInfo& info) { m.OnAdRevenuePaidEvent(unit, info); }));
  LoadRewardedAd();
}

void AdManager::LoadRewardedAd() {
  eng::log_error("Loading...");
  mediation().load(AdFormat::Rewarded, Max_RewardedAdUnitId);
}

// Tries the mediated ad, then the network one. If neither can show, fail runs at once, before this
// returns, and stays stored so that AdNotAvailable() can call it again.
void AdManager::ShowRewardedAd(std::function<void()> success, std::function<void()> fail) {
  if (mediation().is_ready(AdFormat::Rewarded, Max_RewardedAdUnitId)) {
    interstitialBool = true;
    // Stored before show(), because the reward event reads it later and has no other link to this
    // request.
    CollectReward = std::move(success);
    mediation().show(AdFormat::Rewarded, Max_RewardedAdUnitId);
    return;
  }
  if (admobRewarded->rewardedAd && admobRewarded->rewardedAd->can_show()) {
    // Copied here and not moved, as success is also handed to the wrapper on the next line, which
    // pays the reward itself on this path.
    CollectReward = success;
    admobRewarded->ShowRewardedVideo(success, AdNotCallBack);
    return;
  }
  AdNotCallBack = fail;
  if (fail) fail();
}

// An entry without arguments that can be registered by name in the script table; it shows an ad
// with no reward or failure callback.
void AdManager::ShowReward() { ShowRewardedAd(nullptr, nullptr); }

void AdManager::AdNotAvailable() {
  if (AdNotCallBack) AdNotCallBack();
}

// Goes straight to the network wrapper and reuses the callbacks left by earlier ShowRewardedAd()
// calls.
void AdManager::_ShowRewardedAd() {
  if (!adsLoaded) return;
  interstitialBool = true;
  admobRewarded->ShowRewardedVideo(CollectReward, AdNotCallBack);
}

// ---------------------------------------------------------------------------
// Banners and the custom banner

void AdManager::InitializeBannerAds() {
  auto& ev = mediation().events(AdFormat::Banner);
  ev.loaded.push_back(answer(this, "OnBannerAdLoadedEvent", [](AdManager& m, const std::string&) {
    eng::log_info("Banner ad loaded");
    // Updated before BannerShow(), because BannerHide() inside it reads this flag to decide
    // whether there is anything to hide. The event passes its own result along with the stored
    // flags of the other two sources.
    m.MaxBannerBool = true;
    m.BannerShow(true, m.admobBanner->bool_Loaded, m.Native->nativeAdLoaded);
  }));
  ev.load_failed.push_back(
      answer(this, "OnBannerAdFailedEvent", [](AdManager& m, const std::string&, const std::string& code) {
        eng::log_info("Banner ad failed to load with error code: " + code);
        m.MaxBannerBool = false;
        m.BannerShow(false, m.admobBanner->bool_Loaded, m.Native->nativeAdLoaded);
      }));
  ev.clicked.push_back([](const std::string&, const auto&) { eng::log_info("Banner ad clicked"); });
  ev.revenue_paid.push_back(answer(
      this, "OnAdRevenuePaidEvent",
      [](AdManager& m, const std::string& unit, const eng::sdk::AdInfo& info) { m.OnAdRevenuePaidEvent(unit, info); }));
  mediation().create_view(AdFormat::Banner, Max_BannerAdUnitId, eng::sdk::AdPosition::TopRight);
}

// Unlike the ordinary banner, a loaded custom banner is only noted in a flag. It does not go
// through BannerShow() and appears when CustomBannerShow() is called.
void AdManager::InitializeCustomBannerAds() {
  auto& ev = mediation().events(AdFormat::Mrec);
  ev.loaded.push_back(answer(this, "OnMRecAdLoadedEvent", [](AdManager& m, const std::string&) {
    eng::log_info("MRec ad loaded");
    m.MaxCustomBannerBool = true;
  }));
  ev.load_failed.push_back(
      answer(this, "OnMRecAdFailedEvent", [](AdManager& m, const std::string&, const std::string& code) {
        eng::log_info("MRec ad failed to load with error code: " + code);
        m.MaxCustomBannerBool = false;
      }));
  ev.clicked.push_back([](const std::string&, const auto&) { eng::log_info("MRec ad clicked"); });
  ev.revenue_paid.push_back(answer(
      this, "OnAdRevenuePaidEvent",
      [](AdManager& m, const std::string& unit, const eng::sdk::AdInfo& info) { m.OnAdRevenuePaidEvent(unit, info); }));
  mediation().create_view(AdFormat::Mrec, Max_CustomBannerAdUnitId, eng::sdk::AdPosition::BottomLeft);
}

// Chooses one banner source in fixed order: mediated, network, native. With true, true, false the
// mediated view is shown and the native panel is switched off; with false, false, true only the
// native panel remains. If all three are false nothing changes, and what is on screen stays there.
void AdManager::BannerShow(bool isLoadedMax, bool isLoadedAdmob, bool NativeBannerLoaded) {
  eng::log_info(fmt::format("{}_{}_{}", tf(isLoadedMax), tf(isLoadedAdmob), tf(NativeBannerLoaded)));
  if (isLoadedMax) {
    eng::log_info("here in max");
    BannerHide();
    mediation().show_view(AdFormat::Banner, Max_BannerAdUnitId);
    NativeADPenal->set_active(false);
  } else if (isLoadedAdmob && admobBanner->_bannerView) {
    eng::log_info("here in admob");
    BannerHide();
    NativeADPenal->set_active(false);
    // Must come after BannerHide(), whose path through HideAd() clears canShowbanner;
    // _ShowBannerAd() sets it again.
    _ShowBannerAd();
  } else if (NativeBannerLoaded) {
    BannerHide();
    NativeADPenal->set_active(true);
  }
}

// Hides the mediated and the network view but leaves the native panel alone, which callers switch
// themselves. Returns early when no mediated banner has loaded and the network banner is not
// allowed to show.
void AdManager::BannerHide() {
  if (!MaxBannerBool && !admobBanner->canShowbanner) return;
  mediation().hide_view(AdFormat::Banner, Max_BannerAdUnitId);
  _HideBannerAd();
}

void AdManager::_ShowBannerAd() {
  if (!adsLoaded) return;
  // The permission comes first: ShowAd() hides the banner instead when canShowbanner is false.
  admobBanner->canShowbanner = true;
  admobBanner->ShowAd();
}

void AdManager::_HideBannerAd() {
  if (!adsLoaded) return;
  admobBanner->canShowbanner = true;
  admobBanner->HideAd();
}

// Prefers the mediated view and otherwise uses the network one, provided it exists and has loaded.
// With neither, the request is dropped and a later load does not bring it back.
void AdManager::CustomBannerShow() {
  if (MaxCustomBannerBool) {
    mediation().show_view(AdFormat::Mrec, Max_CustomBannerAdUnitId);
    eng::log_error("Show Custom Banner");
    return;
  }
  if (admobBannerCustom->_customBannerView && admobBannerCustom->bool_Loaded) _ShowCustomBanner();
}

void AdManager::_ShowCustomBanner() {
  eng::log_error("_ShowCustomBanner");
  if (!adsLoaded) return;
  eng::log_error("adsLoaded _ShowCustomBanner");
  admobBannerCustom->canShowCustomBanner = true;
  admobBannerCustom->ShowCustomBannerAd();
}

void AdManager::HideCustomBanner() {
  if (!MaxCustomBannerBool && !admobBannerCustom->canShowCustomBanner) return;
  mediation().hide_view(AdFormat::Mrec, Max_CustomBannerAdUnitId);
  _DestroyCustomBannerAd();
  eng::log_error("Hide Custom Banner");
}

// Despite the name it only hides: the view and its loaded ad are kept, so a later show needs no
// new load.
void AdManager::_DestroyCustomBannerAd() {
  eng::log_error("_DestroyCustomBannerAd");
  if (!adsLoaded) return;
  admobBannerCustom->canShowCustomBanner = false;
  admobBannerCustom->HideCustomBannerAd();
}

void AdmobBanner::on_start() { LoadBanner(); }
void AdmobBanner::LoadBanner() { LoadAd(); }

// Creates the view on first use and reuses it afterwards, so the timed retry loads into the same
// view with its handlers still attached.
void AdmobBanner::LoadAd() {
  if (!_bannerView) CreateBannerView();
  eng::log_info("Loading banner ad.");
  _bannerView->load();
  // Keeps the banner off screen while it loads; BannerShow() decides later whether this source is
  // the one to appear.
  _bannerView->hide();
}

// Replaces an existing view, since this can also be called by name on its own. It only builds the
// view and attaches the handlers; LoadAd() starts the load.
void AdmobBanner::CreateBannerView() {
  eng::log_info("Creating banner view.");
  if (_bannerView) DestroyAd();
  std::string unit = TestAds ? eng::sdk::SampleUnits::kBanner : _bannerId;
  _bannerView = network().create_banner(unit, false, position(bannerPosition));
  _bannerView->on_loaded.push_back(answer(this, "banner loaded", [](AdmobBanner& b) {
    eng::log_info("Banner view loaded an ad with response : " + b._bannerView->response_info());
    // Set before BannerShow(), because ShowAd() at the end of that path checks bool_Loaded and
    // would show nothing while it is false.
    b.bool_Loaded = true;
    AdManager& m = *AdManager::instance;
    m.BannerShow(m.MaxBannerBool, true, m.Native->nativeAdLoaded);
  }));
  _bannerView->on_load_failed.push_back(
      answer(this, "banner failed", [](AdmobBanner& b, const eng::sdk::NetworkAdError& e) {
        b.bool_Loaded = false;
        b._bannerView->hide();
        eng::log_error("Banner view failed to load an ad with error : " + e.text());
        AdManager& m = *AdManager::instance;
        // Lets another loaded source take the place of this one.
        m.BannerShow(m.MaxBannerBool, false, m.Native->nativeAdLoaded);
        // A fixed wait of 40 seconds with no growing back-off. The string has to match the name
        // registered for LoadAd in the AdmobBanner table.
        b.invoke("LoadAd", 40);
      }));
  eng::log_info("Banner view created.");
}

// Shows the banner only if it is both allowed and loaded. If it is allowed but not yet loaded,
// nothing happens here.
void AdmobBanner::ShowAd() {
  if (!canShowbanner) {
    HideAd();
    return;
  }
  if (_bannerView && bool_Loaded) {
    eng::log_info("Showing banner view.");
    _bannerView->show();
  }
}

// Also withdraws the permission, so calling ShowAd() alone afterwards hides again until
// canShowbanner is set.
void AdmobBanner::HideAd() {
  canShowbanner = false;
  if (_bannerView) {
    eng::log_info("Hiding banner view.");
    _bannerView->hide();
  }
}

void AdmobBanner::DestroyAd() {
  if (!_bannerView) return;
  eng::log_info("Destroying banner view.");
  _bannerView->destroy();
  // The null pointer tells LoadAd() to build a fresh view next time.
  _bannerView.reset();
}

void AdmobBannerCustom::on_start() { LoadCustomBanner(); }
void AdmobBannerCustom::LoadCustomBanner() { LoadCustomAd(); }

void AdmobBannerCustom::LoadCustomAd() {
  if (!_customBannerView) CreateCustomBannerView();
  eng::log_info("Loading Custom banner ad.");
  _customBannerView->load();
  _customBannerView->hide();
}

// Same life cycle as the ordinary banner view, but the load handlers only update this wrapper's
// own state and never touch the manager.
void AdmobBannerCustom::CreateCustomBannerView() {
  eng::log_info("Creating Banner Custom view.");
  if (_customBannerView) DestroyAd();
  std::string unit = TestAds ? eng::sdk::SampleUnits::kBanner : _customBannerId;
  _customBannerView = network().create_banner(unit, true, position(customBannerPosition));
  _customBannerView->on_loaded.push_back(answer(this, "custom banner loaded", [](AdmobBannerCustom& b) {
    eng::log_info("Banner Custom view loaded an ad with response : " + b._customBannerView->response_info());
    b.bool_Loaded = true;
  }));
  _customBannerView->on_load_failed.push_back(
      answer(this, "custom banner failed", [](AdmobBannerCustom& b, const eng::sdk::NetworkAdError& e) {
        b.bool_Loaded = false;
        b._customBannerView->hide();
        eng::log_error("Banner Custom view failed to load an ad with error : " + e.text());
        // Retries after a fixed 60 seconds into the same view, by the name registered in the
        // AdmobBannerCustom table.
        b.invoke("LoadCustomAd", 60);
      }));
  eng::log_info("Banner Custom view created.");
}

// Needs canShowCustomBanner set by the caller first; otherwise it hides the view, just as ShowAd()
// does for the ordinary banner.
void AdmobBannerCustom::ShowCustomBannerAd() {
  if (!canShowCustomBanner) {
    HideCustomBannerAd();
    return;
  }
  if (_customBannerView && bool_Loaded) {
    eng::log_info("Showing Banner Custom view.");
    _customBannerView->show();
  }
}

void AdmobBannerCustom::HideCustomBannerAd() {
  canShowCustomBanner = false;
  if (_customBannerView) {
    eng::log_info("Hiding Banner Custom view.");
    _customBannerView->hide();
  }
}

void AdmobBannerCustom::DestroyAd() {
  if (!_customBannerView) return;
  eng::log_info("Destroying Banner Custom view.");
  _customBannerView->destroy();
  _customBannerView.reset();
}

// ---------------------------------------------------------------------------
// App-open ads

void AdManager::on_app_pause(bool isPaused) {
  eng::log_info("app paused");
  // Only a return to the game leads to an app-open ad, and only if neither a full-screen ad shown
  // by the manager nor ScreenChangeBool has ruled it out.
  if (isPaused || interstitialBool || ScreenChangeBool) return;
  eng::log_info("showing appopen");
  ShowAdIfReady();
}

// Shows a ready mediated ad and leaves the reload to its dismissed event. Otherwise it starts the
// network ad if one can show, and in any case asks mediation for an ad. That request is also the
// first app-open load on the mediation side, as start-up makes none.
void AdManager::ShowAdIfReady() {
  if (mediation().is_ready(AdFormat::AppOpen, Max_AppOpenAdUnitID)) {
    mediation().show(AdFormat::AppOpen, Max_AppOpenAdUnitID);
    return;
  }
  if (AdmobAPOpen->ad && AdmobAPOpen->ad->can_show()) start_sequence("AppOpenAdShowDelay", AppOpenAdShowDelay());
  mediation().load(AdFormat::AppOpen, Max_AppOpenAdUnitID);
}

eng::Sequence AdManager::AppOpenAdShowDelay() {
  co_await eng::wait_seconds(0.2);
  // ShowAppOpenAd() tests the ad again, because it may have gone in the 0.2 seconds since the
  // check in ShowAdIfReady().
  AdmobAPOpen->ShowAppOpenAd();
}

void AdManager::OnAppOpenDismissedEvent(const std::string&, const eng::sdk::AdInfo&) {
  mediation().load(AdFormat::AppOpen, Max_AppOpenAdUnitID);
}

void AppOpenAdManager::on_start() { instance = this; }

// Releases the ad held so far, so there is nothing to show until the new load succeeds. It is
// called when the network is ready, after an ad closes or fails to open, and by the timed retry.
void AppOpenAdManager::LoadAd() {
  std::string unit = TestAds ? eng::sdk::SampleUnits::kAppOpen : APP_OpenUnitID;
  if (ad) {
    ad->destroy();
    ad.reset();
  }
  network().load_full_screen(
      AdFormat::AppOpen, unit,
      answer(this, "app-open loaded",
             [](AppOpenAdManager& w, std::shared_ptr<eng::sdk::NetworkFullScreenAd> loaded,
                const eng::sdk::NetworkAdError* err) {
               if (err || !loaded) {
                 // Tries again after 90 seconds, repeating for as long as loads fail. The string
                 // has to match the name in the AppOpenAdManager table.
                 w.invoke("LoadAd", 90);
                 eng::log_error(fmt::format("Failed to load the ad. (reason: {})", err ? err->text() : "no ad"));
                 return;
               }
               w.ad = loaded;
               // The handlers live on the ad object, so each newly loaded ad needs its own set;
               // without them nothing would load the next ad after this one closes.
               w.RegisterEventHandlers(loaded);
               w.isShowingAd = true;
             }));
}

void AppOpenAdManager::RegisterEventHandlers(const std::shared_ptr<eng::sdk::NetworkFullScreenAd>& a) {
  a->on_closed.push_back(answer(this, "app-open closed", [](AppOpenAdManager& w) {
    eng::log_info("App open ad full screen content closed.");
    w.LoadAd();
    w.isShowingAd = false;
  }));
  a->on_failed_to_open.push_back(
      answer(this, "app-open failed to open", [](AppOpenAdManager& w, const eng::sdk::NetworkAdError& e) {
        eng::log_error("App open ad failed to open full screen content with error : " + e.text());
        w.LoadAd();
        w.isShowingAd = false;
      }));
}

// With no showable ad it loads one for a later call and shows nothing now.
void AppOpenAdManager::ShowAppOpenAd() {
  if (!ad || !ad->can_show()) {
    LoadAd();
    return;
  }
  ad->show();
}

// ---------------------------------------------------------------------------
// Native ads

void NativeBanner::on_start() {
  instance = this;
  RequestNativeAd();
}

// One link in the refresh chain: a request leads to an impression or a failure, and either of
// those schedules the next request. Switching WontToShowAd off ends the chain here, as no loader
// is made and nothing further is scheduled.
void NativeBanner::RequestNativeAd() {
  if (!WontToShowAd) {
    nativeAdLoaded = false;
    return;
  }
  std::string unit;
  if (TestAds) {
    unit = eng::sdk::SampleUnits::kNative;
  } else {
    if (!NativeID || NativeID->size() == 0) {
      // Nothing to ask for in live mode without units: no request, no refresh chain.
      eng::log_fault("Native ID list is empty; no native ad is requested.");
      return;
    }
    // Takes the ids in turn and wraps after the last. With three ids and index 2, the third is
    // used, index becomes 3 and is set back to 0. The wrap follows the read, so index must be
    // below the list size on entry.
    unit = (*NativeID)[index];
    eng::log_error("Native ID" + unit);
    ++index;
    if (index >= NativeID->size()) index = 0;
  }
  // Each request makes a new loader, so the handlers are attached every time, and before load() so
  // that no result is missed.
  loader_ = network().native_loader(unit);
  loader_->on_loaded.push_back(
      answer(this, "HandleNativeAdLoaded",
             [](NativeBanner& n, const eng::sdk::NativeAdContent& c) { n.HandleNativeAdLoaded(c); }));
  loader_->on_failed.push_back(
      answer(this, "HandleNativeAdFailedToLoad",
             [](NativeBanner& n, const eng::sdk::NetworkAdError& e) { n.HandleNativeAdFailedToLoad(e); }));
  loader_->on_impression.push_back(
      answer(this, "HandleOnNativeAdImpression", [](NativeBanner& n) { n.HandleOnNativeAdImpression(); }));
  loader_->load();
}

// Fills the native panel but does not switch it on. BannerShow() does that, and only when neither
// the mediated nor the network banner is loaded.
void NativeBanner::HandleNativeAdLoaded(const eng::sdk::NativeAdContent& ad) {
  eng::log_info("Native ad loaded.");
  eng::log_error("Native Banner loaded");
  nativeAdLoaded = true;
  nativeAd = ad;
  Icon->texture = ad.icon;
  GetCrossIcon->texture = ad.ad_choices;
  HeadLine->set_text(ad.headline);
  CallToActionTxt->set_text(ad.call_to_action);
  adAdvertiserText->set_text(ad.advertiser);
  MiddleBodyText->set_text(ad.body);
  AdManager& m = *AdManager::instance;
  m.BannerShow(m.MaxBannerBool, m.admobBanner->bool_Loaded, true);
}

void NativeBanner::HandleNativeAdFailedToLoad(const eng::sdk::NetworkAdError& e) {
  eng::log_error("Native ad  load Error");
  eng::log_error("Native ad failed to load: " + e.text());
  AdManager& m = *AdManager::instance;
  m.BannerShow(m.MaxBannerBool, m.admobBanner->bool_Loaded, false);
  // A refresh already waiting is kept, so a failure and an impression close together still lead to
  // one request and not to two parallel chains.
  if (!is_invoking("RequestNativeAd")) invoke("RequestNativeAd", m.RefreshTime);
}

// The refresh timer starts when the ad is seen, not when it loads, so an ad waiting behind another
// banner is not replaced before it has been shown.
void NativeBanner::HandleOnNativeAdImpression() {
  if (!is_invoking("RequestNativeAd")) invoke("RequestNativeAd", AdManager::instance->RefreshTime);
  eng::log_info("HandleOnNativeAdImpression");
}

// Clears the native flag and lets the other sources fill the space, then requests a new native ad.
// The panel returns once that ad loads, if neither of the other banners is loaded by then.
void AdManager::NativeHideBanner() {
  NativeADPenal->set_active(false);
  Native->nativeAdLoaded = false;
  BannerShow(MaxBannerBool, admobBanner->bool_Loaded, false);
  Native->RequestNativeAd();
}

// ---------------------------------------------------------------------------
// Revenue

void AdManager::OnAdRevenuePaidEvent(const std::string&, const eng::sdk::AdInfo& impressionData) {
  // Turns one paid impression of a mediated ad into an analytics event. The mediated interstitial,
  // rewarded, banner and custom banner formats all report through here, each with its revenue as a
  // number and the currency fixed to USD.
  double revenue = impressionData.revenue;
  using P = eng::sdk::AnalyticsParam;
  eng::sdk::analytics_event(
      "app", "ad_impression",
      {P{"ad_platform", P::Kind::String, "AppLovin"}, P{"ad_source", P::Kind::String, impressionData.network_name},
       P{"ad_unit_name", P::Kind::String, impressionData.ad_unit_identifier},
       P{"ad_format", P::Kind::String, impressionData.ad_format}, P{"value", P::Kind::Number, {}, revenue},
       P{"currency", P::Kind::String, "USD"}});
}

// These tables tie script fields and methods to names. A method called later through invoke()
// needs its string here to match the one at the call, so rename both together.
ENG_SCRIPT(AdmobInterstitial) {
  s.field("interstitialId", &AdmobInterstitial::interstitialId);
  s.field("bool_interstitialId", &AdmobInterstitial::bool_interstitialId);
  s.field("TestAds", &AdmobInterstitial::TestAds);
  s.op("RequestInterstitial", &AdmobInterstitial::RequestInterstitial);
  s.op("ShowInterstitial", &AdmobInterstitial::ShowInterstitial);
}
ENG_SCRIPT(AdmobRewarded) {
  s.field("adisLoaded", &AdmobRewarded::adisLoaded);
  s.field("rewardedId", &AdmobRewarded::rewardedId);
  s.field("TestAds", &AdmobRewarded::TestAds);
  s.op("HandleRewardedAdFailedToLoad", &AdmobRewarded::HandleRewardedAdFailedToLoad);
  s.op("HandleRewardedAdClosed", &AdmobRewarded::HandleRewardedAdClosed);
}
ENG_SCRIPT(AdmobBanner) {
  s.field("TestAds", &AdmobBanner::TestAds);
  s.field("_bannerId", &AdmobBanner::_bannerId);
  s.field("bool_Loaded", &AdmobBanner::bool_Loaded);
  s.field("canShowbanner", &AdmobBanner::canShowbanner);
  s.field("bannerPosition", &AdmobBanner::bannerPosition);
  s.op("LoadBanner", &AdmobBanner::LoadBanner);
  s.op("ShowAd", &AdmobBanner::ShowAd);
  s.op("HideAd", &AdmobBanner::HideAd);
  s.op("DestroyAd", &AdmobBanner::DestroyAd);
  s.op("CreateBannerView", &AdmobBanner::CreateBannerView);
  // Used by the delayed retry after a failed banner load, besides any direct call.
  s.op("LoadAd", &AdmobBanner::LoadAd);
}
ENG_SCRIPT(AdmobBannerCustom) {
  s.field("TestAds", &AdmobBannerCustom::TestAds);
  s.field("_customBannerId", &AdmobBannerCustom::_customBannerId);
  s.field("bool_Loaded", &AdmobBannerCustom::bool_Loaded);
  s.field("canShowCustomBanner", &AdmobBannerCustom::canShowCustomBanner);
  s.field("customBannerPosition", &AdmobBannerCustom::customBannerPosition);
  s.op("LoadCustomBanner", &AdmobBannerCustom::LoadCustomBanner);
  s.op("ShowCustomBannerAd", &AdmobBannerCustom::ShowCustomBannerAd);
  s.op("HideCustomBannerAd", &AdmobBannerCustom::HideCustomBannerAd);
  s.op("DestroyAd", &AdmobBannerCustom::DestroyAd);
  s.op("CreateCustomBannerView", &AdmobBannerCustom::CreateCustomBannerView);
  s.op("LoadCustomAd", &AdmobBannerCustom::LoadCustomAd);
}
ENG_SCRIPT(NativeBanner) {
  s.field("TestAds", &NativeBanner::TestAds);
  s.field("nativeAdLoaded", &NativeBanner::nativeAdLoaded);
  s.field("HeadLine", &NativeBanner::HeadLine);
  s.field("CallToActionTxt", &NativeBanner::CallToActionTxt);
  s.field("adAdvertiserText", &NativeBanner::adAdvertiserText);
  s.field("MiddleBodyText", &NativeBanner::MiddleBodyText);
  s.field("Icon", &NativeBanner::Icon);
  s.field("GetCrossIcon", &NativeBanner::GetCrossIcon);
  s.field("WontToShowAd", &NativeBanner::WontToShowAd);
  // The position in the id list is a registered field, so rotation starts from whatever value it
  // holds, which must fit the list.
  s.field("index", &NativeBanner::index);
  // Both the failure and the impression handler schedule this name and also look it up with
  // is_invoking(), so all of these strings have to agree.
  s.op("RequestNativeAd", &NativeBanner::RequestNativeAd);
}
ENG_SCRIPT(AppOpenAdManager) {
  s.field("APP_OpenUnitID", &AppOpenAdManager::APP_OpenUnitID);
  s.field("isShowingAd", &AppOpenAdManager::isShowingAd);
  s.field("TestAds", &AppOpenAdManager::TestAds);
  s.op("LoadAd", &AppOpenAdManager::LoadAd);
  s.op("ShowAppOpenAd", &AppOpenAdManager::ShowAppOpenAd);
}
// Registers the type with no fields or named methods; its work starts from on_enable().
ENG_SCRIPT(adLoadingCanvas) {}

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
  // ShowRewardedAd() takes two callbacks and is not listed; this version without arguments stands
  // in for it by name.
  s.op("ShowReward", &AdManager::ShowReward);
  s.op("AdNotAvailable", &AdManager::AdNotAvailable);
  s.op("BannerHide", &AdManager::BannerHide);
  s.op("CustomBannerShow", &AdManager::CustomBannerShow);
  s.op("HideCustomBanner", &AdManager::HideCustomBanner);
  s.op("NativeHideBanner", &AdManager::NativeHideBanner);
  s.op("ShowAdIfReady", &AdManager::ShowAdIfReady);
  // This and the next entry are the names handed to retry_later(), so a mismatch would break the
  // reload after a failed load.
  s.op("LoadInterstitial", &AdManager::LoadInterstitial);
  s.op("LoadRewardedAd", &AdManager::LoadRewardedAd);
}
