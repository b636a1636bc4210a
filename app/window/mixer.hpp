#pragma once
// The sound: SDL's audio device and a synthesizer of our own for the content's clip
// descriptions (tones, wave, envelope). Once a frame the main thread hands over what
// the engine says is playing (eng::playing_sounds); the device's thread renders the
// voices from there, each on its own sample clock, so sound does not stutter with
// the frame rate. Gains glide over a few milliseconds and a voice that stops fades
// out, so volume changes and stops do not click.
//
// Without a device (a machine with no sound, CI) open() says why once and every
// other call does nothing.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"

namespace app::window {

class Mixer {
 public:
  Mixer() = default;
  ~Mixer() { close(); }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  bool open(std::string& error);
  void close();
  bool is_open() const { return device_ != 0; }
  // Takes the world's playing sounds as the voices to render from now on.
  void update(eng::World& w);
  // Silence while the window is in the background; the voices play on unheard, so
  // that coming back finds them where they would be. Glides like any gain.
  void set_muted(bool muted);
  bool muted() const { return muted_; }
  // The master gain the device plays at now: 1, gliding to 0 while muted.
  float level() const;
  // Renders the next `frames` frames into `out` as the device's thread would (for
  // tests: the device goes on taking its own buffers besides). Needs a device.
  void render_now(float* out, int frames);

  // The synthesis itself, for a voice `t` seconds into `clip` (exposed for tests).
  // `noise` is the voice's noise generator state.
  static float sample(const eng::AudioClip& clip, double t, uint32_t& noise);

 private:
  struct Voice {
    const eng::AudioSource* source = nullptr;
    std::string clip;
    double started = 0;
    bool one_shot = false;
    bool loop = false;
    const eng::AudioClip* data = nullptr;
    double pos = 0;  // seconds into the clip, advanced by the device thread
    float gain = 0, target = 0;
    bool alive = true;  // still in the engine's list; false: fading out
    bool seen = false;
    uint32_t noise = 0x9E3779B9u;
  };
  static void callback(void* self, Uint8* stream, int len);
  void render(float* out, int frames);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  int channels_ = 2;
  std::vector<Voice> voices_;           // guarded by the device lock
  std::vector<eng::PlayingSound> now_;  // the main thread's, kept to be refilled every frame
  bool muted_ = false;
  float master_ = 1, master_target_ = 1;  // guarded by the device lock
};

}  // namespace app::window
