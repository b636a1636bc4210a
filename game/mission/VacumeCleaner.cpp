#include "game/mission/VacumeCleaner.hpp"

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "game/mission/PlayerHandler.hpp"

void VacumeCleaner::on_trigger_enter(eng::Collider& other) {
  eng::GameObject& piece = other.game_object();
  // A piece already picked up this frame is not counted twice while it waits to go.
  if (piece.tag() != "Wasteted" || piece.destroy_pending()) return;
  game_object().world().destroy(piece);
  PlayerHandler& mission = *PlayerHandler::Instance;
  ValueCheck = mission.GarbageValue;
  mission.GarbageValue += 1;
  eng::GameObject& sound = *VacumeCollectSound;
  auto* source = sound.get_component<eng::AudioSource>();
  if (!source) eng::fault(fmt::format("{} has no audio source for the pick-up sound", sound.path()));
  source->play();
}

void VacumeCleaner::on_update() {
  // ValueCheck is the count before the last piece: above 9 once the eleventh is in.
  // The hand-back is placed once; the count may go on growing with spare pieces.
  if (ValueCheck <= 9 || handed_back_) return;
  handed_back_ = true;
  eng::log_info("Garbage is Done");
  PlayerHandler::Instance->FadeImage->set_active(true);
  invoke("GarbageDone", 3);
}

void VacumeCleaner::GarbageDone() { PlayerHandler::Instance->run_now("GarbageCollect"); }

ENG_SCRIPT(VacumeCleaner) {
  using V = VacumeCleaner;
  s.field("ValueCheck", &V::ValueCheck);
  s.field("VacumeCollectSound", &V::VacumeCollectSound);
  s.op("GarbageDone", &V::GarbageDone);
}
