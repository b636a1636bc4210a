#include "app/window/game_input.hpp"

#include <string>

#include "app/harness.hpp"

#if __has_include("game/mission/PlayerRig.hpp")
#include "game/mission/PlayerRig.hpp"
#define EXPECTING_HAS_WALK_CONTROLLER 1
#endif

namespace app::window {

namespace {

eng::Button* button_at(eng::World& w, const char* spec) {
  std::string err;
  eng::GameObject* o = resolve_target(w, spec, err);  // no HUD in this scene: nothing to press
  if (!o || !o->active_in_hierarchy()) return nullptr;
  return o->get_component<eng::Button>();
}

}  // namespace

bool send_walk(eng::World& w, float x, float z) {
#ifdef EXPECTING_HAS_WALK_CONTROLLER
  if (auto* walk = dynamic_cast<WalkController*>(w.find_script("WalkController"))) {
    walk->set_input(x, z);
    return true;
  }
#else
  (void)w, (void)x, (void)z;
#endif
  return false;
}

eng::Button* action_button(eng::World& w) { return button_at(w, "Game_Play.ActionPerformButton"); }
eng::Button* pause_button(eng::World& w) { return button_at(w, "Game_Play.PauseButton"); }

}  // namespace app::window
