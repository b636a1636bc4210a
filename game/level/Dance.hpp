#pragma once
// The dance game: four dance buttons, each held until the bar is full. The held
// button with the highest priority (jazz, folk, hip-hop, Irish) dances and fills the
// one bar; a release before it is full loses the progress. Once all four dances are
// done the level completes, 3 s after the last one.
//
// The bar grows per frame, not per second: 0.003 a frame, so an empty bar is full
// after 334 frames (about 5.6 s at the game's 60 frames a second).
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

class Dance : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Dance)
 public:
  eng::Ref<eng::GameObject> PlayerDance;  // the dancing figure, with an animation controller
  eng::Ref<eng::GameObject> FillObject;   // the bar's frame, shown while a button is held
  eng::Ref<eng::Image> FillingBar;
  float FillValue = 0;
  eng::Ref<eng::GameObject> jazzButton, hiphopButton, irishButton, flokButton;
  bool jazz = false, hiphop = false, irish = false, flok = false;  // held
  // Done: the jazz, folk, hip-hop and Irish dance. Reset when a dance script starts.
  static bool Ist, Secnd, third, forth;

  static constexpr float kFillStep = 0.003f;

  void on_start() override;
  void on_update() override;

  void JazzDancePress() { jazz = true; }
  void JazzDancePressUp() { jazz = false; }
  void FLOKDANCEPress() { flok = true; }
  void FLOKDANCEPressUp() { flok = false; }
  void HipHopDancePress() { hiphop = true; }
  void HipHopDancePressUp() { hiphop = false; }
  void IRISHDANCEPress() { irish = true; }
  void IRISHDANCEPressUp() { irish = false; }
  void Complete();

 private:
  void play(std::string_view state);
  std::string_view playing_;      // the state last asked of the dancer
  bool complete_placed_ = false;  // the one delayed Complete has been placed
};
