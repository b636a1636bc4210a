#include "game/level/AutoHide.hpp"

#include "engine/core/world.hpp"

void AutoHide::on_enable() {
  // Showing it again while it counts starts the count afresh.
  stop_all_sequences();
  start_sequence("HideLater", HideLater());
}

eng::Sequence AutoHide::HideLater() {
  co_await eng::wait_seconds(Seconds);
  game_object().set_active(false);
}

ENG_SCRIPT(AutoHide) { s.field("Seconds", &AutoHide::Seconds); }
