/*
 * Puts test ads on screen for the ads module: one full-screen panel and four banner views that are
 * looked up by name. The overlay registers as the module's presenter when loaded and steps down
 * when destroyed. Closing runs the other way: the button only asks the module to close the ad, and
 * the panel itself is switched off in hide_full_screen.
 */
#include "game/ads/TestAdOverlay.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/ui/rect.hpp"

void TestAdOverlay::on_loaded() { eng::sdk::ads().set_presenter(this); }

void TestAdOverlay::on_destroy() {
  // The module may already be gone at teardown, so it is looked up first, and a presenter set
  // after this one keeps its place.
  if (auto* a = eng::world().find_module<eng::sdk::Ads>(); a && a->presenter() == this) a->set_presenter(nullptr);
}

void TestAdOverlay::Close() { eng::sdk::ads().close_full_screen(); }

void TestAdOverlay::show_full_screen(const eng::sdk::FullScreenAd& ad) {
  Title->set_text(fmt::format("Test ad: {}", eng::sdk::ad_format_name(ad.format)));
  Detail->set_text(fmt::format("{} SDK, unit {}", ad.sdk, ad.unit));
  // Forgets the previous ad's count, so the call below writes the label even when both ads start
  // at the same number.
  shown_seconds_ = -1;
  update_full_screen(ad);
  FullScreen->set_active(true);
}

void TestAdOverlay::update_full_screen(const eng::sdk::FullScreenAd& ad) {
  // Rounds up: 4.2 seconds left reads 5, and the label goes blank only at zero.
  int s = static_cast<int>(std::ceil(ad.seconds_left));
  if (s == shown_seconds_) return;
  shown_seconds_ = s;
  Countdown->set_text(s > 0 ? fmt::format("Reward in {} s", s) : std::string());
}

void TestAdOverlay::hide_full_screen() { FullScreen->set_active(false); }

eng::GameObject* TestAdOverlay::view(std::string_view name) const {
  if (name == "mediation-banner") return MediationBanner.get();
  if (name == "network-banner") return NetworkBanner.get();
  if (name == "mediation-mrec") return MediationMRec.get();
  if (name == "network-mrec") return NetworkMRec.get();
  return nullptr;
}

void TestAdOverlay::show_view(std::string_view name, eng::sdk::AdPosition pos, const std::string& unit) {
  eng::GameObject* v = view(name);
  if (!v) return;
  // The network views sit where their wrapper says; the mediation ones are fixed.
  if (auto* r = v->get_component<eng::RectTransform>(); r && name.rfind("network", 0) == 0) {
    // Indexed by the AdPosition value, so the rows must keep that enum's order.
    static constexpr float anchors[7][2] = {{0.5f, 1}, {0.5f, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0.5f, 0.5f}};
    const float* a = anchors[static_cast<int>(pos)];
    // Read before the anchors move and written back after them; with pivot equal to anchor, offset
    // zero puts the view flush against its edge or corner.
    glm::vec2 size = r->size_delta();
    r->anchor_min = {a[0], a[1]};
    r->anchor_max = {a[0], a[1]};
    r->pivot = {a[0], a[1]};
    r->set_size_and_pos(size, {0, 0});
  }
  if (auto* label = v->get_component_in_children<eng::Text>(true)) label->set_text(fmt::format("Test ad ({})", unit));
  v->set_active(true);
}

void TestAdOverlay::hide_view(std::string_view name) {
  if (eng::GameObject* v = view(name)) v->set_active(false);
}

ENG_SCRIPT(TestAdOverlay) {
  s.field("FullScreen", &TestAdOverlay::FullScreen);
  s.field("Title", &TestAdOverlay::Title);
  s.field("Detail", &TestAdOverlay::Detail);
  s.field("Countdown", &TestAdOverlay::Countdown);
  s.field("MediationBanner", &TestAdOverlay::MediationBanner);
  s.field("NetworkBanner", &TestAdOverlay::NetworkBanner);
  s.field("MediationMRec", &TestAdOverlay::MediationMRec);
  s.field("NetworkMRec", &TestAdOverlay::NetworkMRec);
  s.op("Close", &TestAdOverlay::Close);
}
