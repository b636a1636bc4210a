#include "game/level/TimeController.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/level/CutScene.hpp"
#include "game/level/Level_Manager.hpp"

bool TimeController::isTimeOver = false;

namespace {

// Minutes are the integer part of |t| / 60; seconds the integer part of t (towards
// zero), remainder 60 with the sign of t. Written into `buf` without allocating: the
// label is refreshed every frame.
std::string_view format_label(float t, fmt::memory_buffer& buf) {
  const int minutes = static_cast<int>(std::fabs(t / 60.0f));
  const int seconds = static_cast<int>(t) % 60;
  buf.clear();
  fmt::format_to(std::back_inserter(buf), "0{}:{}{}", minutes, seconds < 10 ? "0" : "", seconds);
  return {buf.data(), buf.size()};
}

}  // namespace

std::string TimeController::label_for(float t) {
  fmt::memory_buffer buf;
  return std::string(format_label(t, buf));
}

void TimeController::on_start() {
  remainder = eng::prefs::get_int("Levels") % 10;
  timeToCompleteLevel = static_cast<float>(timeToCompleteLevels[remainder]);
  isTimeOver = false;
}

void TimeController::on_update() {
  const float t = timeToCompleteLevel;
  // A level already won stands still: its time can no longer run out under the
  // completion panel and turn the win into a failure with an ad on top.
  const bool completed = Level_Manager::instance && Level_Manager::instance->CompletePenal &&
                         Level_Manager::instance->CompletePenal->active_self();
  if (t >= 0 && CutScene::CutSceneActive && !completed)
    timeToCompleteLevel -= game_object().world().clock().delta_time();
  if (timeToCompleteLevel < 0 && !isTimeOver) {
    FailPenal->set_active(true);
    request_interstitial();
    isTimeOver = true;
  }
  fmt::memory_buffer buf;  // inline storage: no allocation
  timecounterText->set_text(format_label(t, buf));
}

void TimeController::starton_failtime() {
  timeToCompleteLevel = 10;
  isTimeOver = false;
}

ENG_SCRIPT(TimeController) {
  using T = TimeController;
  s.field("timecounterText", &T::timecounterText).required("the timer writes its label every frame");
  s.field("timeToCompleteLevels", &T::timeToCompleteLevels);
  s.field("timeToCompleteLevel", &T::timeToCompleteLevel);
  s.field("FailPenal", &T::FailPenal);
  s.field("remainder", &T::remainder);
  s.op("starton_failtime", &T::starton_failtime);
}
