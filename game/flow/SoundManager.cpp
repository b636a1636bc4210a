/*
 * Plays the menu's music and effects by name and keeps two volume settings in the preference
 * store. The start step begins the music and moves the sliders to the stored or default volumes.
 * From then on the sliders hold the working values: ApplySound copies them to the audio sources
 * and SaveSoundSetting to the store. The steering functions turn a settings choice into the
 * vehicle package's steering mode.
 */
#include "game/flow/SoundManager.hpp"

#include <vector>

#include "engine/base/log.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace {

// The first entry named `name`; unset entries of the list are skipped, since they
// name nothing.
Sound* find_sound(eng::List<eng::Ref<Sound>>& list, const std::string& name) {
  for (auto& entry : list) {
    Sound* s = entry.get();
    if (s && s->Name == name) return s;
  }
  return nullptr;
}

}  // namespace

eng::WorldStatic<eng::Ref<SoundManager>> SoundManager::instance;

// Set on load, so that the start step of every script of the scene finds it.
void SoundManager::on_loaded() { instance = this; }

void SoundManager::on_start() {
  PlayMusic("Bg");
  FirstPlayInt = eng::prefs::get_int(FirstPlay);
  // The first run ends by storing -1 here, so the full-volume defaults are written once and later
  // starts read the player's values. The marker is needed because a stored volume of 0 is a valid
  // choice and could not be told from a missing one.
  if (FirstPlayInt != 0) {
    Backgroundfloat = eng::prefs::get_float(BackGroundPrefeb);
    BackGroundSlider->set_value(Backgroundfloat);
    UiEffectfloat = eng::prefs::get_float(UiEffectprefeb);
    UiEffectSlider->set_value(UiEffectfloat);
    return;
  }
  Backgroundfloat = 1.0f;
  UiEffectfloat = 1.0f;
  BackGroundSlider->set_value(Backgroundfloat);
  UiEffectSlider->set_value(UiEffectfloat);
  eng::prefs::set_float(BackGroundPrefeb, Backgroundfloat);
  eng::prefs::set_float(UiEffectprefeb, UiEffectfloat);
  eng::prefs::set_int(FirstPlay, -1);
}

void SoundManager::PlayMusic(std::string name) {
  Sound* s = find_sound(MusicSound, name);
  if (!s) {
    eng::log_info("Sound Not Found");
    return;
  }
  MusicSource->set_clip(s->Clip);
  MusicSource->play();
}

void SoundManager::PlaySfx(std::string name) {
  Sound* s = find_sound(SfxSound, name);
  if (!s) {
    eng::log_info("Sfx Not Found");
    return;
  }
  SfxSource->play_one_shot(s->Clip);
  // Also starts the source's own clip (none in the menu scene): two quick clicks
  // overlap because each is a one-shot.
  SfxSource->play();
}

void SoundManager::SaveSoundSetting() {
  eng::prefs::set_float(BackGroundPrefeb, BackGroundSlider->value());
  eng::prefs::set_float(UiEffectprefeb, UiEffectSlider->value());
}

// The start step sets only the sliders, so the sources take up the stored volumes when this runs,
// for example from the sliders' change events.
void SoundManager::ApplySound() {
  MusicSource->set_volume(BackGroundSlider->value());
  SfxSource->set_volume(UiEffectSlider->value());
}

void SoundManager::ControlType(int a) { steering::apply_control_type(a, game_object()); }

// ---------------------------------------------------------------------------
// steering

namespace steering {

int mobile_mode() { return eng::vehicle::mobile_steering(); }

void set_mobile_mode(int mode, const eng::GameObject& source) { eng::vehicle::set_mobile_steering(mode, source); }

// kJoystick has no entry, so no control type selects it.
int mode_of_control_type(int a) {
  switch (a) {
    case 1:
      return kTouchButtons;
    case 2:
      return kSteeringWheel;
    case 3:
      return kTilt;
    default:
      return -1;
  }
}

bool apply_control_type(int a, const eng::GameObject& source) {
  const int mode = mode_of_control_type(a);
  // -1 stands for no choice, which works only while the real modes are 0 or above. An unknown
  // control type leaves the current mode as it was.
  if (mode < 0) return false;
  set_mobile_mode(mode, source);
  return true;
}

}  // namespace steering

ENG_SCRIPT(Sound) {
  s.field("Name", &Sound::Name);
  s.field("Clip", &Sound::Clip);
}

ENG_SCRIPT(SoundManager) {
  s.field("MusicSound", &SoundManager::MusicSound);
  s.field("SfxSound", &SoundManager::SfxSound);
  s.field("MusicSource", &SoundManager::MusicSource);
  s.field("SfxSource", &SoundManager::SfxSource);
  s.field("BackGroundSlider", &SoundManager::BackGroundSlider);
  s.field("UiEffectSlider", &SoundManager::UiEffectSlider);
  s.op("PlayMusic", &SoundManager::PlayMusic);
  s.op("PlaySfx", &SoundManager::PlaySfx);
  s.op("SaveSoundSetting", &SoundManager::SaveSoundSetting);
  s.op("ApplySound", &SoundManager::ApplySound);
  s.op("ControlType", &SoundManager::ControlType);
}
