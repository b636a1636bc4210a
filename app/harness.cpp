#include "app/harness.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/physics/components.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/mission/PlayerRig.hpp"

namespace app {

using namespace eng;

namespace {

// Function-local, so that a mover registered from another file's static
// initialiser finds them made, whatever the order files are initialised in.
RigMover& walk_mover() {
  static RigMover m;
  return m;
}
RigMover& drive_mover() {
  static RigMover m;
  return m;
}

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Splits on blanks, keeping a double-quoted string (with \" and \\) as one word.
bool split_words(const std::string& s, std::vector<std::string>& out, std::string& err) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    std::string w;
    bool quoted = false;
    while (i < s.size() && (quoted || !std::isspace(static_cast<unsigned char>(s[i])))) {
      char c = s[i];
      if (c == '"') {
        quoted = !quoted;
        w.push_back(c);
      } else if (quoted && c == '\\' && i + 1 < s.size()) {
        w.push_back(c);
        w.push_back(s[++i]);
      } else {
        w.push_back(c);
      }
      ++i;
    }
    if (quoted) {
      err = "unterminated string";
      return false;
    }
    out.push_back(std::move(w));
  }
  return true;
}

// Strips a '#' comment that is not inside a string.
std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted) {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

bool parse_double(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool parse_long(const std::string& s, long long& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e;
}

struct Verb {
  const char* name;
  int min_args, max_args;
};
constexpr Verb kVerbs[] = {{"wait", 1, 1},   {"frames", 1, 1},    {"click", 1, 1},     {"down", 1, 1},  {"up", 1, 1},
                           {"enter", 1, 1},  {"exit", 1, 1},      {"walk", 1, 1},      {"drive", 1, 1}, {"call", 1, 2},
                           {"slider", 2, 2}, {"app-pause", 0, 0}, {"app-resume", 0, 0}};

Collider* collider_of(GameObject& o) {
  if (auto* c = o.get_component<Collider>()) return c;
  return o.get_component_in_children<Collider>(true);
}

// How far from an object's centre its collider reaches on the ground: half the
// diagonal of a box, the radius of a sphere or a capsule; 0 without a collider.
float reach_of(GameObject& o) {
  Collider* c = collider_of(o);
  if (!c) return 0;
  if (c->shape.kind == phys::Shape::Kind::Box) return 0.5f * glm::length(glm::vec2(c->shape.size.x, c->shape.size.z));
  return c->shape.radius;
}

}  // namespace

void set_rig_mover(bool driving, RigMover m) { (driving ? drive_mover() : walk_mover()) = std::move(m); }

std::optional<OpArg> parse_arg(const std::string& s) {
  OpArg a;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    a.kind = ArgKind::String;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == '\\' && i + 2 < s.size()) ++i;
      a.s.push_back(s[i]);
    }
    return a;
  }
  if (s.find_first_of(".eE") == std::string::npos && parse_long(s, a.i)) {
    a.kind = ArgKind::Int;
    a.f = static_cast<double>(a.i);
    return a;
  }
  if (parse_double(s, a.f)) {
    a.kind = ArgKind::Float;
    return a;
  }
  return std::nullopt;
}

std::vector<ScriptLine> parse_script(const std::string& text, std::vector<std::string>& errors) {
  std::vector<ScriptLine> lines;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    std::string t = trim(strip_comment(raw));
    if (t.empty()) continue;
    ScriptLine l;
    l.number = n;
    l.text = t;
    std::vector<std::string> words;
    std::string err;
    if (!split_words(t, words, err)) {
      errors.push_back(fmt::format("line {}: {}", n, err));
      continue;
    }
    l.cmd = words[0];
    l.args.assign(words.begin() + 1, words.end());
    const Verb* verb = nullptr;
    for (const auto& v : kVerbs)
      if (l.cmd == v.name) verb = &v;
    if (!verb) {
      errors.push_back(fmt::format("line {}: unknown command \"{}\"", n, l.cmd));
      continue;
    }
    int argc = static_cast<int>(l.args.size());
    if (argc < verb->min_args || argc > verb->max_args) {
      errors.push_back(fmt::format("line {}: {} takes {} argument{}", n, l.cmd,
                                   verb->min_args == verb->max_args
                                       ? fmt::format("{}", verb->min_args)
                                       : fmt::format("{} or {}", verb->min_args, verb->max_args),
                                   verb->max_args == 1 ? "" : "s"));
      continue;
    }
    double d;
    long long k;
    if ((l.cmd == "wait" && (!parse_double(l.args[0], d) || d < 0)) ||
        (l.cmd == "frames" && (!parse_long(l.args[0], k) || k < 0)) ||
        (l.cmd == "slider" && !parse_double(l.args[1], d))) {
      errors.push_back(fmt::format("line {}: bad number \"{}\"", n, l.args.back()));
      continue;
    }
    if (l.cmd == "call" && l.args.size() == 2 && !parse_arg(l.args[1])) {
      errors.push_back(fmt::format("line {}: bad argument {} (an integer, a decimal number or a double-quoted string)",
                                   n, l.args[1]));
      continue;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

std::optional<ScriptLine> make_line(const std::string& text, std::string& error) {
  std::vector<std::string> errors;
  auto lines = parse_script(text, errors);
  if (!errors.empty() || lines.size() != 1) {
    error = errors.empty() ? "not one command" : errors[0];
    return std::nullopt;
  }
  return lines[0];
}

GameObject* player_rig(World& w) {
  // The walking character is the active object tagged "Player"; while the game
  // drives the car whose controller is on is the rig. Mostly she is hidden then; where
  // she stays in the scene (left standing at the pharmacy while the car goes home),
  // the walking controls of the scene are off, and the car is still the rig.
  GameObject* walker = w.find_with_tag("Player");
  CarController* car = vehicle::live_car(w);
  if (walker && car) {
    const WalkController* walk = w.find_script<WalkController>();
    const bool controls_off = walk && !(walk->enabled() && walk->game_object().active_in_hierarchy());
    return controls_off ? &car->game_object() : walker;
  }
  if (walker) return walker;
  if (car) return &car->game_object();
  return nullptr;
}

GameObject* resolve_target(World& w, const std::string& target, std::string& err) {
  if (target.empty()) {
    err = "empty target";
    return nullptr;
  }
  if (target[0] == '/') {
    GameObject* o = w.find_path(target);
    if (!o) err = fmt::format("no object at {}", target);
    return o;
  }
  if (target[0] == '@') {
    std::string body = target.substr(1);
    std::optional<OpArg> arg;
    size_t paren = body.find('(');
    if (paren != std::string::npos) {
      if (body.back() != ')') {
        err = fmt::format("bad target {}", target);
        return nullptr;
      }
      arg = parse_arg(body.substr(paren + 1, body.size() - paren - 2));
      if (!arg) {
        err = fmt::format("bad argument in {}", target);
        return nullptr;
      }
      body = body.substr(0, paren);
    }
    size_t dot = body.find('.');
    if (dot == std::string::npos) {
      err = fmt::format("bad target {} (expected @Script.Op or @Script.Op(ARG))", target);
      return nullptr;
    }
    auto buttons = find_bound_buttons(w, body.substr(0, dot), body.substr(dot + 1), arg ? &*arg : nullptr);
    if (buttons.empty()) {
      err = fmt::format("no active button is bound to {}", target.substr(1));
      return nullptr;
    }
    if (buttons.size() > 1) {
      err = fmt::format("{} active buttons are bound to {}: name one by its path", buttons.size(), target.substr(1));
      return nullptr;
    }
    return &buttons[0]->game_object();
  }
  size_t dot = target.find('.');
  if (dot == std::string::npos) {
    err = fmt::format("bad target {} (expected Script.Field, @Script.Op or /Path)", target);
    return nullptr;
  }
  std::string script = target.substr(0, dot);
  std::string field = target.substr(dot + 1);
  long long index = -1;
  if (size_t br = field.find('['); br != std::string::npos) {
    if (field.back() != ']' || !parse_long(field.substr(br + 1, field.size() - br - 2), index) || index < 0) {
      err = fmt::format("bad index in {}", target);
      return nullptr;
    }
    field = field.substr(0, br);
  }
  Behaviour* b = w.find_script(script);
  if (!b) {
    err = fmt::format("no live {} script", script);
    return nullptr;
  }
  const FieldInfo* f = b->script_class()->find_field(field);
  if (!f || !f->ids) {
    err = fmt::format("{} has no object field {}", script, field);
    return nullptr;
  }
  std::vector<ObjectId> ids;
  f->ids(*b, ids);
  if (index < 0 && f->is_list()) {
    err = fmt::format("{}.{} is a list: give an index", script, field);
    return nullptr;
  }
  size_t k = index < 0 ? 0 : static_cast<size_t>(index);
  if (k >= ids.size()) {
    err = fmt::format("{} is outside {}.{} ({} items)", index, script, field, ids.size());
    return nullptr;
  }
  GameObject* o = w.get(ids[k]);
  if (!o) err = fmt::format("{} is not set", target);
  return o;
}

ScriptPlayer::ScriptPlayer(World& w, std::vector<ScriptLine> lines, int fps)
    : world_(w), lines_(std::move(lines)), fps_(fps) {}

void ScriptPlayer::frame_start() {
  if (failed_) return;
  if (walking_) {
    std::string err;
    if (!walk_step(err)) {
      failed_ = true;
      error_ = fmt::format("line {}: {}", walk_line_, err);
    }
    return;
  }
  if (busy_frames_ > 0) {
    --busy_frames_;
    if (busy_frames_ > 0) return;
  }
  if (next_ >= lines_.size()) return;
  const ScriptLine& line = lines_[next_++];
  if (TraceWriter* t = world_.trace()) t->begin("input").integer("line", line.number).str("cmd", line.text).end();
  std::string err;
  if (!run(line, err)) {
    failed_ = true;
    error_ = fmt::format("line {}: {}", line.number, err);
  }
}

bool ScriptPlayer::run(const ScriptLine& l, std::string& err) {
  const std::string& c = l.cmd;
  if (c == "wait" || c == "frames") {
    long n;
    if (c == "wait") {
      double s = 0;
      parse_double(l.args[0], s);
      n = std::lround(s * fps_);
    } else {
      long long k = 0;
      parse_long(l.args[0], k);
      n = static_cast<long>(k);
    }
    // This frame is the first of them; a count of 0 still takes this frame.
    busy_frames_ = n;
    return true;
  }
  if (c == "app-pause" || c == "app-resume") {
    world_.app_pause(c == "app-pause");
    return true;
  }
  if (c == "call") {
    std::string target = l.args[0];
    size_t dot = target.find('.');
    if (dot == std::string::npos) {
      err = fmt::format("call needs SCRIPT.OP, not {}", target);
      return false;
    }
    Behaviour* b = world_.find_script(target.substr(0, dot));
    if (!b) {
      err = fmt::format("no live {} script", target.substr(0, dot));
      return false;
    }
    const OpInfo* op = b->script_class()->find_op(target.substr(dot + 1));
    if (!op) {
      err = fmt::format("{} has no operation {}", target.substr(0, dot), target.substr(dot + 1));
      return false;
    }
    OpArg arg;
    if (l.args.size() == 2) arg = *parse_arg(l.args[1]);
    if (op->arg == ArgKind::Float && arg.kind == ArgKind::Int) arg.kind = ArgKind::Float;
    if (op->arg != arg.kind) {
      err = fmt::format("{} takes {}, not {}", target, arg_kind_name(op->arg), arg_kind_name(arg.kind));
      return false;
    }
    world_.call_op(*b, *op, arg);
    return true;
  }
  GameObject* target = resolve_target(world_, l.args[0], err);
  if (!target) return false;
  if (c == "click" || c == "down" || c == "up") {
    if (!target->active_in_hierarchy()) {
      err = fmt::format("{} ({}) is not active", l.args[0], target->path());
      return false;
    }
    if (c == "click" && click_router_) return click_router_(*target, err);
    auto* button = target->get_component<Button>();
    if (!button) {
      err = fmt::format("{} ({}) has no button", l.args[0], target->path());
      return false;
    }
    if (c == "click") {
      button->press();
      button->release();
      button->click();
    } else if (c == "down") {
      button->press();
    } else {
      button->release();
    }
    return true;
  }
  if (c == "slider") {
    auto* s = target->get_component<Slider>();
    if (!s) {
      err = fmt::format("{} ({}) has no slider", l.args[0], target->path());
      return false;
    }
    double v = 0;
    parse_double(l.args[1], v);
    s->set_value_from_player(static_cast<float>(v));
    return true;
  }
  if (c == "enter" || c == "exit") {
    GameObject* rig = player_rig(world_);
    if (!rig) {
      err = "there is no player rig (no active object tagged \"Player\")";
      return false;
    }
    Collider* rc = collider_of(*rig);
    Collider* zc = collider_of(*target);
    if (!rc || !zc) {
      err = fmt::format("{} has no collider", rc ? target->path() : rig->path());
      return false;
    }
    world_.deliver_trigger(*rc, *zc, c == "enter");
    return true;
  }
  if (c == "walk" || c == "drive") {
    RigMover& m = c == "walk" ? walk_mover() : drive_mover();
    if (!m.steer) {
      err = fmt::format("{} is not available: nothing can move the {} yet", c, c == "walk" ? "character" : "car");
      return false;
    }
    if (m.ready && !m.ready(world_, err)) return false;
    walking_ = true;
    walk_driving_ = c == "drive";
    walk_zone_ = target->id();
    walk_zone_centre_ = target->transform().position();
    walk_zone_reach_ = reach_of(*target);
    last_rig_ = {};
    walk_deadline_ = world_.clock().time() + 120.0;
    walk_line_ = l.number;
    return walk_step(err);
  }
  err = fmt::format("unknown command {}", c);
  return false;
}

// One frame of walking or driving: steer toward the zone until the rig touches it.
bool ScriptPlayer::walk_step(std::string& err) {
  RigMover& m = walk_driving_ ? drive_mover() : walk_mover();
  GameObject* zone = world_.get(walk_zone_);
  GameObject* rig = player_rig(world_);
  auto done = [&] {
    walking_ = false;
    if (m.stop) m.stop(world_);
  };
  // A zone that acts on entry may switch itself off, or destroy itself, in the very
  // event in which the rig touched it ("ChildDrop", "Home", "End"); it went while the
  // rig was at it, so it was reached. The rig may have changed with it (the car
  // held, the character shown), so the last rig that steered is the one measured.
  if (!zone || !zone->active_in_hierarchy()) {
    GameObject* was = last_rig_.valid() ? world_.get(last_rig_) : nullptr;
    if (was) {
      const glm::vec3 d = was->transform().position() - walk_zone_centre_;
      if (glm::length(glm::vec2(d.x, d.z)) <= walk_zone_reach_ + reach_of(*was)) {
        done();
        return true;
      }
    }
    if (zone) {
      done();
      err = fmt::format("{} was switched off before the {} reached it", zone->path(),
                        walk_driving_ ? "car" : "character");
      return false;
    }
  }
  if (!zone || !rig) {
    done();
    err = zone ? "the player rig is gone" : "the zone is gone";
    return false;
  }
  Collider* zc = collider_of(*zone);
  Collider* rc = collider_of(*rig);
  if (zc && rc && world_.physics().touching(*rc, *zc)) {
    done();
    return true;
  }
  if (world_.clock().time() > walk_deadline_) {
    done();
    err = fmt::format("did not reach {} within 120 seconds of game time", zone->path());
    return false;
  }
  last_rig_ = rig->id();
  m.steer(world_, *zone);
  return true;
}

}  // namespace app
