/*
 * Synthesises the world's playing sounds and mixes them for SDL. After open(), update() matches
 * the list of playing sounds to voices once per call, and SDL's audio thread runs callback() and
 * render(), which call sample() for each voice and frame. The voices and the master level are
 * shared between the threads, so code outside the callback touches them under the device lock
 * while a device is open.
 */
#include "app/window/mixer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::window {

float Mixer::sample(const eng::AudioClip& clip, double t, uint32_t& noise) {
  if (clip.steps.empty() || !(clip.duration > 0) || t < 0 || t >= clip.duration) return 0;
  const size_t n = clip.steps.size();
  const double step_len = clip.duration / static_cast<double>(n);
  // Steps are equally long: 2 seconds in 4 steps gives 0.5 each, so t = 1.2 falls in step 2 at
  // 0.2. The min guards against rounding up to n just before the end.
  const size_t k = std::min(n - 1, static_cast<size_t>(t / step_len));
  const double ts = t - static_cast<double>(k) * step_len;
  const std::vector<float>& tones = clip.steps[k];
  int sounding = 0;
  for (float f : tones) sounding += f > 0;
  if (sounding == 0) return 0;  // a rest

  double env = 1;
  // Attack and release apply to each step, and the smaller factor wins: 0.05 into an attack of 0.1
  // gives one half.
  if (clip.attack > 0) env = std::min(env, ts / clip.attack);
  if (clip.release > 0) env = std::min(env, (step_len - ts) / clip.release);
  env = std::clamp(env, 0.0, 1.0);

  double v = 0;
  if (clip.wave == eng::Wave::Noise) {
    // The generator's state belongs to the caller, so noise continues from sample to sample;
    // unsigned overflow is part of the sequence.
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^23 give 0 to just under 2, shifted to -1 to just under 1.
    v = static_cast<double>(noise >> 8) / static_cast<double>(1u << 23) - 1.0;
  } else {
    for (float f : tones) {
      if (f <= 0) continue;
      // Phase is counted from the start of the step, so its tones all begin at the same point of
      // their cycle.
      const double ph = f * ts - std::floor(f * ts);  // 0..1 of a cycle
      switch (clip.wave) {
        case eng::Wave::Sine:
          v += std::sin(2 * std::numbers::pi * ph);
          break;
        case eng::Wave::Square:
          v += ph < 0.5 ? 1.0 : -1.0;
          break;
        case eng::Wave::Triangle:
          // Runs from -1 at phase 0 up to 1 at 0.5 and back.
          v += 1.0 - 4.0 * std::abs(ph - 0.5);
          break;
        case eng::Wave::Saw:
          v += 2.0 * ph - 1.0;
          break;
        case eng::Wave::Noise:
          break;
      }
    }
    // A chord is as loud as its notes together, not as their sum.
    v /= std::sqrt(static_cast<double>(sounding));
  }
  return static_cast<float>(v * env * clip.gain);
}

bool Mixer::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = fmt::format("no sound: {}", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Mixer::callback;
  want.userdata = this;
  voices_.reserve(64);
  // Only the rate may differ from what was asked; SDL converts the rest, so the callback can rely
  // on float samples.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = fmt::format("no sound: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Set before the device is unpaused, because the callback uses both values.
  rate_ = have.freq > 0 ? have.freq : 48000;
  channels_ = have.channels > 0 ? have.channels : 2;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Mixer::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Mixer::update(eng::World& w) {
  if (!device_) return;
  // Collected before locking, to keep the audio thread waiting as briefly as possible.
  eng::playing_sounds(w, now_);
  const double real = w.clock().real_time();
  SDL_LockAudioDevice(device_);
  for (Voice& v : voices_) v.seen = false;
  for (const eng::PlayingSound& p : now_) {
    if (!p.data) continue;  // a clip the library does not describe is silent
    Voice* found = nullptr;
    // A voice already claimed in this pass is skipped, so two identical entries get two voices.
    // One that is fading out is not revived.
    for (Voice& v : voices_)
      if (v.alive && !v.seen && v.source == p.source && v.one_shot == p.one_shot && v.started == p.started &&
          v.clip == p.clip) {
        found = &v;
        break;
      }
    if (!found) {
      Voice v;
      v.source = p.source;
      v.clip = p.clip;
      v.started = p.started;
      v.one_shot = p.one_shot;
      v.data = p.data;
      // A sound that began 0.1 s ago joins 0.1 s in; a start in the future counts as 0.
      v.pos = std::max(0.0, real - p.started);
      v.gain = p.gain;
      // The voice count varies the seed, so noise voices added together do not run in step.
      v.noise ^= static_cast<uint32_t>(voices_.size() * 2654435761u);
      voices_.push_back(std::move(v));
      found = &voices_.back();
    }
    found->seen = true;
    found->target = p.gain;
    found->loop = p.loop;
  }
  for (Voice& v : voices_)
    if (!v.seen && v.alive) {
      // Not erased here: render() first fades it to zero, which avoids a click.
      v.alive = false;
      v.target = 0;
    }
  SDL_UnlockAudioDevice(device_);
}

void Mixer::set_muted(bool muted) {
  muted_ = muted;
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  // Only the target changes; render() glides the level towards it.
  master_target_ = muted ? 0.0f : 1.0f;
  SDL_UnlockAudioDevice(device_);
}

float Mixer::level() const {
  if (!device_) return muted_ ? 0.0f : 1.0f;
  SDL_LockAudioDevice(device_);
  const float v = master_;
  SDL_UnlockAudioDevice(device_);
  return v;
}

void Mixer::render_now(float* out, int frames) {
  if (!device_) return;
  // Advances the voices just as the callback does, so the frames rendered here are not played
  // again.
  SDL_LockAudioDevice(device_);
  render(out, frames);
  SDL_UnlockAudioDevice(device_);
}

void Mixer::callback(void* self, Uint8* stream, int len) {
  auto* m = static_cast<Mixer*>(self);
  // len is in bytes: 8192 with two channels is 1024 frames. SDL already holds the device lock
  // during the callback.
  const int frames = len / static_cast<int>(sizeof(float)) / m->channels_;
  m->render(reinterpret_cast<float*>(stream), frames);
}

void Mixer::render(float* out, int frames) {
  std::fill(out, out + static_cast<ptrdiff_t>(frames) * channels_, 0.0f);
  const double dt = 1.0 / rate_;
  // At 48000 Hz this is 1/384 per frame.
  const float glide = static_cast<float>(1.0 / (0.008 * rate_));  // full scale in 8 ms
  for (Voice& v : voices_) {
    const double dur = v.data->duration;
    for (int i = 0; i < frames; ++i) {
      v.gain += std::clamp(v.target - v.gain, -glide, glide);
      if (!v.alive && v.gain <= 0) break;
      double t = v.pos;
      // pos keeps growing for a loop and is wrapped here for reading.
      if (v.loop && dur > 0) t = std::fmod(t, dur);
      if (!v.loop && t >= dur) break;
      const float s = sample(*v.data, t, v.noise) * v.gain;
      for (int c = 0; c < channels_; ++c) out[i * channels_ + c] += s;
      v.pos += dt;
    }
  }
  std::erase_if(voices_,
                [](const Voice& v) { return (!v.alive && v.gain <= 0) || (!v.loop && v.pos >= v.data->duration); });
  for (int i = 0; i < frames; ++i) {
    master_ += std::clamp(master_target_ - master_, -glide, glide);
    for (int c = 0; c < channels_; ++c) {
      float& o = out[static_cast<ptrdiff_t>(i) * channels_ + c];
      // Voices are summed without a limit, so the total is cut to the valid range after the master
      // level is applied.
      o = std::clamp(o * master_, -1.0f, 1.0f);
    }
  }
}

}  // namespace app::window
