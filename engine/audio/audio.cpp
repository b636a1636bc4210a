/*
 * Keeps a list of voices for each world that says what sounds and since when. Sources add voices
 * when they play and remove them when they stop, change clip, are deactivated or are removed. A
 * sound that simply runs out stays in the list until playing_sounds() next walks it, checks each
 * voice against its source and compacts the list. The global volume lives in the same world
 * module, which is created by the first call that has something to store.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/object_event.hpp"

namespace eng {

namespace {

// Real time is a sum of frame steps: 30 steps of 1/60 are 0.49999999999999994, and a
// half-second clip has ended by then.
constexpr double kTimeEpsilon = 1e-9;

// One sounding thing: a source's own clip or one of its one-shots.
struct Voice {
  // Object id and component serial identify the source without a pointer, so a voice left behind
  // by a vanished source is found out at lookup.
  ObjectId obj;
  uint64_t serial = 0;
  bool one_shot = false;
  std::string clip;
  float scale = 1;
  double started = 0;
  double duration = -1;  // < 0: unknown
};

// The audio state of one world: the listener's volume and the voices.
class AudioState : public World::Module {
 public:
  float global = 1;
  std::vector<Voice> voices;

  // With own_only the source's one-shots go on sounding; without it they go too.
  void drop(ObjectId obj, uint64_t serial, bool own_only) {
    voices.erase(std::remove_if(
                     voices.begin(), voices.end(),
                     [&](const Voice& v) { return v.obj == obj && v.serial == serial && (!own_only || !v.one_shot); }),
                 voices.end());
  }
};

double clip_duration(std::string_view name) {
  const AudioClip* c = AudioLibrary::instance().find(name);
  return c ? c->duration : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clips

std::string_view wave_name(Wave w) {
  switch (w) {
    case Wave::Sine:
      return "sine";
    case Wave::Square:
      return "square";
    case Wave::Triangle:
      return "triangle";
    case Wave::Saw:
      return "saw";
    case Wave::Noise:
      return "noise";
  }
  // Reached only by a value outside the enumerators, for instance one cast from an integer.
  return "sine";
}

std::optional<Wave> wave_from_name(std::string_view s) {
  // Searches through wave_name(), so the two directions cannot disagree about a spelling.
  for (Wave w : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw, Wave::Noise})
    if (wave_name(w) == s) return w;
  return std::nullopt;
}

AudioLibrary& AudioLibrary::instance() {
  static AudioLibrary lib;
  return lib;
}

void AudioLibrary::clear() {
  clips_.clear();
  loaded_ = false;
}

void AudioLibrary::add(AudioClip clip) {
  loaded_ = true;
  // Replacing in place keeps the clip's position in the list.
  for (auto& c : clips_)
    if (c.name == clip.name) {
      c = std::move(clip);
      return;
    }
  clips_.push_back(std::move(clip));
}

// The result points into clips_, so do not keep it across add(), clear() or a load.
const AudioClip* AudioLibrary::find(std::string_view name) const {
  for (const auto& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> AudioLibrary::names() const {
  std::vector<std::string> out;
  out.reserve(clips_.size());
  for (const auto& c : clips_) out.push_back(c.name);
  return out;
}

// ---------------------------------------------------------------------------
// AudioSource

bool AudioSource::can_sound() const {
  const GameObject& o = game_object();
  return o.active_in_hierarchy() && !o.destroy_pending();
}

void AudioSource::set_clip(std::string name) {
  // Setting the same name again lets the playing clip continue.
  if (name == clip_) return;
  clip_ = std::move(name);
  if (playing_) {
    playing_ = false;
    if (auto* st = game_object().world().find_module<AudioState>()) st->drop(game_object().id(), serial(), true);
  }
}

void AudioSource::set_volume(float v) {
  set_volume_quiet(v);
  // The event carries the value after clamping: a call with 1.5 records 1, and one with NaN
  // records the unchanged volume.
  if (TraceWriter* t = game_object().world().trace())
    begin_object_event(*t, "audio", game_object()).str("op", "volume").flt("v", volume_).end();
}

void AudioSource::set_volume_quiet(float v) {
  if (std::isfinite(v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::play() {
  World& w = game_object().world();
  if (TraceWriter* t = w.trace())
    begin_object_event(*t, "audio", game_object()).str("op", "play").str("clip", clip_).end();
  if (!can_sound() || clip_.empty()) return;
  auto& st = w.module<AudioState>();
  // Removes the previous round of the source's own clip, so a source has at most one voice that is
  // not a one-shot.
  st.drop(game_object().id(), serial(), true);
  playing_ = true;
  started_ = w.clock().real_time();
  // The duration is fixed at the start; later changes to the library do not alter when this
  // playback ends.
  duration_ = clip_duration(clip_);
  st.voices.push_back({game_object().id(), serial(), false, clip_, 1, started_, duration_});
}

void AudioSource::play_one_shot(std::string_view clip_name, float volume_scale) {
  World& w = game_object().world();
  if (TraceWriter* t = w.trace())
    begin_object_event(*t, "audio", game_object()).str("op", "oneshot").str("clip", clip_name).end();
  if (!can_sound() || clip_name.empty()) return;
  double d = clip_duration(clip_name);
  if (d < 0) return;  // a one-shot of unknown length would never end; nothing can synthesize it anyway
  // Negative scales become 0 and non-finite ones 1. There is no upper limit, so a one-shot can be
  // louder than its source.
  float scale = std::isfinite(volume_scale) ? std::max(0.0f, volume_scale) : 1.0f;
  w.module<AudioState>().voices.push_back(
      {game_object().id(), serial(), true, std::string(clip_name), scale, w.clock().real_time(), d});
}

void AudioSource::stop() {
  World& w = game_object().world();
  if (TraceWriter* t = w.trace()) begin_object_event(*t, "audio", game_object()).str("op", "stop").end();
  playing_ = false;
  if (auto* st = w.find_module<AudioState>()) st->drop(game_object().id(), serial(), false);
}

bool AudioSource::is_playing() const {
  if (!playing_) return false;
  // These two kinds have no end of their own and last until playing_ is cleared.
  if (loop || duration_ < 0) return true;
  // A clip that runs out leaves playing_ set; its end is worked out from the clock on each call.
  return game_object().world().clock().real_time() - started_ + kTimeEpsilon < duration_;
}

void AudioSource::on_active_changed(bool active) {
  // Only a real change counts, or a repeated notification would start the play_on_awake clip
  // again. was_active_ begins false, so the first activation passes.
  if (active == was_active_) return;
  was_active_ = active;
  if (active) {
    if (play_on_awake) play();
    return;
  }
  playing_ = false;
  if (auto* st = game_object().world().find_module<AudioState>()) st->drop(game_object().id(), serial(), false);
}

void AudioSource::on_removed() {
  playing_ = false;
  if (auto* st = game_object().world().find_module<AudioState>()) st->drop(game_object().id(), serial(), false);
}

// ---------------------------------------------------------------------------
// Listener

void set_global_volume(World& w, float v) {
  // Creates the module if needed, while global_volume() only looks for it and answers 1 when there
  // is none.
  auto& st = w.module<AudioState>();
  if (std::isfinite(v)) st.global = std::clamp(v, 0.0f, 1.0f);
  if (TraceWriter* t = w.trace()) t->begin("listener").flt("v", st.global).end();
}

float global_volume(const World& w) {
  const auto* st = w.find_module<AudioState>();
  return st ? st->global : 1.0f;
}

// ---------------------------------------------------------------------------
// Mixer

std::vector<PlayingSound> playing_sounds(World& w) {
  std::vector<PlayingSound> out;
  playing_sounds(w, out);
  return out;
}

void playing_sounds(World& w, std::vector<PlayingSound>& out) {
  auto* st = w.find_module<AudioState>();
  if (!st) {
    out.clear();
    return;
  }
  // Assigned into the items already there, not cleared and rebuilt, so that their
  // clip names keep their buffers.
  size_t n = 0;
  const double now = w.clock().real_time();
  auto& voices = st->voices;
  // Survivors are moved forward over ended voices, which keeps their starting order. With A, an
  // ended B and C, C moves from index 2 to 1 and `keep` ends at 2.
  size_t keep = 0;
  for (size_t i = 0; i < voices.size(); ++i) {
    Voice& v = voices[i];
    GameObject* o = w.get(v.obj);
    auto* src = o ? dynamic_cast<AudioSource*>(o->component_by_serial(v.serial)) : nullptr;
    bool alive = src && !o->destroy_pending() && o->active_in_hierarchy();
    // One-shots are timed from the voice itself, because the source's is_playing() speaks only for
    // its own clip.
    if (alive && v.one_shot) alive = now - v.started + kTimeEpsilon < v.duration;
    if (alive && !v.one_shot) alive = src->is_playing();
    if (!alive) continue;
    if (n == out.size()) out.emplace_back();
    PlayingSound& p = out[n++];
    p.source = src;
    p.clip = v.clip;
    p.data = AudioLibrary::instance().find(v.clip);
    // A source at 0.5 with a one-shot scale of 2 and a global volume of 0.5 gives 0.5. The clip's
    // own gain is not included.
    p.gain = src->mute ? 0.0f : src->volume() * v.scale * st->global;
    p.loop = !v.one_shot && src->loop;
    p.one_shot = v.one_shot;
    p.started = v.started;
    // Has to follow the copies above, since the move may empty v.clip. The test avoids moving a
    // voice onto itself.
    if (keep != i) voices[keep] = std::move(v);
    ++keep;
  }
  voices.resize(keep);
  out.resize(n);
}

}  // namespace eng
