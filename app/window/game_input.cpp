/*
 * Finds the game's scripts and HUD objects in the world and answers the window's questions about
 * them. Nothing is cached: each call searches again, so a scene change needs no notice, and
 * callers should not keep the pointers over frames. Objects that are missing, hidden or about to
 * be destroyed come back as null, -1, false or an empty struct.
 */
#include "app/window/game_input.hpp"

#include <string>

#include "app/harness.hpp"
#include "game/flow/KeyBindings.hpp"
#include "game/flow/SoundManager.hpp"
#include "game/level/CarTouchControls.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerHandler.hpp"
#include "game/mission/PlayerRig.hpp"

namespace app::window {

bool send_walk(eng::World& w, float x, float z) {
  // The cast gives null both when no script is found and when the one found is of another type, so
  // the two cases share the false below.
  if (auto* walk = dynamic_cast<WalkController*>(w.find_script("WalkController"))) {
    walk->set_input(x, z);
    return true;
  }
  return false;
}

// Straight through the HUD's fields: resolving a name would build strings, and these
// are asked every frame.
static eng::Button* hud_button(eng::World& w, eng::Ref<eng::GameObject> Game_Play::*field) {
  auto* hud = w.find_script<Game_Play>();
  eng::GameObject* o = hud ? (hud->*field).get() : nullptr;
  // An object waiting to be destroyed can still be reached through the field, so it is treated as
  // already gone.
  if (!o || o->destroy_pending() || !o->active_in_hierarchy()) return nullptr;
  return o->get_component<eng::Button>();
}

eng::Button* action_button(eng::World& w) { return hud_button(w, &Game_Play::ActionPerformButton); }
eng::Button* pause_button(eng::World& w) { return hud_button(w, &Game_Play::PauseButton); }

// The static flag alone cannot tell, since it is also false in scenes without a cut scene; the
// script has to exist too.
bool cut_scene_playing(eng::World& w) { return w.find_script<CutScene>() && !CutScene::CutSceneActive; }

bool is_resume_button(const eng::Button& b) {
  // Goes by what a click does, not by the button's name, so a renamed button is still recognised.
  for (const eng::OpBinding& o : b.on_click)
    if (o.script == "Game_Play" && o.op == "OnClickFunction" && o.arg.s == "Resume") return true;
  return false;
}

bool is_horn_button(const eng::GameObject& o) { return o.name() == "HornButton"; }

bool leaves_level(const eng::GameObject& o) { return o.name() == "HomeButton" || o.name() == "MenuButton"; }

int steering_choice(const eng::Button& b) {
  // The first matching binding decides. The argument must be an Int, because its integer field is
  // what gets converted to a mode.
  for (const eng::OpBinding& o : b.on_click)
    if (o.op == "ControlType" && (o.script == "SoundManager" || o.script == "Game_Play") &&
        o.arg.kind == eng::ArgKind::Int)
      return steering::mode_of_control_type(static_cast<int>(o.arg.i));
  return -1;
}

KeyBindings* key_bindings(eng::World& w) { return w.find_script<KeyBindings>(); }

bool moving_live(eng::World& w) {
  // The car is asked first, so driving counts as moving even with the walking character hidden.
  if (driven_car(w)) return true;
  if (auto* walk = w.find_script<WalkController>()) return walk->enabled() && walk->game_object().active_in_hierarchy();
  return false;
}

WalkPad walk_pad(eng::World& w) {
  // Straight through the script's field: resolving the name would build strings.
  auto* hud = w.find_script<Game_Play>();
  eng::GameObject* pad = hud ? hud->CF2Control.get() : nullptr;
  if (!pad || pad->destroy_pending() || !pad->active_in_hierarchy()) return {};
  WalkPad out{pad, nullptr};
  // Looks at direct children only; if several are named Knob, the last one wins.
  for (eng::GameObject* c : pad->children())
    if (c->name() == "Knob") out.knob = c;
  return out;
}

eng::CarController* driven_car(eng::World& w) {
  eng::CarController* car = eng::vehicle::live_car(w);
  // A car can be live without being the player's rig, so both are compared by address.
  return car && player_rig(w) == &car->game_object() ? car : nullptr;
}

CarButtons car_buttons(eng::World& w) {
  // The first car canvas that shows: the mission's RccCanvas, free drive's own.
  for (eng::Behaviour* b : w.behaviours()) {
    auto* c = dynamic_cast<CarTouchControls*>(b);
    if (!c) continue;
    eng::GameObject& canvas = c->game_object();
    // A hidden or disabled canvas is passed over, not taken as the answer, because a later one may
    // be showing.
    if (canvas.destroy_pending() || !canvas.active_in_hierarchy() || !c->enabled()) continue;
    return {&canvas, c->SteerLeft.get(), c->SteerRight.get(), c->Accelerate.get(), c->Brake.get()};
  }
  return {};
}

}  // namespace app::window
