// The scene-file key of animation controllers:
//
//   "animator": {
//     "params": ["Walk", "Cook"],           bool parameters, all false at the start
//     "states": ["Idle", "Cooking"],        the states scripts may play
//     "default": "Idle",                    entered when the controller starts (the first state)
//     "avatar": "PlayerMother",             the rig it drives ("")
//     "enabled": true,
//     "transitions": [{"param": "Cook", "value": true, "state": "Cooking"}],
//     "clips": [{"name": "Cooking", "state": "Cooking", "length": 5.0, "loop": false,
//                "events": [{"time": 5.0, "target": "/Path", "script": "PlayerHandler",
//                            "op": "BackingCompleteEvent", "arg": ...}]}]
//   }
// A clip belongs to one declared state (at most one clip per state); its events'
// times lie within its length.
#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/load/load_support.hpp"

namespace eng {

namespace {

// Appends the names listed under key to out. A faulty entry is reported and skipped while the rest
// are kept, so ["Walk", "", "Walk"] gives two faults and leaves just "Walk". False means that the
// key is absent or its value is not a list.
bool names(LoadContext& ctx, const jsonc::Value& v, std::string_view key, std::vector<std::string>& out) {
  const jsonc::Value* list = v.find(key);
  if (!list) return false;
  if (!list->is_array()) {
    ctx.fault(list->line, fmt::format("\"{}\" of animator must be a list of names, not {}", key, list->kind_name()));
    return false;
  }
  for (const jsonc::Value& n : list->items()) {
    if (!n.is_string() || n.as_string().empty()) {
      ctx.fault(n.line, fmt::format("\"{}\" of animator must hold non-empty names, not {}", key, n.kind_name()));
      continue;
    }
    if (std::find(out.begin(), out.end(), n.as_string()) != out.end()) {
      ctx.fault(n.line, fmt::format("\"{}\" of animator names \"{}\" twice", key, n.as_string()));
      continue;
    }
    out.push_back(n.as_string());
  }
  return true;
}

bool declared(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A clip without its events' bindings, which need the whole scene: the events'
// values are kept for the deferred pass.
struct PendingClip {
  AnimClip clip;
  // Runs parallel to clip.events: read_clip adds to both or to neither, and the deferred pass
  // pairs them by index. The pointers lead into the parsed scene file, which must therefore stay
  // alive until that pass has run.
  std::vector<const jsonc::Value*> events;
};

// Appends to clips only when the state and length hold up; otherwise it returns false and leaves
// the list as it was. A bad event costs only that event, and the result of reading the name is not
// checked, so neither refuses the clip.
bool read_clip(LoadContext& ctx, const jsonc::Value& v, const std::vector<std::string>& states,
               std::vector<PendingClip>& clips) {
  constexpr const char* kind = "an animator clip";
  if (!load::members(ctx, v, kind, {"name", "state", "length", "loop", "events"})) return false;
  PendingClip p;
  AnimClip& c = p.clip;
  load::string(ctx, v, kind, "name", c.name);
  // Looked up separately so that the faults below can point at the line of the state. It is not
  // null once load::string has succeeded.
  const jsonc::Value* state = v.find("state");
  if (!load::string(ctx, v, kind, "state", c.state)) {
    if (!state) ctx.fault(v.line, "an animator clip needs a \"state\": the state that plays it");
    return false;
  }
  if (!declared(states, c.state)) {
    ctx.fault(state->line,
              fmt::format("clip \"{}\" plays in state \"{}\", which \"states\" does not declare; known: {}", c.name,
                          c.state, fmt::join(states, ", ")));
    return false;
  }
  // Only accepted clips are in the list, so a clip refused earlier does not take up its state.
  for (const PendingClip& other : clips)
    if (other.clip.state == c.state) {
      ctx.fault(state->line, fmt::format("state \"{}\" has two clips", c.state));
      return false;
    }
  // The length has to be known before the events, whose times are checked against it.
  if (!load::number(ctx, v, kind, "length", c.length, 0.0)) {
    if (!v.find("length")) ctx.fault(v.line, fmt::format("clip \"{}\" needs a \"length\" in seconds", c.name));
    return false;
  }
  load::boolean(ctx, v, kind, "loop", c.loop);
  if (const jsonc::Value* events = v.find("events")) {
    if (!events->is_array()) {
      ctx.fault(events->line,
                fmt::format("\"events\" of clip \"{}\" must be a list, not {}", c.name, events->kind_name()));
    } else {
      for (const jsonc::Value& e : events->items()) {
        // An entry that is not an object leaves t null and is reported at its own line. With a
        // length of 5.0, times 0 and 5.0 pass and 5.1 does not.
        const jsonc::Value* t = e.is_object() ? e.find("time") : nullptr;
        if (!t || !t->is_number() || t->as_number() < 0 || t->as_number() > c.length) {
          ctx.fault(
              t ? t->line : e.line,
              fmt::format("an event of clip \"{}\" needs a \"time\" from 0 to the clip's length {}", c.name, c.length));
          continue;
        }
        // Only the time is filled in now; the binding stays empty until the deferred pass replaces
        // this list.
        c.events.push_back({t->as_number(), {}});
        p.events.push_back(&e);
      }
    }
  }
  clips.push_back(std::move(p));
  return true;
}

// Works in order of dependence: the declared params and states come first, because the default,
// the transitions and the clips are all checked against them. The component is added before
// anything is checked, so a faulty block still leaves an Animator on the object, holding whatever
// was accepted.
void load_animator(LoadContext& ctx, GameObject& obj, const jsonc::Value& v) {
  constexpr const char* kind = "animator";
  auto& a = obj.add_component<Animator>();
  if (!load::members(ctx, v, kind, {"params", "states", "default", "avatar", "enabled", "transitions", "clips"}))
    return;
  std::vector<std::string> params, states;
  names(ctx, v, "params", params);
  names(ctx, v, "states", states);
  for (auto& p : params) a.declare_param(p);
  for (auto& s : states) a.declare_state(s);
  std::string def;
  if (load::string(ctx, v, kind, "default", def)) {
    // An undeclared name is reported and never reaches the controller.
    if (declared(states, def))
      a.set_default_state(def);
    else
      ctx.fault(v.find("default")->line, fmt::format("\"default\" of animator names \"{}\", which \"states\" does not "
                                                     "declare; known: {}",
                                                     def, fmt::join(states, ", ")));
  }
  std::string avatar;
  if (load::string(ctx, v, kind, "avatar", avatar)) a.set_avatar_quiet(std::move(avatar));
  bool enabled = true;
  // Before the awake pass, so switching off here makes no trace event and starts nothing.
  if (load::boolean(ctx, v, kind, "enabled", enabled) && !enabled) a.set_enabled_quiet(false);

  if (const jsonc::Value* list = v.find("transitions")) {
    if (!list->is_array()) {
      ctx.fault(list->line, fmt::format("\"transitions\" of animator must be a list, not {}", list->kind_name()));
    } else {
      for (const jsonc::Value& t : list->items()) {
        constexpr const char* tk = "an animator transition";
        if (!load::members(ctx, t, tk, {"param", "value", "state"})) continue;
        AnimTransition tr;
        // The single & is deliberate in effect: unlike &&, it reads all three members even after
        // one has failed, so tr is filled as far as possible and each reader gets to see its
        // member.
        bool ok = load::string(ctx, t, tk, "param", tr.param) & load::boolean(ctx, t, tk, "value", tr.value) &
                  load::string(ctx, t, tk, "state", tr.state);
        if (!ok) {
          ctx.fault(t.line, "an animator transition needs \"param\" (a name), \"value\" (true or false) and \"state\"");
          continue;
        }
        if (!declared(params, tr.param)) {
          ctx.fault(t.find("param")->line,
                    fmt::format("transition on \"{}\", which \"params\" does not declare; known: {}", tr.param,
                                fmt::join(params, ", ")));
          continue;
        }
        if (!declared(states, tr.state)) {
          ctx.fault(t.find("state")->line,
                    fmt::format("transition to \"{}\", which \"states\" does not declare; known: {}", tr.state,
                                fmt::join(states, ", ")));
          continue;
        }
        // Reached only when both names are declared; accepted transitions are added in file order.
        a.add_transition(std::move(tr));
      }
    }
  }

  // Clips come last, so the early returns here skip no other member.
  const jsonc::Value* clip_list = v.find("clips");
  if (!clip_list) return;
  if (!clip_list->is_array()) {
    ctx.fault(clip_list->line, fmt::format("\"clips\" of animator must be a list, not {}", clip_list->kind_name()));
    return;
  }
  std::vector<PendingClip> clips;
  // The result can be ignored: a refused clip has added nothing to the list, and the others still
  // load.
  for (const jsonc::Value& c : clip_list->items()) read_clip(ctx, c, states, clips);
  // Event targets may be objects that come later in the scene, so binding waits. The closure owns
  // the clips but holds ctx and a by reference, so both must still exist when it runs. It is
  // mutable because it moves the clips out, which makes it good for a single run.
  ctx.defer([&ctx, &a, clips = std::move(clips)]() mutable {
    for (PendingClip& p : clips) {
      // Bound events go into a new list, so that indexes into the two parallel lists stay aligned
      // when one fails to bind. If the second of events at 1, 2 and 5 seconds fails, the clip
      // keeps those at 1 and 5.
      std::vector<AnimEvent> bound;
      for (size_t i = 0; i < p.events.size(); ++i)
        if (auto b = load::binding(ctx, *p.events[i], {"time"}))
          bound.push_back({p.clip.events[i].time, std::move(*b)});
      p.clip.events = std::move(bound);
      a.add_clip(std::move(p.clip));
    }
  });
}

}  // namespace

// load_animator is local to this file, so this registration is what makes it reachable for the
// "animator" key.
void register_anim_components() { register_component_loader("animator", load_animator); }

}  // namespace eng
