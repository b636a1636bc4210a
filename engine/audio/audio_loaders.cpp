// The clip file and the scene-file key of sources.
//
// Clip file (content/audio/clips.json): {"clips": [clip, ...]}, each clip
//   {"name": "Click", "duration": 0.08 (seconds, > 0), "wave": "sine" | "square" |
//    "triangle" | "saw" | "noise" ("sine"), "tone": [step, ...] where a step is a
//    frequency in Hz, a list of them sounding together, or [] for a rest ([]),
//    "envelope": [attack, release] ([0.005, 0.05]), "gain": 0..1 (0.5)}
//
// Scene key:
//   "audio": {"clip": "" (a clip of the library, once the app has loaded one),
//             "volume": 0..1 (1), "loop": false, "playOnAwake": false, "mute": false}
#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/load/load_support.hpp"

namespace eng {

namespace {

// Collects faults as "file:line: reason" for a file read outside a scene load.
class FileContext : public LoadContext {
 public:
  // Keeps a reference to the caller's list, which must outlive the context.
  FileContext(std::string file, std::vector<std::string>& faults) : file_(std::move(file)), faults_(faults) {}
  World& world() override { return eng::world(); }
  const std::string& file() const override { return file_; }
  void fault(int line, std::string reason) override {
    faults_.push_back(fmt::format("{}:{}: {}", file_, line, reason));
  }
  // Runs the work at once, as reading a clip file has no later phase to put it off to.
  void defer(std::function<void()> fn) override { fn(); }
  // A clip file names no objects and no operations, so this and binding() have nothing to find.
  GameObject* resolve(const jsonc::Value&) override { return nullptr; }
  std::optional<OpBinding> binding(const jsonc::Value&, BindingRules) override { return std::nullopt; }
  bool checking() const override { return true; }

 private:
  std::string file_;
  std::vector<std::string>& faults_;
};

// After the check of the member names, reading goes on past a fault so that one load can report
// several. On false, `c` may be half filled and has to be thrown away.
bool read_clip(LoadContext& ctx, const jsonc::Value& v, AudioClip& c) {
  constexpr const char* kind = "a clip";
  if (!load::members(ctx, v, kind, {"name", "duration", "wave", "tone", "envelope", "gain"})) return false;
  bool ok = true;
  if (!load::string(ctx, v, kind, "name", c.name) || c.name.empty()) {
    ctx.fault(v.find("name") ? v.find("name")->line : v.line, "a clip needs a non-empty \"name\"");
    ok = false;
  }
  const jsonc::Value* d = v.find("duration");
  // Written as !(x > 0) so that NaN is refused too. The upper limit is 3600 seconds.
  if (!d || !d->is_number() || !(d->as_number() > 0) || d->as_number() > 3600) {
    ctx.fault(d ? d->line : v.line, fmt::format("clip \"{}\" needs a \"duration\": seconds, more than 0", c.name));
    ok = false;
  } else {
    c.duration = d->as_number();
  }
  int wave = 0;
  if (v.find("wave")) {
    // The position in this list is cast to Wave, so the order must match the enum: "triangle" is
    // index 2, Wave::Triangle. Keep both in step when adding a wave.
    if (load::choice(ctx, v, kind, "wave", {"sine", "square", "triangle", "saw", "noise"}, wave))
      c.wave = static_cast<Wave>(wave);
    else
      ok = false;
  }
  // "tone" is optional; without it the clip has no steps.
  if (const jsonc::Value* tone = v.find("tone")) {
    auto bad = [&](int line) {
      ctx.fault(line, fmt::format("\"tone\" of clip \"{}\" must be a list of steps: a frequency in Hz (0 to 20000), "
                                  "a list of them, or []",
                                  c.name));
      ok = false;
    };
    auto hz = [](const jsonc::Value& x) { return x.is_number() && x.as_number() >= 0 && x.as_number() <= 20000; };
    if (!tone->is_array()) {
      bad(tone->line);
    } else {
      for (const jsonc::Value& step : tone->items()) {
        // A number becomes a step with one tone, [440, 660] one with two, and [] stays empty as a
        // rest.
        std::vector<float> freqs;
        if (hz(step)) {
          freqs.push_back(static_cast<float>(step.as_number()));
        } else if (step.is_array()) {
          for (const jsonc::Value& f : step.items()) {
            if (!hz(f)) {
              bad(f.line);
              // Leaves only the inner loop: a chord reports its first bad tone, then the following
              // steps are still checked. The shortened step is harmless because ok is already
              // false and the clip will be left out.
              break;
            }
            freqs.push_back(static_cast<float>(f.as_number()));
          }
        } else {
          bad(step.line);
        }
        c.steps.push_back(std::move(freqs));
      }
    }
  }
  // Starts from the clip's defaults, so whatever the file does not set keeps them.
  glm::vec2 env(c.attack, c.release);
  if (load::numbers<2>(ctx, v, kind, "envelope", env, "[attack, release] in seconds")) {
    if (env.x < 0 || env.y < 0) {
      ctx.fault(v.find("envelope")->line, fmt::format("\"envelope\" of clip \"{}\" must not be negative", c.name));
      ok = false;
    }
    c.attack = env.x;
    c.release = env.y;
  }
  // The find() separates absent from unusable: a missing gain keeps the default, while one that
  // cannot be read fails the clip.
  if (v.find("gain") && !load::number(ctx, v, kind, "gain", c.gain, 0, 1)) ok = false;
  return ok;
}

void load_audio(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "audio";
  // Added before the checks, so the object has a source even when its "audio" value is faulty.
  auto& src = obj.add_component<AudioSource>();
  if (!load::members(ctx, v, kind, {"clip", "volume", "loop", "playOnAwake", "mute"})) return;
  std::string clip;
  if (load::string(ctx, v, kind, "clip", clip)) {
    const AudioLibrary& lib = AudioLibrary::instance();
    // Names can only be checked against a loaded library. An unknown one is reported but still set
    // below.
    if (!clip.empty() && lib.loaded() && !lib.find(clip))
      ctx.fault(v.find("clip")->line,
                fmt::format("unknown clip \"{}\" of audio; known: {}", clip, fmt::join(lib.names(), ", ")));
    src.set_clip(std::move(clip));
  }
  float volume = 1;
  // The quiet setter is used because the scene's starting volume is no script call and must not
  // show up in the trace.
  if (load::number(ctx, v, kind, "volume", volume, 0, 1)) src.set_volume_quiet(volume);
  load::boolean(ctx, v, kind, "loop", src.loop);
  load::boolean(ctx, v, kind, "playOnAwake", src.play_on_awake);
  load::boolean(ctx, v, kind, "mute", src.mute);
}

}  // namespace

bool AudioLibrary::load_text(std::string_view text, const std::string& file_name, std::vector<std::string>& faults) {
  // The list may already hold faults from earlier loads, so success means that it did not grow:
  // entering with 2 and leaving with 3 returns false.
  const size_t first_fault = faults.size();
  jsonc::Value doc;
  try {
    doc = jsonc::parse(text, file_name);
  } catch (const jsonc::ParseError& e) {
    // Text that cannot be parsed returns before clips_ and loaded_ are touched, so the previous
    // library stays in use.
    faults.push_back(e.message());
    return false;
  }
  FileContext ctx(file_name, faults);
  // Built aside and swapped in at the end, so the old clips remain in place while the file is
  // read.
  std::vector<AudioClip> clips;
  if (load::members(ctx, doc, "the clip file", {"clips"})) {
    const jsonc::Value* list = doc.find("clips");
    if (!list || !list->is_array()) {
      ctx.fault(list ? list->line : doc.line, "the clip file needs \"clips\": a list of clips");
    } else {
      for (const jsonc::Value& item : list->items()) {
        AudioClip c;
        if (!read_clip(ctx, item, c)) continue;
        bool dup = false;
        // The first clip of a name wins. A clip refused by read_clip() never entered the list, so
        // a later good one with its name is not a duplicate.
        for (const auto& other : clips) dup = dup || other.name == c.name;
        if (dup) {
          ctx.fault(item.line, fmt::format("two clips named \"{}\"", c.name));
          continue;
        }
        clips.push_back(std::move(c));
      }
    }
  }
  // Also reached when "clips" is missing or no list: the library is then empty yet counts as
  // loaded, and load_audio() will report every non-empty clip name as unknown. Pointers from an
  // earlier find() end here.
  clips_ = std::move(clips);
  loaded_ = true;
  return faults.size() == first_fault;
}

bool AudioLibrary::load_file(const std::string& path, std::vector<std::string>& faults) {
  std::string text;
  {
    // Binary mode hands the bytes to the parser without newline translation.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // As with a parse error, the library stays as it was.
    if (!f) {
      faults.push_back(fmt::format("{}: cannot read the clip file", path));
      return false;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return load_text(text, path, faults);
}

// load_audio is local to this source file, so this registration is how scene loading gets to it.
void register_audio_components() { register_component_loader("audio", load_audio); }

}  // namespace eng
