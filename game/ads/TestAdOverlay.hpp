#pragma once
// What the ad SDK stand-ins put on screen: a full-screen test-ad panel (marked as a
// test ad, with its format and unit, a countdown for rewarded videos and a close
// button) and the banner and medium-rectangle views at their positions. Scene
// content: it sits on the ad manager's canvas and presents for the world's SDKs.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/sdk/ads.hpp"
#include "engine/ui/widgets.hpp"

class TestAdOverlay : public eng::Behaviour, public eng::sdk::AdPresenter {
  ENG_SCRIPT_CLASS(TestAdOverlay)
 public:
  eng::Ref<eng::GameObject> FullScreen;
  eng::Ref<eng::Text> Title, Detail, Countdown;
  eng::Ref<eng::GameObject> MediationBanner, NetworkBanner, MediationMRec, NetworkMRec;

  void on_loaded() override;
  void on_destroy() override;
  // The full-screen ad's close button: the player closes the ad.
  void Close();

  void show_full_screen(const eng::sdk::FullScreenAd& ad) override;
  void update_full_screen(const eng::sdk::FullScreenAd& ad) override;
  void hide_full_screen() override;
  void show_view(std::string_view view, eng::sdk::AdPosition pos, const std::string& unit) override;
  void hide_view(std::string_view view) override;

 private:
  eng::GameObject* view(std::string_view name) const;
  int shown_seconds_ = -1;  // the countdown's last whole second, so the label changes once a second
};
