#pragma once
// The two ad SDKs as the game reaches them: a mediation SDK (one object for every
// format, keyed by unit) and an ad network SDK (ad objects and views). Both are
// stand-ins of ours that behave like the real kinds: initialisation takes a while,
// loads are answered later on the main thread, some fail with an error code, a
// full-screen ad stays on screen until it is closed, rewarded videos grant their
// reward at the end of their countdown, and paid impressions report revenue.
//
// How they behave comes from the "ads" member of the platform configuration
// (docs/config.md). The draws that decide fills come from one seeded generator in
// request order, so the same configuration and script give the same trace. Every
// request and answer is traced as "ad".
//
// What is on screen is drawn by a presenter (the scene's test-ad overlay): without
// one, ads are shown and closed just the same, unseen.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/sdk/ad_info.hpp"

namespace eng::jsonc {
struct Value;
}

namespace eng::sdk {

enum class AdFormat { Interstitial = 0, Rewarded, Banner, Mrec, AppOpen, Native };
inline constexpr int kAdFormats = 6;
std::string_view ad_format_name(AdFormat f);  // as traced: "interstitial", "rewarded", ...

// The network SDK's published sample units, which a build in test mode uses.
struct SampleUnits {
  static constexpr const char* kInterstitial = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kBanner = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kRewarded = "ca-app-pub-3940256099942544/5224354917";
  static constexpr const char* kAppOpen = "ca-app-pub-3940256099942544/9257395921";
  static constexpr const char* kNative = "ca-app-pub-3940256099942544/2247696110";
};

// --- settings ------------------------------------------------------------------------
struct AdFormatSettings {
  double fill = 1;                // the share of loads that fill, 0 to 1
  double load_seconds = 1;        // real seconds a load takes to be answered
  std::string error = "NO_FILL";  // the error of a load that does not fill
  int error_code = 204;
  double revenue = 0.0015;  // US dollars per paid impression
};

struct AdViewerSettings {
  // Headless runs: the simulated viewer closes every full-screen ad after watching it
  // (interstitials and app-open ads for `watch_seconds`; rewarded videos to their end
  // when `watch_to_end`, else half-way, earning nothing). In the window and for the
  // built-in player a person closes them.
  bool closes = true;
  double watch_seconds = 2;
  bool watch_to_end = true;
};

struct AdsSettings {
  uint32_t seed = 1;
  double mediation_init_seconds = 0.5;
  bool mediation_initialises = true;  // false: the mediation SDK never reports ready
  double network_init_seconds = 0.5;
  bool network_init_raises = false;  // the network SDK's initialisation raises an error
  double rewarded_seconds = 5;       // a rewarded video's length
  std::array<AdFormatSettings, kAdFormats> mediation, network;
  // The units the network SDK answers; any other unit's loads fail ("invalid unit").
  std::vector<std::string> network_units = {SampleUnits::kInterstitial, SampleUnits::kBanner, SampleUnits::kRewarded,
                                            SampleUnits::kAppOpen, SampleUnits::kNative};
  AdViewerSettings viewer;
};

// Reads the "ads" member; false with "file:line: reason".
bool read_ads_config(const jsonc::Value& v, const std::string& file, AdsSettings& out, std::string& error);

// --- what is on screen -------------------------------------------------------------
struct FullScreenAd {
  std::string sdk;  // "mediation" or "network"
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  double seconds_left = 0;  // of a rewarded video's countdown (0: none, or over)
};

// Where a banner view sits (the network SDK's positions).
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  virtual void show_full_screen(const FullScreenAd& ad) = 0;
  virtual void update_full_screen(const FullScreenAd& ad) = 0;
  virtual void hide_full_screen() = 0;
  // A banner or medium rectangle view: `view` names it ("mediation-banner",
  // "mediation-mrec", "network-banner", "network-mrec").
  virtual void show_view(std::string_view view, AdPosition pos, const std::string& unit) = 0;
  virtual void hide_view(std::string_view view) = 0;
};

// --- the mediation SDK ---------------------------------------------------------------
struct MediationFormatEvents {
  std::vector<std::function<void(const std::string& unit)>> loaded;
  std::vector<std::function<void(const std::string& unit, const std::string& code)>> load_failed;
  std::vector<std::function<void(const std::string& unit, const std::string& code, const AdInfo&)>> display_failed;
  std::vector<std::function<void(const std::string&unit, const AdInfo&)>> displayed, clicked, hidden, revenue_paid;
  std::vector<std::function<void(const std::string& unit, const std::string& label, int amount, const AdInfo&)>>
      reward_received;
};

class MediationSdk {
 public:
  virtual ~MediationSdk() = default;
  virtual void set_sdk_key(const std::string& key) = 0;
  virtual void initialize() = 0;
  virtual void on_initialized(std::function<void()> f) = 0;
  virtual MediationFormatEvents& events(AdFormat f) = 0;
  // Interstitial, rewarded and app-open ads.
  virtual void load(AdFormat f, const std::string& unit) = 0;
  virtual bool is_ready(AdFormat f, const std::string& unit) const = 0;
  virtual void show(AdFormat f, const std::string& unit) = 0;
  // Banners and medium rectangles: a view per unit, hidden until shown; it loads
  // (and reloads after a failure) by itself.
  virtual void create_view(AdFormat f, const std::string& unit, AdPosition pos) = 0;
  virtual void show_view(AdFormat f, const std::string& unit) = 0;
  virtual void hide_view(AdFormat f, const std::string& unit) = 0;
};

// --- the ad network SDK --------------------------------------------------------------
struct NetworkAdError {
  int code = 0;
  std::string message;
  std::string text() const;  // "Code: 3, Message: No fill."
};

// A loaded full-screen ad of the network SDK (interstitial, rewarded, app-open).
class NetworkFullScreenAd {
 public:
  virtual ~NetworkFullScreenAd() = default;
  virtual bool can_show() const = 0;
  // For rewarded ads, `reward` runs when the player has earned the reward.
  virtual void show(std::function<void()> reward = nullptr) = 0;
  virtual void destroy() = 0;
  virtual std::string response_info() const = 0;
  std::vector<std::function<void()>> on_closed, on_opened, on_impression, on_clicked;
  std::vector<std::function<void(const NetworkAdError&)>> on_failed_to_open;
  std::vector<std::function<void(std::int64_t value_micros, const std::string& currency)>> on_paid;
};

class NetworkBannerView {
 public:
  virtual ~NetworkBannerView() = default;
  virtual void load() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;
  virtual std::string response_info() const = 0;
  std::vector<std::function<void()>> on_loaded;
  std::vector<std::function<void(const NetworkAdError&)>> on_load_failed;
};

struct NativeAdContent {
  std::string headline, body, call_to_action, advertiser, icon, ad_choices;
};

class NetworkNativeLoader {
 public:
  virtual ~NetworkNativeLoader() = default;
  virtual void load() = 0;
  std::vector<std::function<void(const NativeAdContent&)>> on_loaded;
  std::vector<std::function<void(const NetworkAdError&)>> on_failed;
  std::vector<std::function<void()>> on_impression;
};

class NetworkSdk {
 public:
  virtual ~NetworkSdk() = default;
  virtual void set_main_thread_delivery(bool on) = 0;
  // Throws std::runtime_error when the initialisation raises.
  virtual void initialize(std::function<void(int status)> done) = 0;
  using FullScreenLoaded = std::function<void(std::shared_ptr<NetworkFullScreenAd>, const NetworkAdError*)>;
  virtual void load_full_screen(AdFormat f, const std::string& unit, FullScreenLoaded cb) = 0;
  // `mrec`: a medium rectangle instead of the standard banner size.
  virtual std::shared_ptr<NetworkBannerView> create_banner(const std::string& unit, bool mrec, AdPosition pos) = 0;
  virtual std::shared_ptr<NetworkNativeLoader> native_loader(const std::string& unit) = 0;
};

// --- the world's SDKs ------------------------------------------------------------------
class Ads : public World::Module {
 public:
  explicit Ads(World& w);
  ~Ads() override;
  AdsSettings settings;

  MediationSdk& mediation();
  NetworkSdk& network();
  void set_presenter(AdPresenter* p);
  AdPresenter* presenter() const { return presenter_; }

  // The full-screen ad on screen, if any.
  const FullScreenAd* full_screen() const;
  // The player closes it (its close button).
  void close_full_screen();

  void on_delayed_calls() override;

  // Used by the SDKs (internal).
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  AdPresenter* presenter_ = nullptr;
};

Ads& ads();

}  // namespace eng::sdk
