/*
 * Moves the game from one scene to the next behind progress bars. The splash and the boot loading
 * scene run by themselves from their start steps, while later changes enter through LoadScene on
 * the shared LoadingManager. Each load is a sequence that begins an asynchronous load, then polls
 * it once a frame and updates a bar. Loading and LoadingManager hold back the scene's activation
 * until both the load and their own timed bar are far enough.
 */
#include "game/flow/LoadingScreens.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "engine/prefs/prefs.hpp"
#include "engine/sdk/analytics.hpp"
#include "game/ads/AdManager.hpp"

using eng::world;

namespace {
// The engine's default decimal text of a float: shortest form, no trailing ".0".
std::string decimal_text(float v) { return fmt::format("{}", v); }

// The bars' labels change every frame: they are formatted into a buffer on the stack
// and the label copies them into its own, so a loading frame allocates nothing.
struct LabelText {
  char buf[64];
  std::size_t size = 0;
  template <class... A>
  std::string_view format(fmt::format_string<A...> f, A&&... args) {
    // format_to_n reports the length the whole text would need, not what it wrote, so a
    // 70-character text gives 70 and is cut to 64 here. The returned view points into buf: it
    // holds only until the next format or the end of this object.
    size = std::min(sizeof buf, fmt::format_to_n(buf, sizeof buf, f, std::forward<A>(args)...).size);
    return {buf, size};
  }
};
}  // namespace

// ---------------------------------------------------------------------------
// Splash

void Splash::on_start() {
  eng::prefs::set_int("RateUsPanel", 0);
  eng::prefs::set_int("ShowRatePanel", 0);
  eng::prefs::set_int("GameSound", 0);
  eng::prefs::set_int("RateUsPanel", 0);
  world().set_sleep_never();
  start_sequence("Wait", Wait());
  world().set_target_fps(60);
  world().set_time_scale(1);
}

eng::Sequence Splash::Wait() {
  co_await eng::wait_seconds(2);
  loading = true;
}

// Wait only raises the loading flag; the load itself starts here. loadScene latches on the first
// pass, so later frames do not start a second load.
void Splash::on_update() {
  if (loading && !loadScene) {
    loadScene = true;
    sliderBar->game_object().set_active(true);
    start_sequence("LoadAsync", LoadAsync(LoadingSceneName));
  }
}

eng::Sequence Splash::LoadAsync(std::string sceneName) {
  std::shared_ptr<eng::AsyncLoad> op = world().load_scene_async(sceneName);
  while (!op->is_done() && !op->failed()) {
    // A progress of 0.9 counts as full: 0.45 gives 0.5, which the floor below turns into 0%, and
    // 0.9 gives 1 and 100%.
    float p = std::clamp(op->progress() / 0.9f, 0.0f, 1.0f);
    float v = std::floor(p);  // 0 while loading, 1 once loaded
    sliderBar->set_value(v);
    LabelText label;
    loadingText->set_text(label.format("{}%", v * 100));
    co_await eng::next_frame();
  }
}

// ---------------------------------------------------------------------------
// Loading

void Loading::on_start() {
  eng::sdk::analytics_start("second");
  start_sequence("LoadMenu", LoadMenu());
}

eng::Sequence Loading::LoadMenu() {
  co_await eng::next_frame();
  std::shared_ptr<eng::AsyncLoad> op = world().load_scene_async("Menu");
  op->set_allow_activation(false);
  eng::log_info("Pro :" + decimal_text(op->progress()));
  while (!op->is_done() && !op->failed()) {
    LoadingSlider->set_value(LoadingSlider->value() + world().clock().delta_time() * 0.1f);
    LabelText label;
    LoadingText->set_text(label.format("<size=30>{}%</size>", std::lround(LoadingSlider->value() * 100)));
    // Both conditions are needed: the load is ready and the bar is full. The bar gains 0.1 per
    // second, so from 0 it takes about 10 seconds however fast the load is. The test for exactly 1
    // relies on the slider stopping at a maximum of 1.
    if (op->progress() >= 0.9f && LoadingSlider->value() == 1.0f) op->set_allow_activation(true);
    co_await eng::next_frame();
  }
}

// ---------------------------------------------------------------------------
// LoadingManager

eng::WorldStatic<eng::Ref<LoadingManager>> LoadingManager::instance;

void LoadingManager::on_start() { instance = this; }

void LoadingManager::LoadScene(std::string Scene) {
  // Copied first, because Scene is moved into the sequence below and must not be read after that.
  SceneName = Scene;
  world().set_time_scale(1);
  LoadingPanel->set_active(true);
  start_sequence("Request", Request(std::move(Scene)));
}

eng::Sequence LoadingManager::Request(std::string Scene) {
  co_await eng::wait_seconds(1);
  AdManager::instance->CustomBannerShow();
  start_sequence("LoadAsync", LoadAsync(std::move(Scene)));
}

eng::Sequence LoadingManager::LoadAsync(std::string Scene) {
  world().set_time_scale(1);
  std::shared_ptr<eng::AsyncLoad> op = world().load_scene_async(Scene);
  op->set_allow_activation(false);
  eng::log_info("Pro :" + decimal_text(op->progress()));
  if (op->failed()) {
    // The build lacks the scene: give the player the current scene back instead of
    // leaving them behind a loading panel that never ends.
    LoadingPanel->set_active(false);
    AdManager::instance->HideCustomBanner();
    co_return;
  }
  while (!op->is_done()) {
    sliderBar->set_value(sliderBar->value() + world().clock().delta_time() * 0.1f);
    if (op->progress() >= 0.9f && sliderBar->value() == 1.0f) {
      op->set_allow_activation(true);
      // Takes down the banner that Request put up a second before the load; the failure branch
      // above does the same.
      AdManager::instance->HideCustomBanner();
    }
    co_await eng::next_frame();
  }
}

// ---------------------------------------------------------------------------
// LoadingImage

void LoadingImage::on_start() {
  for (auto& d : Dots) d->set_active(false);
  start_sequence("Cycle", Cycle());
}

// Lights one more dot every half second. With 3 dots they come on at 0, 0.5 and 1.0 seconds; at
// 1.5 all go off and the first lights again in the same step, with no wait between. An empty list
// ends the sequence at once.
eng::Sequence LoadingImage::Cycle() {
  int i = 0;
  while (Dots.valid_index(i)) {
    Dots[i]->set_active(true);
    co_await eng::wait_seconds(0.5);
    if (i == Dots.Count() - 1) {
      for (auto& d : Dots) d->set_active(false);
      i = 0;
    } else {
      ++i;
    }
  }
}

// ---------------------------------------------------------------------------
// DontDestroy

void DontDestroy::on_start() { world().mark_persistent(game_object()); }

ENG_SCRIPT(Splash) {
  s.field("LoadingSceneName", &Splash::LoadingSceneName);
  s.field("loadingText", &Splash::loadingText);
  s.field("sliderBar", &Splash::sliderBar);
}
ENG_SCRIPT(Loading) {
  s.field("LoadingSlider", &Loading::LoadingSlider);
  s.field("LoadingText", &Loading::LoadingText);
}
ENG_SCRIPT(LoadingManager) {
  s.field("LoadingPanel", &LoadingManager::LoadingPanel);
  s.field("sliderBar", &LoadingManager::sliderBar);
  s.op("LoadScene", &LoadingManager::LoadScene);
}
ENG_SCRIPT(LoadingImage) { s.field("Dots", &LoadingImage::Dots); }
ENG_SCRIPT(DontDestroy) {}
