#include "game/level/Dance.hpp"

#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/base/log.hpp"
#include "game/level/Level_Manager.hpp"

bool Dance::Ist = false;
bool Dance::Secnd = false;
bool Dance::third = false;
bool Dance::forth = false;

void Dance::on_start() {
  FillValue = FillingBar->fill_amount();
  Ist = Secnd = third = forth = false;
}

// The dancer is told a state only when it changes: playing the state she is in
// already changes nothing, and this runs every frame.
void Dance::play(std::string_view state) {
  if (state == playing_) return;
  eng::GameObject& dancer = *PlayerDance;
  auto* anim = dancer.get_component<eng::Animator>();
  if (!anim) eng::fault(fmt::format("{} has no animation controller to dance with", dancer.path()));
  playing_ = state;
  anim->play(state);
}

void Dance::on_update() {
  // 1. The held button with the highest priority dances and fills the bar.
  const char* state = jazz ? "jazz" : flok ? "Flok" : hiphop ? "Hiphop" : irish ? "irish" : nullptr;
  if (state) {
    play(state);
    FillObject->set_active(true);
    const float sum = FillingBar->fill_amount() + kFillStep;
    FillingBar->set_fill_amount(sum);
    FillValue = sum;
  } else {
    play("HumanoidIdle");
    FillingBar->set_fill_amount(0);
    FillValue = 0;
    FillObject->set_active(false);
  }

  // 2. A full bar finishes every dance held in this frame, in the same order.
  struct Row {
    bool& held;
    eng::Ref<eng::GameObject>& button;
    bool& done;
  };
  const Row rows[] = {
      {jazz, jazzButton, Ist}, {flok, flokButton, Secnd}, {hiphop, hiphopButton, third}, {irish, irishButton, forth}};
  for (const Row& r : rows) {
    if (!r.held || FillValue < 1) continue;
    r.button->set_active(false);
    FillObject->set_active(false);
    r.held = false;
    play("HumanoidIdle");
    r.done = true;
  }

  // 3. All four done: the level completes once, 3 s later.
  if (Ist && Secnd && third && forth && !complete_placed_) {
    complete_placed_ = true;
    invoke("Complete", 3);
  }
}

void Dance::Complete() { Level_Manager::instance->Complete(); }

ENG_SCRIPT(Dance) {
  using D = Dance;
  s.field("PlayerDance", &D::PlayerDance).required("the dancer is told what to play every frame");
  s.field("FillObject", &D::FillObject).required("the bar's frame is shown or hidden every frame");
  s.field("FillingBar", &D::FillingBar).required("the bar is filled or emptied every frame");
  s.field("FillValue", &D::FillValue);
  s.field("jazzButton", &D::jazzButton);
  s.field("hiphopButton", &D::hiphopButton);
  s.field("irishButton", &D::irishButton);
  s.field("flokButton", &D::flokButton);
  s.field("jazz", &D::jazz);
  s.field("hiphop", &D::hiphop);
  s.field("irish", &D::irish);
  s.field("flok", &D::flok);
  s.op("JazzDancePress", &D::JazzDancePress);
  s.op("JazzDancePressUp", &D::JazzDancePressUp);
  s.op("FLOKDANCEPress", &D::FLOKDANCEPress);
  s.op("FLOKDANCEPressUp", &D::FLOKDANCEPressUp);
  s.op("HipHopDancePress", &D::HipHopDancePress);
  s.op("HipHopDancePressUp", &D::HipHopDancePressUp);
  s.op("IRISHDANCEPress", &D::IRISHDANCEPress);
  s.op("IRISHDANCEPressUp", &D::IRISHDANCEPressUp);
  s.op("Complete", &D::Complete);
}
