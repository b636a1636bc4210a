/*
 * Carries out one scripted change of the scene when its moment comes: at start, on the rig's entry
 * or after a run of talk lines. All three moments lead to act(), which runs its checks on the HUD
 * and the level's instruction before it changes anything, then applies the parts that are filled
 * in. What it changes lies partly outside its own object: the HUD's task list, and the instruction
 * and text note of the level manager.
 */
#include "game/mission/ChainLink.hpp"

#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/base/fault.hpp"
#include "engine/physics/components.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/widgets.hpp"
#include "game/level/Game_Play.hpp"
#include "game/level/Level_Manager.hpp"
#include "game/mission/PlayerRig.hpp"

void ChainLink::on_start() {
  if (When == "start") act();
}

// Only the rig counts: the walking character and the car carry the relay that hands
// their trigger events to the mission script.
void ChainLink::on_trigger_enter(eng::Collider& other) {
  if (When != "enter" || !other.game_object().get_component<PlayerTriggerRelay>()) return;
  act();
}

void ChainLink::Talk() {
  // Once the link has acted, a press ends here, before the button call below.
  if (When != "talk" || acted_) return;
  // said_ is the number of lines already shown. With two Lines, presses one and two show them and
  // press three acts; with no Lines, the first press acts.
  if (said_ < Lines.Count())
    Level_Manager::instance->SetTextNote(Lines[said_++]);
  else
    act();
  Game_Play::Game->buttonClicked();
}

void ChainLink::TextOff() { Level_Manager::instance->HideTextNote(); }

void ChainLink::act() {
  if (acted_) return;
  // The HUD is touched only when there are task lines or ticks, so a link without either works
  // with no HUD live.
  const bool to_hud = TaskLines.Count() + Ticks.Count() > 0;
  if (to_hud) {
    const Game_Play& hud = *Game_Play::Game;
    if (TaskLines.Count() > hud.Text.Count())
      eng::fault(fmt::format("{} has {} TaskLines for the HUD's {} task lines", game_object().path(), TaskLines.Count(),
                             hud.Text.Count()));
    for (int i = 0; i < TaskLines.Count(); ++i)
      if (!hud.Text[i]->get_component<eng::Text>()) eng::fault(hud.Text[i]->path() + " has no text label");
    // Ticks are zero-based: with three boxes, 0 to 2 pass and 3 stops the link.
    for (int t : Ticks)
      if (t < 0 || t >= hud.TickBox.Count())
        eng::fault(fmt::format("{} ticks box {} of the HUD's {}", game_object().path(), t, hud.TickBox.Count()));
  }
  // The entry is found now but written only after acted_ is set, so a level without one stops the
  // link while the scene is still unchanged.
  std::string* instruction = nullptr;
  if (!Instruction.empty()) {
    if (!Level_Manager::instance) eng::fault(game_object().path() + " has an Instruction but no level manager is live");
    const int level = eng::prefs::get_int("Levels");
    instruction = &Level_Manager::instance->DiaLoughText[level];
  }
  // Set after the checks, so a link they stopped can be tried again, and before the changes, so a
  // call back into act() while objects switch does nothing.
  acted_ = true;
  for (auto& o : Hide) o->set_active(false);
  // Show runs after Hide, so an object in both lists ends up on.
  for (auto& o : Show) o->set_active(true);
  if (to_hud) {
    const Game_Play& hud = *Game_Play::Game;
    for (int i = 0; i < TaskLines.Count(); ++i) hud.Text[i]->get_component<eng::Text>()->set_text(TaskLines[i]);
    for (int t : Ticks) hud.TickBox[t]->set_active(true);
  }
  if (instruction) *instruction = Instruction;
  if (Move && MoveTo) {
    const eng::Transform& to = MoveTo->transform();
    Move->transform().set_position_and_rotation(to.position(), to.rotation());
  }
  if (AvatarOf && !Avatar.empty()) {
    auto* anim = AvatarOf->get_component<eng::Animator>();
    if (!anim) eng::fault(AvatarOf->path() + " has no animation controller to give the rig " + Avatar);
    anim->set_avatar(Avatar);
  }
  if (!Text.empty()) {
    Level_Manager::instance->ShowTextNote(Text);
    // The delayed call finds TextOff by its registered name, so the string must match the one in
    // the script block below.
    invoke("TextOff", 4);
  }
}

ENG_SCRIPT(ChainLink) {
  using C = ChainLink;
  s.field("When", &C::When);
  s.field("Lines", &C::Lines);
  s.field("Hide", &C::Hide);
  s.field("Show", &C::Show);
  s.field("TaskLines", &C::TaskLines);
  s.field("Ticks", &C::Ticks);
  s.field("Instruction", &C::Instruction);
  s.field("Move", &C::Move);
  s.field("MoveTo", &C::MoveTo);
  s.field("AvatarOf", &C::AvatarOf);
  s.field("Avatar", &C::Avatar);
  s.field("Text", &C::Text);
  s.op("Talk", &C::Talk);
  s.op("TextOff", &C::TextOff);
}
