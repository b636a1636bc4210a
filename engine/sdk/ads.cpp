/*
 * Simulates a mediation SDK and an ad network SDK, so that ads load, show, pay and fail without a
 * real ad service. A load draws its outcome from one seeded generator at the call and reports it
 * later through a delayed post. Both SDKs share the single full-screen slot in Impl, which a
 * per-frame tick counts down, rewards and closes; banner views go straight to the presenter when
 * one is set. The config reader fills the settings that steer all this, and the module's
 * constructor copies them in and reseeds the generator.
 */
#include "engine/sdk/ads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/base/jsonc.hpp"
#include "engine/base/log.hpp"
#include "engine/sdk/services.hpp"

namespace eng::sdk {

// The enum's value indexes the table, so the names must stand in the enumerators' order. Traces
// use these names, and the config reader matches its per-format keys against them.
std::string_view ad_format_name(AdFormat f) {
  static constexpr std::string_view names[] = {"interstitial", "rewarded", "banner", "mrec", "appopen", "native"};
  return names[static_cast<int>(f)];
}

std::string NetworkAdError::text() const { return fmt::format("Code: {}, Message: {}", code, message); }

namespace {

constexpr double kNetworkAdExpirySeconds = 3600;   // a loaded full-screen ad goes stale
constexpr double kMediationViewRetrySeconds = 30;  // the SDK reloads a failed banner by itself
constexpr double kNativeImpressionSeconds = 1;     // a drawn native ad counts as seen

// These labels go into AdInfo::ad_format, which handlers receive; traces and config keys use
// ad_format_name instead.
std::string mediation_format_label(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "INTER";
    case AdFormat::Rewarded:
      return "REWARDED";
    case AdFormat::Banner:
      return "BANNER";
    case AdFormat::Mrec:
      return "MREC";
    case AdFormat::AppOpen:
      return "APPOPEN";
    case AdFormat::Native:
      return "NATIVE";
  }
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared machinery: tracing, draws, later answers, the full-screen ad

struct Ads::Impl {
  World& w;
  Ads& owner;
  std::mt19937 rng;
  // One ad on screen, with what is needed to finish it. `granted` keeps the reward from being
  // given twice, and `started` is on the same clock as now().
  struct Shown {
    FullScreenAd ad;
    double started = 0;
    double length = 0;  // a rewarded video's countdown
    bool rewarded = false;
    bool granted = false;
    std::function<void()> on_reward;
    std::function<void()> on_end;
  };
  // Empty when no full-screen ad is up. Both SDKs use this one slot, so an ad of one blocks an ad
  // of the other.
  std::optional<Shown> shown;
  std::unique_ptr<MediationSdk> mediation;
  std::unique_ptr<NetworkSdk> network;

  Impl(World& world, Ads& a) : w(world), owner(a), rng(a.settings.seed) {}

  // Does nothing in an untraced run, and leaves out the "unit" field when the unit is empty.
  void trace(std::string_view sdk, AdFormat f, std::string_view op, std::string_view unit) {
    if (TraceWriter* t = w.trace()) {
      t->begin("ad").str("sdk", sdk).str("format", ad_format_name(f)).str("op", op);
      if (!unit.empty()) t->str("unit", unit);
      t->end();
    }
  }
  void trace_init(std::string_view sdk) {
    if (TraceWriter* t = w.trace()) t->begin("ad").str("sdk", sdk).str("op", "init").end();
  }

  // The draw lies in [0, 1) and the comparison is strict, so a fill of 0 never fills and 1 always
  // does; at 0.3 a draw of 0.29 fills and 0.3 does not. Each call advances the shared generator,
  // so an added or reordered call changes the outcomes that follow for the same seed.
  bool fills(const AdFormatSettings& s) {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(rng) < s.fill;
  }

  // Runs `f` on the main thread `seconds` of real time from now.
  void later(double seconds, std::function<void()> f) {
    w.module<Services>().post(seconds, nullptr, [f = std::move(f)](Task&) { f(); });
  }

  double now() const { return w.clock().real_time(); }

  // Puts a full-screen ad on screen. False when one is already there.
  bool show_full_screen(FullScreenAd ad, bool rewarded, std::function<void()> on_reward, std::function<void()> on_end) {
    // A refused ad drops its callbacks: neither on_reward nor on_end will run, and the caller must
    // report the failure itself.
    if (shown) return false;
    Shown s;
    s.ad = std::move(ad);
    s.started = now();
    s.rewarded = rewarded;
    // Only a rewarded ad has a countdown; for other formats the length stays 0 and frame() closes
    // them by the viewer's watch_seconds.
    s.length = rewarded ? owner.settings.rewarded_seconds : 0;
    s.ad.seconds_left = s.length;
    s.on_reward = std::move(on_reward);
    s.on_end = std::move(on_end);
    shown = std::move(s);
    trace(shown->ad.sdk, shown->ad.format, "shown", shown->ad.unit);
    if (owner.presenter()) owner.presenter()->show_full_screen(shown->ad);
    return true;
  }

  // Ends the ad for both the simulated viewer and the game's own call. Closing a rewarded ad
  // before its countdown has run out means that its reward is never given, because only frame()
  // grants it.
  void close_full_screen() {
    if (!shown) return;
    // The slot is emptied before on_end runs, so a closed handler can put up the next ad at once;
    // with the slot still taken, show_full_screen would refuse it.
    Shown s = std::move(*shown);
    shown.reset();
    if (owner.presenter()) owner.presenter()->hide_full_screen();
    trace(s.ad.sdk, s.ad.format, "closed", s.ad.unit);
    if (s.on_end) s.on_end();
  }

  // Runs once per on_delayed_calls. The reward step comes before the closing step, so a long frame
  // that passes both times still grants the reward first.
  void frame() {
    if (!shown) return;
    double elapsed = now() - shown->started;
    if (shown->rewarded && !shown->granted) {
      shown->ad.seconds_left = std::max(0.0, shown->length - elapsed);
      if (owner.presenter()) owner.presenter()->update_full_screen(shown->ad);
      // The small tolerance keeps a rounding error in the subtraction from putting the reward off
      // by a frame.
      if (elapsed + 1e-9 >= shown->length) {
        shown->granted = true;
        trace(shown->ad.sdk, shown->ad.format, "reward", shown->ad.unit);
        if (shown->on_reward) shown->on_reward();
      }
    }
    const AdViewerSettings& v = owner.settings.viewer;
    // `shown` is tested again because the reward handler runs outside code that may have closed
    // the ad. When the viewer does not close ads, the ad stays up until close_full_screen is
    // called.
    if (!shown || !v.closes) return;
    // With a countdown of 10 seconds, a viewer who watches to the end closes at 10.25, after the
    // reward; one who does not closes at 5 and normally gets none. Other formats close after
    // watch_seconds.
    double close_at = shown->rewarded ? (v.watch_to_end ? shown->length + 0.25 : shown->length / 2) : v.watch_seconds;
    if (elapsed + 1e-9 >= close_at) close_full_screen();
  }
};

namespace {

// ---------------------------------------------------------------------------
// The mediation SDK

class SimulatedMediation final : public MediationSdk {
 public:
  explicit SimulatedMediation(Ads::Impl& a) : a_(a) {}

  void set_sdk_key(const std::string& key) override { key_ = key; }

  // Answers the on_initialized handlers after mediation_init_seconds. Without a key, or with
  // `mediation_initialises` off, they are never called; only the missing key logs a fault.
  // set_sdk_key must therefore come first.
  void initialize() override {
    a_.trace_init("mediation");
    const AdsSettings& s = a_.owner.settings;
    if (key_.empty()) {
      log_fault("Mediation SDK: no SDK key is set; it does not initialise.");
      return;
    }
    if (!s.mediation_initialises) return;
    a_.later(s.mediation_init_seconds, [this] {
      ready_ = true;
      // The list is copied because a handler may register another one, and growing the vector
      // during the loop would invalidate its iterators. The event lists below are copied for the
      // same reason.
      auto subscribers = init_;
      for (auto& f : subscribers) f();
    });
  }

  void on_initialized(std::function<void()> f) override { init_.push_back(std::move(f)); }

  MediationFormatEvents& events(AdFormat f) override { return events_[static_cast<int>(f)]; }

  // Marks the unit ready and calls `loaded`, or calls `load_failed` with the configured error
  // name. Each call gives one answer, and there is no automatic retry as there is for views.
  void load(AdFormat f, const std::string& unit) override {
    a_.trace("mediation", f, "load", unit);
    const AdFormatSettings& s = a_.owner.settings.mediation[static_cast<int>(f)];
    // The outcome is settled now, not when the answer arrives, so it depends on the order of the
    // requests and not on their delays. An empty unit fails without using up a draw.
    bool fill = !unit.empty() && a_.fills(s);
    a_.later(s.load_seconds, [this, f, unit, fill, code = s.error] {
      if (fill) {
        ready_units_[static_cast<int>(f)][unit] = true;
        a_.trace("mediation", f, "loaded", unit);
        auto subs = events(f).loaded;
        for (auto& h : subs) h(unit);
      } else {
        a_.trace("mediation", f, "failed", unit);
        auto subs = events(f).load_failed;
        for (auto& h : subs) h(unit, code);
      }
    });
  }

  // Looks the unit up without inserting it; one that was never loaded is simply not ready.
  bool is_ready(AdFormat f, const std::string& unit) const override {
    auto& m = ready_units_[static_cast<int>(f)];
    auto it = m.find(unit);
    return it != m.end() && it->second;
  }

  // Ends in one of two ways: display_failed alone, or displayed and then revenue_paid, with
  // reward_received and hidden following later from frame() or close_full_screen().
  void show(AdFormat f, const std::string& unit) override {
    a_.trace("mediation", f, "show", unit);
    AdInfo info = info_for(f, unit);
    // Readiness is read before it is cleared, because the failure reason below depends on it.
    // Every attempt uses up the loaded ad, even one refused because another ad is on screen, so
    // the unit must be loaded again.
    bool ready = is_ready(f, unit);
    ready_units_[static_cast<int>(f)][unit] = false;
    bool rewarded = f == AdFormat::Rewarded;
    // The readiness test comes first, so an ad that is not ready never takes the slot. The
    // callbacks hold their own copy of `info`, and all events of this showing report the same
    // revenue.
    bool on = ready && a_.show_full_screen(
                           FullScreenAd{"mediation", f, unit, 0}, rewarded,
                           [this, f, unit, info] {
                             auto subs = events(f).reward_received;
                             for (auto& h : subs) h(unit, "coins", 1, info);
                           },
                           [this, f, unit, info] {
                             auto subs = events(f).hidden;
                             for (auto& h : subs) h(unit, info);
                           });
    if (!on) {
      a_.trace("mediation", f, "failed", unit);
      auto subs = events(f).display_failed;
      for (auto& h : subs) h(unit, ready ? "FULLSCREEN_AD_ALREADY_SHOWING" : "FULLSCREEN_AD_NOT_READY", info);
      return;
    }
    auto displayed = events(f).displayed;
    for (auto& h : displayed) h(unit, info);
    auto paid = events(f).revenue_paid;
    for (auto& h : paid) h(unit, info);
  }

  // Starts loading at once, but nothing appears until show_view. Creating the same format and unit
  // again reuses the entry: the position changes, while the loaded and visible flags stay.
  void create_view(AdFormat f, const std::string& unit, AdPosition pos) override {
    View& v = views_[key(f, unit)];
    v.format = f;
    v.unit = unit;
    v.pos = pos;
    load_view(f, unit);
  }

  // Only records the wish if the view has not loaded yet; load_view's answer then displays it.
  // Units without a created view are ignored, without a trace.
  void show_view(AdFormat f, const std::string& unit) override {
    auto it = views_.find(key(f, unit));
    if (it == views_.end()) return;
    View& v = it->second;
    a_.trace("mediation", f, "show", unit);
    // A view that is already visible returns here, so that repeated calls do not pay for another
    // impression.
    if (v.visible) return;
    v.visible = true;
    if (v.loaded) shown(v);
  }

  void hide_view(AdFormat f, const std::string& unit) override {
    auto it = views_.find(key(f, unit));
    if (it == views_.end()) return;
    a_.trace("mediation", f, "hide", unit);
    // `loaded` is kept, so a later show_view displays the view at once and counts a new
    // impression.
    it->second.visible = false;
    if (a_.owner.presenter()) a_.owner.presenter()->hide_view(view_name(f));
  }

 private:
  struct View {
    AdFormat format = AdFormat::Banner;
    std::string unit;
    AdPosition pos = AdPosition::Top;
    bool loaded = false, visible = false;
  };
  // Joins format and unit, as in "banner|home", so the same unit id in two formats gives two
  // separate views.
  static std::string key(AdFormat f, const std::string& unit) { return std::string(ad_format_name(f)) + "|" + unit; }
  // Names the presenter's slot for the view; the network's banners use slots of their own.
  static std::string_view view_name(AdFormat f) { return f == AdFormat::Mrec ? "mediation-mrec" : "mediation-banner"; }

  AdInfo info_for(AdFormat f, const std::string& unit) const {
    return AdInfo{"TestNetwork", unit, mediation_format_label(f),
                  a_.owner.settings.mediation[static_cast<int>(f)].revenue};
  }

  // Handles the first load and every retry. Each attempt makes a new draw, and the visible flag is
  // left alone, so a view shown during failed attempts appears once one fills.
  void load_view(AdFormat f, const std::string& unit) {
    a_.trace("mediation", f, "load", unit);
    const AdFormatSettings& s = a_.owner.settings.mediation[static_cast<int>(f)];
    bool fill = !unit.empty() && a_.fills(s);
    a_.later(s.load_seconds, [this, f, unit, fill, code = s.error] {
      auto it = views_.find(key(f, unit));
      if (it == views_.end()) return;
      View& v = it->second;
      v.loaded = fill;
      a_.trace("mediation", f, fill ? "loaded" : "failed", unit);
      if (fill) {
        // A view already asked for shows now; one shown by a loaded handler counts there.
        if (v.visible) shown(v);
        auto subs = events(f).loaded;
        for (auto& h : subs) h(unit);
      } else {
        auto subs = events(f).load_failed;
        for (auto& h : subs) h(unit, code);
        // Retries have no limit: with a fill of 0 the view fails again every 30 seconds plus
        // load_seconds.
        a_.later(kMediationViewRetrySeconds, [this, f, unit] { load_view(f, unit); });
      }
    });
  }

  // A visible, loaded view is an impression.
  void shown(View& v) {
    // The presenter draws the view before the revenue handlers run; without a presenter the
    // impression is still paid.
    if (a_.owner.presenter()) a_.owner.presenter()->show_view(view_name(v.format), v.pos, v.unit);
    auto paid = events(v.format).revenue_paid;
    AdInfo info = info_for(v.format, v.unit);
    for (auto& h : paid) h(v.unit, info);
  }

  Ads::Impl& a_;
  std::string key_;
  bool ready_ = false;
  std::vector<std::function<void()>> init_;
  std::array<MediationFormatEvents, kAdFormats> events_;
  mutable std::array<std::map<std::string, bool>, kAdFormats> ready_units_;
  std::map<std::string, View> views_;
};

// ---------------------------------------------------------------------------
// The ad network SDK

bool known_unit(const AdsSettings& s, const std::string& unit) {
  // An exact match against the configured list; with an empty list every unit is unknown.
  return std::find(s.network_units.begin(), s.network_units.end(), unit) != s.network_units.end();
}

// Decides a network load: nullopt fills, else the error.
std::optional<NetworkAdError> network_draw(Ads::Impl& a, AdFormat f, const std::string& unit) {
  const AdFormatSettings& s = a.owner.settings.network[static_cast<int>(f)];
  // An unknown unit fails before the draw, so it does not advance the generator.
  if (!known_unit(a.owner.settings, unit)) return NetworkAdError{1, "Invalid ad unit: " + unit};
  // A configured error_code of 204 is reported as 3 and other codes pass unchanged; the name
  // NO_FILL becomes the text "No fill.", and other names serve as the message themselves.
  if (!a.fills(s))
    return NetworkAdError{s.error_code == 204 ? 3 : s.error_code, s.error == "NO_FILL" ? "No fill." : s.error};
  return std::nullopt;
}

// One loaded ad that can be shown once. load_full_screen creates it when the load answers, so its
// age counts from then and not from the request. It must be owned by a shared_ptr, because show()
// calls shared_from_this.
class NetworkAd final : public NetworkFullScreenAd, public std::enable_shared_from_this<NetworkAd> {
 public:
  NetworkAd(Ads::Impl& a, AdFormat f, std::string unit) : a_(a), f_(f), unit_(std::move(unit)), loaded_at_(a.now()) {}

  // The limit is exclusive: an ad 3599 seconds old can still be shown, one of exactly 3600 cannot.
  bool can_show() const override { return !used_ && !destroyed_ && a_.now() - loaded_at_ < kNetworkAdExpirySeconds; }

  void show(std::function<void()> reward) override {
    a_.trace("network", f_, "show", unit_);
    // The callbacks hold `self`, so the ad lives until it closes even if the game drops its
    // pointer. The reward callback only runs for the rewarded format.
    auto self = shared_from_this();
    bool ok = can_show() && a_.show_full_screen(
                                FullScreenAd{"network", f_, unit_, 0}, f_ == AdFormat::Rewarded,
                                [self, reward] {
                                  if (reward) reward();
                                },
                                [self] {
                                  auto subs = self->on_closed;
                                  for (auto& h : subs) h();
                                });
    if (!ok) {
      a_.trace("network", f_, "failed", unit_);
      // Code 4 means that this ad was shown before; every other refusal gives 1. A refusal does
      // not set `used_`, so an ad turned away by a busy screen can be tried again, unlike in the
      // mediation SDK.
      NetworkAdError e{used_ ? 4 : 1, used_ ? "The ad has already been shown." : "The ad can no longer be shown."};
      auto subs = on_failed_to_open;
      for (auto& h : subs) h(e);
      return;
    }
    used_ = true;
    // Opened, impression and paid run in this order within the call; on_closed follows when the
    // slot is emptied. Each loop walks a temporary copy of its list.
    for (auto& h : std::vector(on_opened)) h();
    for (auto& h : std::vector(on_impression)) h();
    // Revenue is handed over in millionths of a dollar: 0.015 becomes 15000. Rounding matters, as
    // truncating a product just below a whole number would lose one.
    std::int64_t micros = std::llround(a_.owner.settings.network[static_cast<int>(f_)].revenue * 1e6);
    for (auto& h : std::vector(on_paid)) h(micros, "USD");
  }

  // Repeated calls do nothing more. It prevents later showings, but an ad already on screen stays
  // there and still reports its closing.
  void destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    a_.trace("network", f_, "destroy", unit_);
  }

  std::string response_info() const override {
    return fmt::format("{{ResponseId: test-{}, Adapter: TestAdapter, Unit: {}}}", static_cast<int>(f_), unit_);
  }

 private:
  Ads::Impl& a_;
  AdFormat f_;
  std::string unit_;
  double loaded_at_;
  bool used_ = false, destroyed_ = false;
};

// Keeps three flags, and after each change draw() works out from them whether the banner is on
// screen, so load, show and hide may come in any order.
class NetworkBanner final : public NetworkBannerView, public std::enable_shared_from_this<NetworkBanner> {
 public:
  NetworkBanner(Ads::Impl& a, std::string unit, bool mrec, AdPosition pos)
      : a_(a), unit_(std::move(unit)), f_(mrec ? AdFormat::Mrec : AdFormat::Banner), pos_(pos) {}

  void load() override {
    a_.trace("network", f_, "load", unit_);
    std::optional<NetworkAdError> err = network_draw(a_, f_, unit_);
    // A weak pointer lets the banner die while a load is pending; its answer is then dropped
    // without a trace or a handler. The same happens after destroy().
    std::weak_ptr<NetworkBanner> weak = shared_from_this();
    a_.later(a_.owner.settings.network[static_cast<int>(f_)].load_seconds, [weak, err] {
      auto self = weak.lock();
      if (!self || self->destroyed_) return;
      // A failed reload also clears an earlier success, so draw() takes the banner off screen. It
      // is not retried here; the game must call load() again.
      self->loaded_ = !err;
      self->a_.trace("network", self->f_, err ? "failed" : "loaded", self->unit_);
      if (err) {
        self->draw();
        for (auto& h : std::vector(self->on_load_failed)) h(*err);
      } else {
        self->draw();
        for (auto& h : std::vector(self->on_loaded)) h();
      }
    });
  }
  void show() override {
    a_.trace("network", f_, "show", unit_);
    visible_ = true;
    draw();
  }
  void hide() override {
    a_.trace("network", f_, "hide", unit_);
    visible_ = false;
    draw();
  }
  // Final: `destroyed_` is never cleared, so a later show() leaves the banner hidden.
  void destroy() override {
    a_.trace("network", f_, "destroy", unit_);
    destroyed_ = true;
    visible_ = false;
    draw();
  }
  std::string response_info() const override { return fmt::format("{{ResponseId: test-banner, Unit: {}}}", unit_); }

 private:
  // Without a presenter nothing is drawn, but the flags are kept and the next call with one
  // present uses them.
  void draw() {
    AdPresenter* p = a_.owner.presenter();
    if (!p) return;
    std::string_view name = f_ == AdFormat::Mrec ? "network-mrec" : "network-banner";
    if (visible_ && loaded_ && !destroyed_)
      p->show_view(name, pos_, unit_);
    else
      p->hide_view(name);
  }
  Ads::Impl& a_;
  std::string unit_;
  AdFormat f_;
  AdPosition pos_;
  bool loaded_ = false, visible_ = false, destroyed_ = false;
};

// Unlike a banner, a pending load holds the loader itself, so it lives until its answer has run
// and, after a success, until the impression too.
class NativeLoader final : public NetworkNativeLoader, public std::enable_shared_from_this<NativeLoader> {
 public:
  NativeLoader(Ads::Impl& a, std::string unit) : a_(a), unit_(std::move(unit)) {}
  void load() override {
    a_.trace("network", AdFormat::Native, "load", unit_);
    std::optional<NetworkAdError> err = network_draw(a_, AdFormat::Native, unit_);
    auto self = shared_from_this();
    a_.later(a_.owner.settings.network[static_cast<int>(AdFormat::Native)].load_seconds, [self, err] {
      self->a_.trace("network", AdFormat::Native, err ? "failed" : "loaded", self->unit_);
      if (err) {
        for (auto& h : std::vector(self->on_failed)) h(*err);
        return;
      }
      NativeAdContent c{"Expecting: a test native ad",
                        "This is how a native ad looks in the game.",
                        "Install",
                        "Expecting test ads",
                        "icon",
                        "adchoices"};
      for (auto& h : std::vector(self->on_loaded)) h(c);
      // The impression is posted after the loaded handlers have run, and its handler list is read
      // only when it fires, so those handlers can still subscribe to it.
      self->a_.later(kNativeImpressionSeconds, [self] {
        for (auto& h : std::vector(self->on_impression)) h();
      });
    });
  }

 private:
  Ads::Impl& a_;
  std::string unit_;
};

class SimulatedNetwork final : public NetworkSdk {
 public:
  explicit SimulatedNetwork(Ads::Impl& a) : a_(a) {}
  void set_main_thread_delivery(bool) override {}  // the stand-in always answers on the main thread

  // With `network_init_raises` set it throws out of the call itself, after the trace, and `done`
  // never runs; callers must catch this. Otherwise `done` receives 0 after the delay and may be
  // empty.
  void initialize(std::function<void(int)> done) override {
    a_.trace_init("network");
    if (a_.owner.settings.network_init_raises) throw std::runtime_error("the network ad SDK failed to initialise");
    a_.later(a_.owner.settings.network_init_seconds, [done] {
      if (done) done(0);
    });
  }

  // Calls `cb` later with exactly one non-null argument, the ad or the error. The error belongs to
  // the pending call, so a receiver that wants to keep it must copy it.
  void load_full_screen(AdFormat f, const std::string& unit, FullScreenLoaded cb) override {
    a_.trace("network", f, "load", unit);
    std::optional<NetworkAdError> err = network_draw(a_, f, unit);
    a_.later(a_.owner.settings.network[static_cast<int>(f)].load_seconds, [this, f, unit, err, cb] {
      a_.trace("network", f, err ? "failed" : "loaded", unit);
      if (err)
        cb(nullptr, &*err);
      else
        cb(std::make_shared<NetworkAd>(a_, f, unit), nullptr);
    });
  }

  // Creates the banner only; it loads nothing until load() is called.
  std::shared_ptr<NetworkBannerView> create_banner(const std::string& unit, bool mrec, AdPosition pos) override {
    return std::make_shared<NetworkBanner>(a_, unit, mrec, pos);
  }

  std::shared_ptr<NetworkNativeLoader> native_loader(const std::string& unit) override {
    return std::make_shared<NativeLoader>(a_, unit);
  }

 private:
  Ads::Impl& a_;
};

// ---------------------------------------------------------------------------
// Settings

bool read_format(const jsonc::Value& v, const std::string& file, const std::string& where, AdFormatSettings& out,
                 std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("{}:{}: \"{}\" must be an object", file, v.line, where);
    return false;
  }
  // Members are written to `out` as they are read, so an error leaves the earlier ones applied;
  // members not given keep their values.
  for (const auto& m : v.members()) {
    const jsonc::Value& x = m.value;
    // Returning false from here lets each check report its error and leave in one statement.
    auto bad = [&](const char* what) {
      error = fmt::format("{}:{}: \"{}.{}\" must be {}", file, x.line, where, m.key, what);
      return false;
    };
    if (m.key == "fill") {
      if (!x.is_number() || x.as_number() < 0 || x.as_number() > 1) return bad("a number from 0 to 1");
      out.fill = x.as_number();
    } else if (m.key == "load_seconds") {
      if (!x.is_number() || x.as_number() < 0 || x.as_number() > 3600) return bad("a number of seconds from 0 to 3600");
      out.load_seconds = x.as_number();
    } else if (m.key == "error") {
      if (!x.is_string() || x.as_string().empty()) return bad("an error name");
      out.error = x.as_string();
    } else if (m.key == "error_code") {
      if (!x.is_integer()) return bad("a whole number");
      // Values out of range are clamped, not refused: 999999 becomes 100000.
      out.error_code = static_cast<int>(std::clamp<std::int64_t>(x.as_int(), -100000, 100000));
    } else if (m.key == "revenue") {
      if (!x.is_number() || x.as_number() < 0 || x.as_number() > 1000) return bad("a number of dollars from 0 to 1000");
      out.revenue = x.as_number();
    } else {
      return bad("one of fill, load_seconds, error, error_code, revenue (not a member of its own)");
    }
  }
  return true;
}

bool read_sdk(const jsonc::Value& v, const std::string& file, const std::string& sdk,
              std::array<AdFormatSettings, kAdFormats>& out, double& init_seconds, std::string& error,
              const std::function<bool(const jsonc::Member&)>& extra) {
  if (!v.is_object()) {
    error = fmt::format("{}:{}: \"ads.{}\" must be an object", file, v.line, sdk);
    return false;
  }
  for (const auto& m : v.members()) {
    if (m.key == "init_seconds") {
      if (!m.value.is_number() || m.value.as_number() < 0 || m.value.as_number() > 600) {
        error = fmt::format("{}:{}: \"ads.{}.init_seconds\" must be a number of seconds from 0 to 600", file,
                            m.value.line, sdk);
        return false;
      }
      init_seconds = m.value.as_number();
      continue;
    }
    if (m.key == "all") {
      // "all" starts from the first format's current settings and then replaces every format's.
      // Members apply in file order, so a format's own entry must come after "all" to survive it.
      AdFormatSettings all = out[0];
      if (!read_format(m.value, file, "ads." + sdk + ".all", all, error)) return false;
      out.fill(all);
      continue;
    }
    int idx = -1;
    for (int i = 0; i < kAdFormats; ++i)
      if (m.key == ad_format_name(static_cast<AdFormat>(i))) idx = i;
    if (idx >= 0) {
      if (!read_format(m.value, file, "ads." + sdk + "." + m.key, out[static_cast<size_t>(idx)], error)) return false;
      continue;
    }
    // `extra` handles the keys that only one SDK has. If it refuses and has set `error`, that
    // message stands; if it left `error` empty, the general one below is used.
    if (extra(m)) continue;
    if (!error.empty()) return false;
    error = fmt::format("{}:{}: \"ads.{}\" has no member \"{}\"", file, m.value.line, sdk, m.key);
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first bad member with a message that starts with file and line, and leaves what was
// already read in `out`. `error` must be empty on entry, because read_sdk takes any text in it for
// a message from its callback.
bool read_ads_config(const jsonc::Value& v, const std::string& file, AdsSettings& out, std::string& error) {
  if (!v.is_object()) {
    error = fmt::format("{}:{}: \"ads\" must be an object", file, v.line);
    return false;
  }
  for (const auto& m : v.members()) {
    const jsonc::Value& x = m.value;
    auto bad = [&](const std::string& what) {
      error = fmt::format("{}:{}: \"ads.{}\" must be {}", file, x.line, m.key, what);
      return false;
    };
    if (m.key == "seed") {
      // The upper limit is the largest uint32_t, so the cast below loses nothing.
      if (!x.is_integer() || x.as_int() < 0 || x.as_int() > 0xffffffffLL)
        return bad("a whole number from 0 to 4294967295");
      out.seed = static_cast<uint32_t>(x.as_int());
    } else if (m.key == "rewarded_seconds") {
      if (!x.is_number() || x.as_number() < 0 || x.as_number() > 600) return bad("a number of seconds from 0 to 600");
      out.rewarded_seconds = x.as_number();
    } else if (m.key == "mediation") {
      if (!read_sdk(
              x, file, "mediation", out.mediation, out.mediation_init_seconds, error, [&](const jsonc::Member& e) {
                if (e.key != "initialises") return false;
                if (!e.value.is_bool()) {
                  error = fmt::format("{}:{}: \"ads.mediation.initialises\" must be true or false", file, e.value.line);
                  return false;
                }
                out.mediation_initialises = e.value.as_bool();
                return true;
              }))
        return false;
    } else if (m.key == "network") {
      if (!read_sdk(x, file, "network", out.network, out.network_init_seconds, error, [&](const jsonc::Member& e) {
            if (e.key == "init_raises" && e.value.is_bool()) {
              out.network_init_raises = e.value.as_bool();
              return true;
            }
            if (e.key == "units" && e.value.is_array()) {
              // Collected aside first, so a list with a non-string entry leaves `network_units` as
              // it was.
              std::vector<std::string> units;
              for (const auto& u : e.value.items()) {
                if (!u.is_string()) return false;
                units.push_back(u.as_string());
              }
              out.network_units = std::move(units);
              return true;
            }
            return false;
          }))
        return false;
    } else if (m.key == "viewer") {
      if (!x.is_object()) return bad("an object");
      for (const auto& e : x.members()) {
        if (e.key == "closes" && e.value.is_bool()) {
          out.viewer.closes = e.value.as_bool();
        } else if (e.key == "watch_to_end" && e.value.is_bool()) {
          out.viewer.watch_to_end = e.value.as_bool();
        } else if (e.key == "watch_seconds" && e.value.is_number() && e.value.as_number() >= 0 &&
                   e.value.as_number() <= 600) {
          out.viewer.watch_seconds = e.value.as_number();
        } else {
          error = fmt::format(
              "{}:{}: \"ads.viewer.{}\" is not a setting (closes, watch_to_end: true or false; "
              "watch_seconds: 0 to 600)",
              file, e.value.line, e.key);
          return false;
        }
      }
    } else {
      return bad("one of seed, rewarded_seconds, mediation, network, viewer (not a member of its own)");
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The module

Ads::Ads(World& w) : impl_(std::make_unique<Impl>(w, *this)) {
  settings = w.module<Services>().config.ads;
  // Impl seeded the generator in its constructor, before the configured settings were copied in,
  // so it must be seeded again here for the configured seed to count.
  impl_->rng.seed(settings.seed);
  impl_->mediation = std::make_unique<SimulatedMediation>(*impl_);
  impl_->network = std::make_unique<SimulatedNetwork>(*impl_);
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
Ads::~Ads() = default;

MediationSdk& Ads::mediation() { return *impl_->mediation; }
NetworkSdk& Ads::network() { return *impl_->network; }
// May be null, and each use tests for that. Setting a presenter does not replay the ads or views
// that are already up.
void Ads::set_presenter(AdPresenter* p) { presenter_ = p; }
// Points into the slot, so the result must not be kept past the ad's closing.
const FullScreenAd* Ads::full_screen() const { return impl_->shown ? &impl_->shown->ad : nullptr; }
void Ads::close_full_screen() { impl_->close_full_screen(); }
// The only driver of the countdown, the reward and the viewer's closing; without this call a shown
// ad stays until it is closed by hand.
void Ads::on_delayed_calls() { impl_->frame(); }

Ads& ads() { return world().module<Ads>(); }

}  // namespace eng::sdk
