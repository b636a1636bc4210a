#pragma once
// Scene content: a link of a second task chain that the mission script leaves to the
// scene (the waiting child of the lunch, the pet shop's talk, the car waiting at the
// father's office). It acts once, at one of three moments (`When`):
//   "start"  when its object first comes on (a level's objects at the level start);
//   "enter"  when the player rig (the walking character or the car) enters this
//            object's trigger zone;
//   "talk"   through a button bound to Talk: each press shows the next of `Lines` in
//            the text note, one per press as the mission's dialogues do, and the press
//            after the last acts.
// Acting is, in order: `Hide` off, `Show` on, the HUD's task lines given `TaskLines`
// (line i the i-th text: the task list of the chain in play) and the tick boxes of
// `Ticks` ticked, the level's instruction (typed into the bar when the player starts
// the level) replaced by `Instruction`, `Move` put at `MoveTo`'s pose, the animation controller of `AvatarOf`
// given the rig `Avatar` (the character swap, with the bodies in Hide and Show), and
// `Text` shown in the text note for 4 seconds. Empty parts are skipped. More task lines
// than the HUD has, a tick box it does not have, or a level without an instruction stop
// the link before it changes anything.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

class ChainLink : public eng::Behaviour {
  ENG_SCRIPT_CLASS(ChainLink)
 public:
  std::string When = "enter";
  eng::List<std::string> Lines;
  eng::List<eng::Ref<eng::GameObject>> Hide;
  eng::List<eng::Ref<eng::GameObject>> Show;
  eng::List<std::string> TaskLines;
  eng::List<int> Ticks;
  std::string Instruction;
  eng::Ref<eng::GameObject> Move;
  eng::Ref<eng::GameObject> MoveTo;
  eng::Ref<eng::GameObject> AvatarOf;
  std::string Avatar;
  std::string Text;

  void on_start() override;
  void on_trigger_enter(eng::Collider& other) override;
  void Talk();
  void TextOff();

  bool acted() const { return acted_; }

 private:
  void act();

  int said_ = 0;
  bool acted_ = false;
};
