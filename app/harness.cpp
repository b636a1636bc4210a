// [SECTION] words, numbers and arguments
// [SECTION] the verbs: argument checks and handlers, then the table
// [SECTION] parsing a script
// [SECTION] targets
// [SECTION] the player
#include "app/harness.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/physics/components.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/mission/PlayerRig.hpp"

namespace app {

using namespace eng;

namespace {

// ---------------------------------------------------------------------------
// [SECTION] words, numbers and arguments
// ---------------------------------------------------------------------------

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

constexpr double kMoveSeconds = 120.0;  // game seconds a walk or drive may take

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
std::string_view strip_comment(std::string_view line) {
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

bool parse_double(std::string_view s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// A whole number written in full; ERANGE (too big for 64 bits) is told apart.
std::errc parse_long(std::string_view s, long long& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr != e) return std::errc::invalid_argument;
  return r.ec;
}

constexpr std::string_view kIntRange = "-2147483648 to 2147483647";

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

// Why an object is not active in the hierarchy: itself, or the topmost inactive
// object above it (the one to switch on).
std::string hidden(const std::string& target, const GameObject& o) {
  const GameObject* top = nullptr;
  for (const GameObject* p = &o; p; p = p->parent())
    if (!p->active_self()) top = p;
  if (!top || top == &o) return fmt::format("{} ({}) is inactive", target, o.path());
  return fmt::format("{} ({}) is hidden: {} is inactive", target, o.path(), top->path());
}

// ---------------------------------------------------------------------------
// [SECTION] the verbs: argument checks and handlers, then the table
// ---------------------------------------------------------------------------

// `wait S`: S seconds at `fps`, rounded to the nearest whole frame. Any count a run
// can hold is accepted (a run that long is cut by --seconds, if at all).
bool wait_frames(const std::string& arg, int fps, std::int64_t& frames, std::string& err) {
  double s = 0;
  if (!parse_double(arg, s) || s < 0) {
    err = fmt::format("wait {}: expected a number of seconds, 0 or more", arg);
    return false;
  }
  const double n = std::round(s * fps);
  // 2^63, the first count an int64 cannot hold; every double below it converts.
  if (!(n < 9223372036854775808.0)) {
    err = fmt::format("wait {}: {} seconds at {} frames a second are more frames than a run can count (at most {})",
                      arg, arg, fps, INT64_MAX);
    return false;
  }
  frames = static_cast<std::int64_t>(n);
  return true;
}

bool frames_count(const std::string& arg, std::int64_t& frames, std::string& err) {
  long long k = 0;
  if (parse_long(arg, k) != std::errc() || k < 0) {
    err = fmt::format("frames {}: expected a whole number of frames from 0 to {}", arg, INT64_MAX);
    return false;
  }
  frames = k;
  return true;
}

bool check_wait(const std::vector<std::string>& a, int fps, std::string& err) {
  std::int64_t n;
  return wait_frames(a[0], fps, n, err);
}
bool check_frames(const std::vector<std::string>& a, int, std::string& err) {
  std::int64_t n;
  return frames_count(a[0], n, err);
}
bool check_call(const std::vector<std::string>& a, int, std::string& err) {
  const size_t dot = a[0].find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == a[0].size()) {
    err = fmt::format("call needs SCRIPT.OP, not {}", a[0]);
    return false;
  }
  if (a.size() == 2) {
    std::string why;
    if (!parse_arg(a[1], &why)) {
      err = fmt::format("call {}: bad argument {}: {}", a[0], a[1], why);
      return false;
    }
  }
  return true;
}
bool check_slider(const std::vector<std::string>& a, int, std::string& err) {
  double d = 0;
  if (!parse_double(a[1], d) || std::fabs(d) > FLT_MAX) {
    err = fmt::format("slider {} {}: expected a number for the slider's value", a[0], a[1]);
    return false;
  }
  return true;
}

bool run_wait(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  std::int64_t n = 0;
  if (!wait_frames(l.args[0], p.fps(), n, err)) return false;
  p.take_frames(n);
  return true;
}

bool run_frames(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  std::int64_t n = 0;
  if (!frames_count(l.args[0], n, err)) return false;
  p.take_frames(n);
  return true;
}

bool run_app_pause(ScriptPlayer& p, const ScriptLine&, std::string&) {
  p.world().app_pause(true);
  return true;
}
bool run_app_resume(ScriptPlayer& p, const ScriptLine&, std::string&) {
  p.world().app_pause(false);
  return true;
}

bool run_call(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  if (!check_call(l.args, p.fps(), err)) return false;
  const std::string& target = l.args[0];
  const size_t dot = target.find('.');
  const std::string script = target.substr(0, dot), name = target.substr(dot + 1);
  Behaviour* b = p.world().find_script(script);
  if (!b) {
    err = fmt::format("no live {} script", script);
    return false;
  }
  const OpInfo* op = b->script_class()->find_op(name);
  if (!op) {
    err = fmt::format("{} has no operation {}", script, name);
    return false;
  }
  OpArg arg;
  if (l.args.size() == 2) arg = *parse_arg(l.args[1]);
  if (op->arg == ArgKind::Float && arg.kind == ArgKind::Int) arg.kind = ArgKind::Float;
  if (op->arg != arg.kind) {
    err = fmt::format("{} takes {}, not {}", target, arg_kind_name(op->arg), arg_kind_name(arg.kind));
    return false;
  }
  p.world().call_op(*b, *op, arg);
  return true;
}

// The buttons an "@Script.Op" or "@Script.Op(ARG)" target names (empty when it is malformed).
std::vector<Button*> bound_buttons(const std::string& target, World& w, bool include_inactive) {
  std::string body = target.substr(1);
  std::optional<OpArg> arg;
  if (size_t paren = body.find('('); paren != std::string::npos) {
    if (body.back() != ')') return {};
    arg = parse_arg(body.substr(paren + 1, body.size() - paren - 2));
    if (!arg) return {};
    body = body.substr(0, paren);
  }
  const size_t dot = body.find('.');
  if (dot == std::string::npos) return {};
  return find_bound_button(w, body.substr(0, dot), body.substr(dot + 1), arg, include_inactive);
}

// click and down need a button a player could touch: active and interactable.
Button* touchable_button(const ScriptLine& l, GameObject& o, std::string& err) {
  if (!o.active_in_hierarchy()) {
    err = hidden(l.args[0], o);
    return nullptr;
  }
  auto* button = o.get_component<Button>();
  if (!button) {
    err = fmt::format("{} ({}) has no button", l.args[0], o.path());
    return nullptr;
  }
  if (!button->interactable) {
    err = fmt::format("{} ({}) does not take input: its button is not interactable", l.args[0], o.path());
    return nullptr;
  }
  return button;
}

bool run_click(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  GameObject* o = resolve_target(p.world(), l.args[0], err);
  if (!o) return false;
  Button* button = touchable_button(l, *o, err);
  if (!button) return false;
  if (p.click_router()) return p.click_router()(*o, err);
  button->press();
  button->release();
  button->click();
  return true;
}

bool run_down(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  GameObject* o = resolve_target(p.world(), l.args[0], err);
  if (!o) return false;
  Button* button = touchable_button(l, *o, err);
  if (!button) return false;
  p.hold(l.args[0], o->id());
  button->press();
  return true;
}

// A finger lifted: it never fails on a target that exists. A button hidden or made
// unusable while held gets no release, as in the window (Button::release ignores it).
bool run_up(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  GameObject* o = p.world().get(p.let_go(l.args[0]));
  if (!o) o = resolve_target(p.world(), l.args[0], err);
  // "@Script.Op" names active buttons only; bound to hidden ones, it still names
  // something that exists, and a hidden button takes no release.
  if (!o && l.args[0].starts_with('@') && !bound_buttons(l.args[0], p.world(), true).empty()) return true;
  if (!o) return false;
  if (auto* button = o->get_component<Button>()) button->release();
  return true;
}

bool run_slider(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  if (!check_slider(l.args, p.fps(), err)) return false;
  GameObject* o = resolve_target(p.world(), l.args[0], err);
  if (!o) return false;
  if (!o->active_in_hierarchy()) {
    err = hidden(l.args[0], *o);
    return false;
  }
  auto* s = o->get_component<Slider>();
  if (!s) {
    err = fmt::format("{} ({}) has no slider", l.args[0], o->path());
    return false;
  }
  if (!s->interactable) {
    err = fmt::format("{} ({}) does not take input: its slider is not interactable", l.args[0], o->path());
    return false;
  }
  double v = 0;
  parse_double(l.args[1], v);
  s->set_value_from_player(static_cast<float>(v));
  return true;
}

bool run_touch(ScriptPlayer& p, const ScriptLine& l, std::string& err, bool enter) {
  GameObject* zone = resolve_target(p.world(), l.args[0], err);
  if (!zone) return false;
  // A player cannot touch a trigger that does not exist; leaving one that was hidden
  // under the rig is another matter.
  if (enter && !zone->active_in_hierarchy()) {
    err = hidden(l.args[0], *zone) + ": there is no trigger to enter";
    return false;
  }
  GameObject* rig = player_rig(p.world());
  if (!rig) {
    err = "there is no player rig (no active object tagged \"Player\")";
    return false;
  }
  Collider* rc = collider_of(*rig);
  Collider* zc = collider_of(*zone);
  if (!rc || !zc) {
    err = fmt::format("{} has no collider", rc ? zone->path() : rig->path());
    return false;
  }
  p.world().deliver_trigger(*rc, *zc, enter);
  return true;
}
bool run_enter(ScriptPlayer& p, const ScriptLine& l, std::string& err) { return run_touch(p, l, err, true); }
bool run_exit(ScriptPlayer& p, const ScriptLine& l, std::string& err) { return run_touch(p, l, err, false); }

bool run_move(ScriptPlayer& p, const ScriptLine& l, std::string& err, bool driving) {
  GameObject* zone = resolve_target(p.world(), l.args[0], err);
  if (!zone) return false;
  if (!zone->active_in_hierarchy()) {
    err = hidden(l.args[0], *zone) + ": there is no trigger to reach";
    return false;
  }
  return p.start_move(driving, *zone, l.number, err);
}
bool run_walk(ScriptPlayer& p, const ScriptLine& l, std::string& err) { return run_move(p, l, err, false); }

// `until TARGET [S]`: frames pass until TARGET shows (at most S seconds of game time,
// 120 by default). A script for the window, where a frame's length is the machine's,
// waits for what it wants to see rather than for a count of frames.
bool check_until(const std::vector<std::string>& a, int, std::string& err) {
  double d = 0;
  if (a.size() == 2 && (!parse_double(a[1], d) || !std::isfinite(d) || d < 0)) {
    err = fmt::format("until {} {}: expected a number of seconds, 0 or more", a[0], a[1]);
    return false;
  }
  return true;
}
bool run_until(ScriptPlayer& p, const ScriptLine& l, std::string&) {
  double seconds = 120;
  if (l.args.size() == 2) parse_double(l.args[1], seconds);
  p.start_until(l.args[0], seconds, l.number);
  return true;
}
bool run_drive(ScriptPlayer& p, const ScriptLine& l, std::string& err) { return run_move(p, l, err, true); }

// The window's devices: the words are checked here, the names by the window.
bool check_press(const std::vector<std::string>& a, int, std::string& err) {
  if (a.size() == 2 && a[1] != "down" && a[1] != "up") {
    err = fmt::format("{} {}: expected down or up after the name", a[0], a[1]);
    return false;
  }
  return true;
}
bool check_window(const std::vector<std::string>& a, int, std::string& err) {
  static constexpr std::string_view kEvents[] = {"focus-lost", "focus-gained", "minimized", "restored"};
  for (std::string_view e : kEvents)
    if (a[0] == e) return true;
  err = fmt::format("window {}: expected focus-lost, focus-gained, minimized or restored", a[0]);
  return false;
}
bool run_device(ScriptPlayer& p, const ScriptLine& l, std::string& err) {
  if (!p.device_router()) {
    err = fmt::format("`{}` needs a window: it is a line for `expecting play --script`", l.cmd);
    return false;
  }
  return p.device_router()(l, err);
}

// The verbs, in the order HARNESS.md lists them, then the window's own.
constexpr Verb kVerbs[] = {
    {"wait", 1, 1, check_wait, run_wait},
    {"frames", 1, 1, check_frames, run_frames},
    {"click", 1, 1, nullptr, run_click},
    {"down", 1, 1, nullptr, run_down},
    {"up", 1, 1, nullptr, run_up},
    {"enter", 1, 1, nullptr, run_enter},
    {"exit", 1, 1, nullptr, run_exit},
    {"walk", 1, 1, nullptr, run_walk},
    {"drive", 1, 1, nullptr, run_drive},
    {"until", 1, 2, check_until, run_until},
    {"call", 1, 2, check_call, run_call},
    {"slider", 2, 2, check_slider, run_slider},
    {"app-pause", 0, 0, nullptr, run_app_pause},
    {"app-resume", 0, 0, nullptr, run_app_resume},
    {"key", 1, 2, check_press, run_device},
    {"pad", 1, 3, nullptr, run_device},
    {"window", 1, 1, check_window, run_device},
};

}  // namespace

std::span<const Verb> verbs() { return kVerbs; }

const Verb* find_verb(std::string_view name) {
  for (const Verb& v : kVerbs)
    if (v.name == name) return &v;
  return nullptr;
}

void set_rig_mover(bool driving, RigMover m) { (driving ? drive_mover() : walk_mover()) = std::move(m); }

std::optional<OpArg> parse_arg(const std::string& s, std::string* why) {
  OpArg a;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    a.kind = ArgKind::String;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == '\\' && i + 2 < s.size()) ++i;
      a.s.push_back(s[i]);
    }
    return a;
  }
  if (s.find_first_of(".eE") == std::string::npos) {
    const std::errc ec = parse_long(s, a.i);
    // Operations take 32-bit integers: a bigger one is an error, never cut down.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && (a.i < INT_MIN || a.i > INT_MAX))) {
      if (why) *why = fmt::format("{} is outside the 32-bit integer range ({})", s, kIntRange);
      return std::nullopt;
    }
    if (ec == std::errc()) {
      a.kind = ArgKind::Int;
      a.f = static_cast<double>(a.i);
      return a;
    }
  }
  if (parse_double(s, a.f)) {
    a.kind = ArgKind::Float;
    return a;
  }
  if (why) *why = "expected an integer, a decimal number or a double-quoted string";
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// [SECTION] parsing a script
// ---------------------------------------------------------------------------

std::vector<ScriptLine> parse_script(std::string_view text, std::vector<std::string>& errors, int fps) {
  std::vector<ScriptLine> lines;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // editors' byte-order mark
  int n = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view raw = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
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
    const Verb* verb = find_verb(l.cmd);
    if (!verb) {
      errors.push_back(fmt::format("line {}: unknown command \"{}\"", n, l.cmd));
      continue;
    }
    const int argc = static_cast<int>(l.args.size());
    if (argc < verb->min_args || argc > verb->max_args) {
      errors.push_back(fmt::format("line {}: {} takes {} argument{}", n, l.cmd,
                                   verb->min_args == verb->max_args
                                       ? fmt::format("{}", verb->min_args)
                                       : fmt::format("{} or {}", verb->min_args, verb->max_args),
                                   verb->max_args == 1 ? "" : "s"));
      continue;
    }
    if (verb->check && !verb->check(l.args, fps, err)) {
      errors.push_back(fmt::format("line {}: {}", n, err));
      continue;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

ParsedScript parse(std::string_view text, int fps) {
  ParsedScript out;
  out.lines = parse_script(text, out.errors, fps);
  return out;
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

// ---------------------------------------------------------------------------
// [SECTION] targets
// ---------------------------------------------------------------------------

GameObject* player_rig(World& w) {
  // The walking character is the active object tagged "Player"; while the game
  // drives the car whose controller is on is the rig. Mostly she is hidden then; where
  // she stays in the scene (left standing at the pharmacy while the car goes home),
  // the walking controls of the scene are off, and the car is still the rig.
  GameObject* walker = w.find_with_tag("Player");
  CarController* car = vehicle::live_car(w);
  if (walker && car) {
    // By class name: the harness does not need the script's type (nor its library).
    const Behaviour* walk = w.find_script("WalkController");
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
      std::string why;
      arg = parse_arg(body.substr(paren + 1, body.size() - paren - 2), &why);
      if (!arg) {
        err = fmt::format("bad argument in {}: {}", target, why);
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
    if (field.back() != ']' || parse_long(field.substr(br + 1, field.size() - br - 2), index) != std::errc() ||
        index < 0) {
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

// ---------------------------------------------------------------------------
// [SECTION] the player
// ---------------------------------------------------------------------------

ScriptPlayer::ScriptPlayer(World& w, std::vector<ScriptLine> lines, int fps)
    : world_(w), lines_(std::move(lines)), fps_(fps) {}

void ScriptPlayer::take_frames(std::int64_t n) {
  busy_frames_ = n;
  no_frame_ = n == 0;
}

void ScriptPlayer::hold(const std::string& target, ObjectId button) {
  for (auto& h : held_)
    if (h.first == target) {
      h.second = button;
      return;
    }
  held_.emplace_back(target, button);
}

ObjectId ScriptPlayer::let_go(const std::string& target) {
  for (auto it = held_.begin(); it != held_.end(); ++it)
    if (it->first == target) {
      const ObjectId id = it->second;
      held_.erase(it);
      return id;
    }
  return {};
}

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
  if (until_line_ != 0) {
    const int line = until_line_;
    bool failed = false;
    std::string err;
    if (!until_met(failed, err)) {
      if (failed) {
        failed_ = true;
        error_ = fmt::format("line {}: {}", line, err);
      }
      return;
    }
  }
  if (busy_frames_ > 0) {
    --busy_frames_;
    if (busy_frames_ > 0) return;
  }
  // A line takes this frame, unless it asks for no frames: then the next runs now.
  while (next_ < lines_.size()) {
    const ScriptLine& line = lines_[next_++];
    if (TraceWriter* t = world_.trace()) t->begin("input").integer("line", line.number).str("cmd", line.text).end();
    std::string err;
    no_frame_ = false;
    const Verb* verb = find_verb(line.cmd);
    if (!verb) {
      err = fmt::format("unknown command {}", line.cmd);
    } else if (verb->run(*this, line, err)) {
      if (until_line_ != 0) {
        bool failed = false;
        if (until_met(failed, err)) continue;  // already showing: the next line runs now
        if (!failed) return;
      } else if (no_frame_) {
        continue;
      } else {
        return;
      }
    }
    failed_ = true;
    error_ = fmt::format("line {}: {}", line.number, err);
    return;
  }
}

bool ScriptPlayer::start_move(bool driving, GameObject& zone, int line, std::string& err) {
  RigMover& m = driving ? drive_mover() : walk_mover();
  const char* verb = driving ? "drive" : "walk";
  if (!m.steer) {
    err = fmt::format("{} is not available: nothing can move the {} yet", verb, driving ? "car" : "character");
    return false;
  }
  if (!player_rig(world_)) {
    err =
        fmt::format("cannot {} to {}: there is no player rig (no active object tagged \"Player\")", verb, zone.path());
    return false;
  }
  if (m.ready && !m.ready(world_, err)) return false;
  walking_ = true;
  walk_driving_ = driving;
  walk_zone_ = zone.id();
  walk_zone_centre_ = zone.transform().position();
  walk_zone_reach_ = reach_of(zone);
  last_rig_ = {};
  walk_deadline_ = world_.clock().time() + kMoveSeconds;
  walk_line_ = line;
  return walk_step(err);
}

void ScriptPlayer::start_until(const std::string& target, double seconds, int line) {
  until_target_ = target;
  until_deadline_ = world_.clock().time() + seconds;
  until_line_ = line;
}

bool ScriptPlayer::until_met(bool& failed, std::string& err) {
  std::string why;
  GameObject* o = resolve_target(world_, until_target_, why);
  if (o && o->active_in_hierarchy()) {
    until_line_ = 0;
    return true;
  }
  if (world_.clock().time() > until_deadline_) {
    if (!o)
      err = fmt::format("{} did not show in time ({})", until_target_, why);
    else
      err = fmt::format("{} did not show in time: {}", until_target_, hidden(until_target_, *o));
    until_line_ = 0;
    failed = true;
  }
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
    err = fmt::format("did not reach {} within {:.0f} seconds of game time", zone->path(), kMoveSeconds);
    return false;
  }
  last_rig_ = rig->id();
  m.steer(world_, *zone);
  return true;
}

}  // namespace app
