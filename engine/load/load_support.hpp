#pragma once
// Readers shared by the component loaders of ui/, audio/, anim/ and render/. Each
// reports a fault at the offending value's line in the words a content author needs
// ("\"volume\" of audio must be a number from 0 to 1, not a string") and leaves the
// target unchanged, so a component with a bad member still loads with its default.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/color.hpp"
#include "engine/base/jsonc.hpp"
#include "engine/core/registry.hpp"
#include "engine/load/component_loader.hpp"

namespace eng::load {

using jsonc::Value;

// The component's value must be an object whose members are all in `known`;
// unknown ones are faults listing what the kind has. False only when `v` is not an
// object (the caller then stops; unknown members do not stop it).
inline bool members(LoadContext& ctx, const Value& v, std::string_view kind,
                    std::initializer_list<std::string_view> known) {
  if (!v.is_object()) {
    ctx.fault(v.line, fmt::format("{} must be an object, not {}", kind, v.kind_name()));
    return false;
  }
  for (const jsonc::Member& m : v.members()) {
    bool ok = false;
    for (std::string_view k : known) ok = ok || k == m.key;
    if (!ok)
      ctx.fault(m.key_line, fmt::format("unknown member \"{}\" of {}; known: {}", m.key, kind, fmt::join(known, ", ")));
  }
  return true;
}

inline bool number(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, float& out,
                   float lo = -INFINITY, float hi = INFINITY) {
  const Value* m = v.find(key);
  if (!m) return false;
  const double d = m->as_number();
  if (!m->is_number() || d < lo || d > hi) {
    std::string range;
    if (std::isfinite(lo) && std::isfinite(hi))
      range = fmt::format(" from {} to {}", lo, hi);
    else if (std::isfinite(lo))
      range = lo == 0 ? std::string(" >= 0") : fmt::format(" >= {}", lo);
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be a number{}, not {}", key, kind, range,
                                   m->is_number() ? fmt::format("{}", d) : std::string(m->kind_name())));
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

inline bool number(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, double& out,
                   double lo = -INFINITY) {
  float f = 0;
  if (!number(ctx, v, kind, key, f, static_cast<float>(lo))) return false;
  out = v.find(key)->as_number();
  return true;
}

inline bool integer(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, int& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  if (!m->is_integer() || m->as_int() < -1000000 || m->as_int() > 1000000) {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be an integer, not {}", key, kind,
                                   m->is_number() ? fmt::format("{}", m->as_number()) : std::string(m->kind_name())));
    return false;
  }
  out = static_cast<int>(m->as_int());
  return true;
}

inline bool boolean(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, bool& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  if (!m->is_bool()) {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be true or false, not {}", key, kind, m->kind_name()));
    return false;
  }
  out = m->as_bool();
  return true;
}

inline bool string(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, std::string& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  if (!m->is_string()) {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be a string, not {}", key, kind, m->kind_name()));
    return false;
  }
  out = m->as_string();
  return true;
}

// A list of exactly N numbers into out[0..N).
template <int N, class Vec>
bool numbers(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, Vec& out,
             std::string_view shape) {
  const Value* m = v.find(key);
  if (!m) return false;
  bool ok = m->is_array() && m->items().size() == N;
  if (ok)
    for (const Value& c : m->items()) ok = ok && c.is_number() && std::isfinite(c.as_number());
  if (!ok) {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be a list of {} numbers {}", key, kind, N, shape));
    return false;
  }
  for (int i = 0; i < N; ++i) out[i] = static_cast<float>(m->items()[static_cast<size_t>(i)].as_number());
  return true;
}

// "#rrggbb", "#rrggbbaa", or [r, g, b] / [r, g, b, a] with channels 0..1.
inline bool color(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, Color& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  auto bad = [&] {
    ctx.fault(m->line, fmt::format("\"{}\" of {} must be a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] "
                                   "with channels from 0 to 1",
                                   key, kind));
    return false;
  };
  if (m->is_string()) {
    const std::string& s = m->as_string();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return bad();
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 1; i < s.size(); i += 2) {
      int n = 0;
      for (size_t k = i; k < i + 2; ++k) {
        char c = s[k];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return bad();
        n = n * 16 + d;
      }
      ch[(i - 1) / 2] = static_cast<float>(n) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  if (!m->is_array() || (m->items().size() != 3 && m->items().size() != 4)) return bad();
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < m->items().size(); ++i) {
    const Value& c = m->items()[i];
    if (!c.is_number() || c.as_number() < 0 || c.as_number() > 1) return bad();
    ch[i] = static_cast<float>(c.as_number());
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// One of `names` (the index into it), else a fault listing them.
inline bool choice(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key,
                   std::initializer_list<std::string_view> names, int& out) {
  const Value* m = v.find(key);
  if (!m) return false;
  int i = 0;
  if (m->is_string())
    for (std::string_view n : names) {
      if (n == m->as_string()) {
        out = i;
        return true;
      }
      ++i;
    }
  ctx.fault(m->line, fmt::format("\"{}\" of {} must be one of {}, not {}", key, kind, fmt::join(names, ", "),
                                 m->is_string() ? fmt::format("\"{}\"", m->as_string()) : std::string(m->kind_name())));
  return false;
}

// A binding {"target", "script", "op", "arg"}, read by the context with the members
// of its own that the caller names (an animation event's "time"). With `value_arg`,
// an operation taking a number may go without "arg": it then gets the control's value
// (a slider's change). Call it from deferred work only (paths resolve once the scene exists).
inline std::optional<OpBinding> binding(LoadContext& ctx, const Value& v,
                                        std::initializer_list<std::string_view> extra = {}, bool value_arg = false) {
  return ctx.binding(v, {extra, value_arg});
}

// A list of bindings under `key`, resolved in deferred work and handed to `store`
// one by one (those with a fault are left out). `kind` must outlive the load (a
// literal). Plain lists go through the context's reader, which suggests fixes.
template <class Store>
void binding_list(LoadContext& ctx, const Value& v, std::string_view kind, std::string_view key, Store store,
                  bool value_arg = false) {
  const Value* list = v.find(key);
  if (!list) return;
  if (!list->is_array()) {
    ctx.fault(list->line, fmt::format("\"{}\" of {} must be a list of bindings, not {}", key, kind, list->kind_name()));
    return;
  }
  ctx.defer([&ctx, list, kind, store, value_arg] {
    for (const Value& item : list->items())
      if (auto b = binding(ctx, item, {}, value_arg)) store(std::move(*b));
  });
}

}  // namespace eng::load
