/*
 * Sets up a free drive from saved choices, guides the player along the course and rewards the
 * finish. LevelManager and Level_CompleteStunt both read SelectedCar, so Car and Vichale must list
 * the vehicles in the same order. The finish freezes that vehicle, celebrates while the game clock
 * still runs, then stops time and shows the result.
 */
#include "game/level/FreeDrive.hpp"

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/flow/LoadingScreens.hpp"

eng::Ref<ArrowController> ArrowController::instance;

namespace {
bool is_player(const eng::Collider& c) { return c.game_object().tag() == "Player"; }
}  // namespace

// The saved numbers are used as indices unchecked: SelectedLevels must fit both Levels and
// Startpoint, and SelectedCar must fit Car.
void LevelManager::on_start() {
  a = eng::prefs::get_int("SelectedLevels");
  int v = eng::prefs::get_int("SelectedCar");
  eng::GameObject& car = *Car[v];
  car.set_active(true);
  Levels[a]->set_active(true);
  const eng::GameObject& start = *Startpoint[a];
  car.transform().set_position_and_rotation(start.transform().position(), start.transform().rotation());
  // The package's chase camera follows the vehicle that drives (content has one).
  for (auto* b : eng::world().roots())
    if (auto* cam = b->get_component_in_children<eng::ChaseCamera>(true)) {
      cam->set_target(&car);
      // Follows the placement above, so the camera snaps to the car at its start point rather than
      // where the scene had it.
      cam->snap();
    }
}

void CheckPoint::on_trigger_enter(eng::Collider& other) {
  if (!is_player(other)) return;
  Coins->play();
  // The sound plays on: the source sits on the scene's audio object, not here.
  eng::world().destroy(game_object());
}

// Decided at load, so a later arrow still runs but does not replace the shared reference.
void ArrowController::on_loaded() {
  if (!instance) instance = this;  // the first one created is kept
}

void ArrowController::on_start() { eng::world().set_sleep_never(); }

void ArrowController::on_update() {
  eng::World& w = eng::world();
  eng::GameObject* dir = w.find_with_tag("Dir");
  if (!dir) return;  // keeps its last direction
  game_object().transform().look_at(dir->transform().position());
  if (eng::GameObject* player = w.find_with_tag("Player"))
    _distance = glm::distance(player->transform().position(), dir->transform().position());
  // The distance is recorded once, in the first frame that finds a "Dir" object, and cut to whole
  // units: 37.8 is logged and added as 37. The arrow itself keeps turning every frame.
  if (!distancecheck) {
    distancetraveled = static_cast<int>(_distance);
    eng::log_info(fmt::format("Current Distance: {}", distancetraveled));
    totaldistance += distancetraveled;
    eng::log_info(fmt::format("Total Distance: {}", totaldistance));
    distancecheck = true;
  }
}

// Unlike the checkpoints and the finish, a gate opens for any collider, not just the player's.
void Gate::on_trigger_enter(eng::Collider&) { anm->set_bool("IsOpen", true); }
void Gate::on_trigger_exit(eng::Collider&) { anm->set_bool("IsOpen", false); }

// Filters on contact: the first touch with a layer 8 object is still reported, and from then on
// the pair is ignored.
void IgnoreColloision::on_collision_enter(eng::Collider& other) {
  if (other.game_object().layer() != 8) return;
  if (auto* mine = game_object().get_component<eng::Collider>()) eng::ignore_collision(other, *mine, true);
}

// Undoes the time scale of 0 that an earlier finish leaves behind.
void Level_CompleteStunt::start() {
  SlectedCarIndex = eng::prefs::get_int("SelectedCar");
  eng::world().set_time_scale(1);
}

void Level_CompleteStunt::on_trigger_enter(eng::Collider& other) {
  if (!is_player(other)) return;
  // A kinematic body is no longer moved by forces, so the car does not roll on during the
  // celebration.
  Vichale[SlectedCarIndex]->get_component<eng::RigidBody>()->set_kinematic(true);
  start_sequence("Celebrate", Celebrate());
  a = eng::prefs::get_int("Levels");
  eng::log_info(fmt::format("a = {}", a));
  // Never lower the saved progress: a free-drive finish can only confirm what the
  // career has opened, not take it back.
  if (a >= 1 && a <= 10 && a > eng::prefs::get_int("Unlock")) eng::prefs::set_int("Unlock", a);
}

// The wait counts game seconds, so time may be stopped only after it. The 200 points are likewise
// added after those 4 seconds, not on touching the finish.
eng::Sequence Level_CompleteStunt::Celebrate() {
  particals->set_active(true);
  completesound->play();
  co_await eng::wait_seconds(4);
  eng::world().set_time_scale(0);
  eng::prefs::set_int("Secore", eng::prefs::get_int("Secore") + 200);
  eng::AudioListener::set_volume(0);
  complete->set_active(true);
}

void LoadSceneOnShow::on_enable() { LoadingManager::instance->LoadScene(SceneName); }

ENG_SCRIPT(LevelManager) {
  s.field("Levels", &LevelManager::Levels);
  s.field("Startpoint", &LevelManager::Startpoint);
  s.field("Car", &LevelManager::Car);
}
ENG_SCRIPT(CheckPoint) { s.field("Coins", &CheckPoint::Coins); }
ENG_SCRIPT(ArrowController) {}
ENG_SCRIPT(Gate) { s.field("anm", &Gate::anm); }
ENG_SCRIPT(IgnoreColloision) {}
ENG_SCRIPT(Level_CompleteStunt) {
  s.field("complete", &Level_CompleteStunt::complete);
  s.field("particals", &Level_CompleteStunt::particals);
  s.field("completesound", &Level_CompleteStunt::completesound);
  s.field("Vichale", &Level_CompleteStunt::Vichale);
  s.op("start", &Level_CompleteStunt::start);
}
ENG_SCRIPT(LoadSceneOnShow) { s.field("SceneName", &LoadSceneOnShow::SceneName); }
