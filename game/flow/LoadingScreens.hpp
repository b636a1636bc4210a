#pragma once
// The scene chain: the splash (a 2-second wait, then the loading scene), the boot
// loading scene (the menu behind a 10-second bar), the loading manager that carries
// every later scene change, the row of loading dots, and keeping objects alive
// across scene loads.
#include <memory>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"

class Splash : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Splash)
 public:
  std::string LoadingSceneName;
  eng::Ref<eng::Text> loadingText;
  eng::Ref<eng::Slider> sliderBar;

  void on_start() override;
  void on_update() override;

 private:
  eng::Sequence Wait();
  eng::Sequence LoadAsync(std::string sceneName);
  bool loadScene = false;
  bool loading = false;
};

class Loading : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Loading)
 public:
  eng::Ref<eng::Slider> LoadingSlider;
  eng::Ref<eng::Text> LoadingText;

  void on_start() override;

 private:
  eng::Sequence LoadMenu();
};

class LoadingManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(LoadingManager)
 public:
  static eng::WorldStatic<eng::Ref<LoadingManager>> instance;
  eng::Ref<eng::GameObject> LoadingPanel;
  eng::Ref<eng::Slider> sliderBar;

  void on_start() override;
  // Requests a change to the named scene: the panel shows at once, the time scale is
  // 1 from here on, and the scene changes no sooner than 11 seconds later.
  void LoadScene(std::string Scene);

 private:
  eng::Sequence Request(std::string Scene);
  eng::Sequence LoadAsync(std::string Scene);
  std::string SceneName;
};

class LoadingImage : public eng::Behaviour {
  ENG_SCRIPT_CLASS(LoadingImage)
 public:
  eng::List<eng::Ref<eng::GameObject>> Dots;
  void on_start() override;

 private:
  eng::Sequence Cycle();
};

class DontDestroy : public eng::Behaviour {
  ENG_SCRIPT_CLASS(DontDestroy)
 public:
  void on_start() override;
};
