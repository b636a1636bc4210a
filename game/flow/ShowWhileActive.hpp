#pragma once
// Content glue: while its object is active, the objects of `Show` are shown and those
// of `Hide` hidden; when it goes inactive, the other way round. The garage panel
// carries it to bring up the showroom (the turntable, its vehicles and the camera
// circling them) behind itself and to take the menu's backdrop away, however the
// garage is opened or left.
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

class ShowWhileActive : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ShowWhileActive)
 public:
  eng::List<eng::Ref<eng::GameObject>> Show;
  eng::List<eng::Ref<eng::GameObject>> Hide;

  void on_enable() override { apply(true); }
  void on_disable() override { apply(false); }

 private:
  void apply(bool active);
};
