#pragma once
// The level timer of a timed career level: counts the level's time down on the game
// clock while the level is played (after the opening cut scene), shows what is left
// as minutes and seconds, and when it runs out shows the fail panel and requests one
// interstitial.
//
// The label is written as "0" + minutes + ":" + two-digit seconds, so ten minutes
// and more read "010:00": the leading "0" is always there.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

class TimeController : public eng::Behaviour {
  ENG_SCRIPT_CLASS(TimeController)
 public:
  eng::Ref<eng::Text> timecounterText;
  // Seconds allowed, indexed by the level index modulo 10.
  eng::List<int> timeToCompleteLevels;
  float timeToCompleteLevel = 0;  // what is left
  static bool isTimeOver;         // the time-out of this countdown has been handled
  eng::Ref<eng::GameObject> FailPenal;
  int remainder = 0;  // the level index modulo 10

  void on_start() override;
  void on_update() override;
  void starton_failtime();

  // The label for `t` seconds left, as the frame update writes it.
  static std::string label_for(float t);
};
