#include "app/window/game_input.hpp"

#include <string>

#include "app/harness.hpp"
#include "game/level/CarTouchControls.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"
#include "game/mission/PlayerRig.hpp"

namespace app::window {

namespace {

eng::Button* button_at(eng::World& w, const char* target) {
  std::string err;
  eng::GameObject* o = resolve_target(w, target, err);  // no HUD in this scene: nothing to press
  if (!o || !o->active_in_hierarchy()) return nullptr;
  return o->get_component<eng::Button>();
}

}  // namespace

bool send_walk(eng::World& w, float x, float z) {
  if (auto* walk = dynamic_cast<WalkController*>(w.find_script("WalkController"))) {
    walk->set_input(x, z);
    return true;
  }
  return false;
}

eng::Button* action_button(eng::World& w) { return button_at(w, "Game_Play.ActionPerformButton"); }
eng::Button* pause_button(eng::World& w) { return button_at(w, "Game_Play.PauseButton"); }

WalkPad walk_pad(eng::World& w) {
  // Straight through the script's field: resolving the name would build strings.
  auto* hud = w.find_script<Game_Play>();
  eng::GameObject* pad = hud ? hud->CF2Control.get() : nullptr;
  if (!pad || pad->destroy_pending() || !pad->active_in_hierarchy()) return {};
  WalkPad out{pad, nullptr};
  for (eng::GameObject* c : pad->children())
    if (c->name() == "Knob") out.knob = c;
  return out;
}

eng::CarController* driven_car(eng::World& w) {
  eng::CarController* car = eng::vehicle::live_car(w);
  return car && player_rig(w) == &car->game_object() ? car : nullptr;
}

CarButtons car_buttons(eng::World& w) {
  // The first car canvas that shows: the mission's RccCanvas, free drive's own.
  for (eng::Behaviour* b : w.behaviours()) {
    auto* c = dynamic_cast<CarTouchControls*>(b);
    if (!c) continue;
    eng::GameObject& canvas = c->game_object();
    if (canvas.destroy_pending() || !canvas.active_in_hierarchy() || !c->enabled()) continue;
    return {&canvas, c->SteerLeft.get(), c->SteerRight.get(), c->Accelerate.get(), c->Brake.get()};
  }
  return {};
}

}  // namespace app::window
