// The harness's `walk ZONE`: steers the walking character toward the zone through
// the same controller the player uses (WalkController on PlayerControl), one frame
// at a time, and lets go when the harness says the rig touches the zone.
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "app/harness.hpp"
#include "engine/core/world.hpp"
#include "game/mission/PlayerRig.hpp"

namespace {

WalkController* walker_of(eng::World& w) { return w.find_script<WalkController>(); }

void steer(eng::World& w, eng::GameObject& zone) {
  WalkController* walk = walker_of(w);
  eng::GameObject* rig = app::player_rig(w);
  if (!walk || !rig) return;  // nothing to steer: the harness times the line out
  const glm::vec3 from = rig->transform().position();
  const glm::vec3 to = zone.transform().position();
  glm::vec2 d{to.x - from.x, to.z - from.z};
  const float len = glm::length(d);
  // Close to the zone's centre the direction is noise; the trigger is touched by then.
  if (len < 1e-3f) {
    walk->set_input(0, 0);
    return;
  }
  d /= len;
  walk->set_input(d.x, d.y);
}

void stop(eng::World& w) {
  if (WalkController* walk = walker_of(w)) walk->set_input(0, 0);
}

// Runs at static initialisation. The harness's mover slots are initialised by
// harness.cpp's own static initialiser, which runs first because its object file is
// linked before this one (sources are taken in name order).
[[maybe_unused]] const bool registered = [] {
  app::set_rig_mover(false, {steer, stop});
  return true;
}();

}  // namespace
