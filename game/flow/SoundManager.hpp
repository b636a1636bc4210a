#pragma once
// The menu's sound player and the owner of the two volume settings, plus the
// vehicle package's mobile steering mode that the settings panel chooses.
//
// Content shape of the sound lists: each `Sound` is a small script on an object of
// its own (usually a child of the sound manager), and `MusicSound` / `SfxSound` list
// those objects. The registry binds lists of objects and components, not lists of
// records, so a record lives on an object.
//
// Trap for content: bind `SaveSoundSetting` to the save button, not to the sliders'
// change events. The start step moves the two sliders one after the other, and a
// save fired by the first move would write the second slider's scene value over
// its stored value. `ApplySound` on the change events is safe.
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"

// One named clip. `Name` is what the game asks for (compared exactly, case
// included); `Clip` is the clip's name in the audio library.
class Sound : public eng::Behaviour {
  ENG_SCRIPT_CLASS(Sound)
 public:
  std::string Name;
  std::string Clip;
};

class SoundManager : public eng::Behaviour {
  ENG_SCRIPT_CLASS(SoundManager)
 public:
  eng::List<eng::Ref<Sound>> MusicSound;
  eng::List<eng::Ref<Sound>> SfxSound;
  eng::Ref<eng::AudioSource> MusicSource;
  eng::Ref<eng::AudioSource> SfxSource;
  static eng::WorldStatic<eng::Ref<SoundManager>> instance;
  static inline const std::string FirstPlay = "FirstPlay";
  static inline const std::string BackGroundPrefeb = "BackGroundPrefeb";
  static inline const std::string UiEffectprefeb = "UiEffectprefeb";
  eng::Ref<eng::Slider> BackGroundSlider;
  eng::Ref<eng::Slider> UiEffectSlider;

  void on_loaded() override;
  void on_start() override;

  void PlayMusic(std::string name);
  void PlaySfx(std::string name);
  void SaveSoundSetting();
  void ApplySound();
  void ControlType(int a);

 private:
  int FirstPlayInt = 0;
  float Backgroundfloat = 0;
  float UiEffectfloat = 0;
};

// The vehicle package's mobile steering mode (engine/vehicle keeps it, process-wide,
// so a choice made in the menu still holds in the gameplay scene; never saved), as
// the settings controls of the menu and the HUD reach it.
namespace steering {

inline constexpr int kTouchButtons = eng::vehicle::kTouchButtons;
inline constexpr int kTilt = eng::vehicle::kTilt;
inline constexpr int kSteeringWheel = eng::vehicle::kSteeringWheel;
inline constexpr int kJoystick = eng::vehicle::kJoystick;

int mobile_mode();
// Sets the mode and traces a "car" event with "steering" on `source` (the object of
// the script that asked, since the settings have no object of their own).
void set_mobile_mode(int mode, const eng::GameObject& source);
// The control-type table of the menu's settings and the gameplay HUD: 1 touch-screen
// buttons, 2 steering wheel, 3 tilt; any other value changes nothing. Returns
// whether the mode was set.
bool apply_control_type(int a, const eng::GameObject& source);
// The mode that control type `a` chooses by that table; -1 for one that chooses none.
int mode_of_control_type(int a);

}  // namespace steering
