#pragma once
// Scene content: hides its own object a number of game seconds after each time it
// is shown (the ad-timer notice of the gameplay HUD, which no task hides again).
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class AutoHide : public eng::Behaviour {
  ENG_SCRIPT_CLASS(AutoHide)
 public:
  float Seconds = 3;

  void on_enable() override;

 private:
  eng::Sequence HideLater();
};
