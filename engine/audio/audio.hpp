#pragma once
// [SECTION] AudioClip, AudioLibrary: named sounds described as data
// [SECTION] AudioSource: a source on an object that plays clips
// [SECTION] The listener: the world's global volume
// [SECTION] The mixer's view: what is playing now
//
// Nothing here makes a sound. Clips are descriptions (tones, wave, envelope,
// duration) that a front end with a sound device synthesizes; sources only keep
// track of what is playing since when, and the trace records what the game asked for.
// Sound runs on real time: a pause (time scale 0) does not hold a clip back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace eng {

// ---------------------------------------------------------------------------
// [SECTION] AudioClip, AudioLibrary
// ---------------------------------------------------------------------------
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// A clip is a row of equal steps filling `duration`; each step sounds its tones
// together (a chord) with the clip's wave, shaped by the envelope. A step with no
// tones (or a 0) is a rest; noise ignores the tones' pitch but keeps their timing.
struct AudioClip {
  std::string name;
  double duration = 0;                    // seconds, > 0
  std::vector<std::vector<float>> steps;  // Hz
  Wave wave = Wave::Sine;
  float attack = 0.005f;  // seconds of fade-in at the start of each step
  float release = 0.05f;  // seconds of fade-out at its end
  float gain = 0.5f;      // 0..1, the clip's own loudness
};

std::string_view wave_name(Wave w);
std::optional<Wave> wave_from_name(std::string_view s);

// The process's clip library, loaded once from the clip file that the app names
// (content/audio/clips.json). Until something is loaded, sources accept any clip
// name and a clip of unknown length plays until it is stopped.
class AudioLibrary {
 public:
  static AudioLibrary& instance();

  // Replaces the library with the file's clips. Faults are "file:line: reason"
  // lines; a clip with a fault is left out, the others are kept. Returns whether
  // there were no faults.
  bool load_file(const std::string& path, std::vector<std::string>& faults);
  bool load_text(std::string_view text, const std::string& file_name, std::vector<std::string>& faults);
  void clear();
  // Adds a clip, or replaces the one with its name; the library counts as loaded.
  void add(AudioClip clip);

  bool loaded() const { return loaded_; }
  const AudioClip* find(std::string_view name) const;
  const std::vector<AudioClip>& clips() const { return clips_; }
  std::vector<std::string> names() const;

 private:
  std::vector<AudioClip> clips_;
  bool loaded_ = false;
};

// ---------------------------------------------------------------------------
// [SECTION] AudioSource
// ---------------------------------------------------------------------------
// Every call of play, play_one_shot, stop and set_volume is a trace event, whatever
// it achieves: the trace shows what the game asked for. What sounds is another
// matter: nothing plays on an object that is inactive in the hierarchy (a disabled
// source cannot play), nor without a clip. Deactivating the object stops the source
// and its one-shots without an event; `play_on_awake` plays the clip (an event)
// every time the object becomes active, the first time included.
class AudioSource : public Component {
  ENG_COMPONENT(AudioSource)
 public:
  const std::string& clip() const { return clip_; }
  // Changing the clip stops what the source plays (untraced: no script stopped it).
  void set_clip(std::string name);
  float volume() const { return volume_; }
  // Clamped to 0..1; every call is a "volume" event, changed or not.
  void set_volume(float v);
  void set_volume_quiet(float v);

  // Starts the source's clip from its beginning ("play" with the clip's name).
  void play();
  // Plays `clip_name` once over whatever the source plays, at volume x scale.
  void play_one_shot(std::string_view clip_name, float volume_scale = 1);
  // Stops the clip and every one-shot of this source.
  void stop();
  // Whether the source's own clip is sounding (one-shots do not count): a looping
  // clip until stopped, another one for its duration of real time.
  bool is_playing() const;
  double started_at() const { return started_; }  // real seconds

  bool loop = false;
  bool play_on_awake = false;
  bool mute = false;

  void on_active_changed(bool active) override;
  void on_removed() override;

 private:
  bool can_sound() const;
  std::string clip_;
  float volume_ = 1;
  bool playing_ = false;
  double started_ = 0;
  double duration_ = -1;  // of the playing clip; < 0 when the library does not know it
  bool was_active_ = false;
};

// ---------------------------------------------------------------------------
// [SECTION] The listener
// ---------------------------------------------------------------------------
// The master volume of a world, 1 until set. Values are clamped to 0..1.
void set_global_volume(World& w, float v);  // traces "listener"
float global_volume(const World& w);

struct AudioListener {
  static void set_volume(float v) { set_global_volume(world(), v); }
  static float volume() { return global_volume(world()); }
};

// ---------------------------------------------------------------------------
// [SECTION] The mixer's view
// ---------------------------------------------------------------------------
struct PlayingSound {
  const AudioSource* source = nullptr;
  std::string clip;
  const AudioClip* data = nullptr;  // null when the library lacks the clip
  float gain = 1;                   // source volume x one-shot scale x global volume (0 when muted)
  bool loop = false;
  bool one_shot = false;
  double started = 0;  // real seconds; the sound's position is real_time - started
};

// What sounds now, in the order it was started. Drops what has ended; cheap when
// little plays (the voices are kept in a list of their own, not found by a walk).
std::vector<PlayingSound> playing_sounds(World& w);
// The same written over `out`, for a caller that asks every frame: the items already
// in the list are reused, so once it has grown to what plays at once it allocates
// nothing (nor for clip names that fit the items' strings).
void playing_sounds(World& w, std::vector<PlayingSound>& out);

}  // namespace eng
