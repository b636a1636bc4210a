/*
 * Plays script lines and steering as SDL input. run() handles one line at a time, while walk_by()
 * installs callbacks that turn the direction to a zone, or the route driver's wish, into held keys
 * or stick positions. Both paths end in push_key() or in the virtual controller, which has to be
 * connected before pad input works. The arrays of held keys let steering send events just when a
 * key changes. A pad tap relies on frame() being called once a frame, since that is what lets the
 * button go.
 */
#include "app/window/device_script.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <string_view>

#include "app/window/controls.hpp"
#include "game/flow/KeyBindings.hpp"

namespace app::window {

namespace {

struct PadButton {
  std::string_view name;
  SDL_GameControllerButton button;
};
constexpr PadButton kPadButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

// The whole string must be one number: "0.5x" fails because strtof stops at the x, and "1.5"
// parses but is out of range. An empty string also leaves end at a terminator, hence the separate
// test. v is written even when the result is false.
bool parse_unit(const std::string& s, float& v) {
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return end && *end == '\0' && !s.empty() && std::isfinite(v) && v >= -1 && v <= 1;
}

// Scales by 32767 on both sides, so -1 gives -32767 and the range stays symmetric; 0.5 gives 16384
// after rounding.
Sint16 axis(float v) { return static_cast<Sint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)); }

// Where the walk should go on the screen: toward the zone, from the rig.
bool toward(eng::World& w, eng::GameObject& zone, glm::vec2& out) {
  eng::GameObject* rig = player_rig(w);
  if (!rig) return false;
  const glm::vec3 from = rig->transform().position(), to = zone.transform().position();
  glm::vec2 d{to.x - from.x, to.z - from.z};
  const float len = glm::length(d);
  // Standing on the spot has no direction, and dividing by that length would blow up. out is left
  // as it was, so callers that start from zero let go of the keys or centre the stick.
  if (len < 1e-3f) return false;
  out = screen_direction(w, d / len);
  return true;
}

}  // namespace

// Shift travels as the modifier of this one event; no event is pushed for the Shift key itself.
// The code is a scancode, and the key symbol is looked up from it in the current layout.
void DeviceScript::push_key(int code, bool down, bool shift) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(win_);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(code);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  SDL_PushEvent(&e);
}

bool DeviceScript::connect(std::string& error) {
  // Connecting twice is harmless: the second call keeps the pad that is already open.
  if (pad_) return true;
  pad_index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
  if (pad_index_ < 0) {
    error = fmt::format("pad connect: no virtual controller: {}", SDL_GetError());
    return false;
  }
  pad_ = SDL_JoystickOpen(pad_index_);
  if (!pad_) {
    // The error text is taken before the detach, which could replace SDL's last error. Resetting
    // the index leaves the object as it was before the attempt.
    error = fmt::format("pad connect: the virtual controller does not open: {}", SDL_GetError());
    SDL_JoystickDetachVirtual(pad_index_);
    pad_index_ = -1;
    return false;
  }
  return true;
}

void DeviceScript::disconnect() {
  if (!pad_) return;
  SDL_JoystickClose(pad_);
  pad_ = nullptr;
  SDL_JoystickDetachVirtual(pad_index_);
  pad_index_ = -1;
  // Pending releases belong to the pad that just went; kept, they would let go of buttons on the
  // next one.
  tap_ups_.clear();
  due_ups_.clear();
}

void DeviceScript::frame() {
  if (!pad_) return;
  // A tap's button went down before this frame's events are read, so SDL has not
  // seen it yet: it comes up a frame later.
  for (int b : due_ups_) SDL_JoystickSetVirtualButton(pad_, b, SDL_RELEASED);
  // After the swap tap_ups_ holds the buttons just released, so clearing it drops those and keeps
  // both buffers. A tap made between two calls is moved by the next call and released by the one
  // after.
  due_ups_.swap(tap_ups_);
  tap_ups_.clear();
}

bool DeviceScript::run(const ScriptLine& l, std::string& err) {
  // Read before the command is looked at, so a line must carry at least one argument.
  const std::string& what = l.args[0];
  if (l.cmd == "window") {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(win_);
    e.window.event = what == "focus-lost"     ? SDL_WINDOWEVENT_FOCUS_LOST
                     : what == "focus-gained" ? SDL_WINDOWEVENT_FOCUS_GAINED
                     : what == "minimized"    ? SDL_WINDOWEVENT_MINIMIZED
                                              : SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    return true;
  }
  if (l.cmd == "key") {
    std::string_view name = what;
    // More than six characters means a key name must follow the prefix: "shift+W" splits into
    // Shift and W. The view is shortened, while what keeps the full text for the error message.
    const bool shift = name.size() > 6 && (name.substr(0, 6) == "shift+" || name.substr(0, 6) == "Shift+");
    if (shift) name.remove_prefix(6);
    const int code = keys::key_code(name);
    if (code == 0) {
      err = fmt::format("key {}: no key of that name (letters, digits, Space, Enter, Escape, Tab, Up, ...)", what);
      return false;
    }
    // With no second word both this test and the next one hold, so the press is queued ahead of
    // the release.
    if (l.args.size() < 2 || l.args[1] == "down") push_key(code, true, shift);
    if (l.args.size() < 2 || l.args[1] == "up") push_key(code, false, shift);
    return true;
  }
  // pad
  if (what == "connect" || what == "disconnect") {
    if (l.args.size() != 1) {
      err = fmt::format("pad {}: takes nothing more", what);
      return false;
    }
    if (what == "connect") return connect(err);
    disconnect();
    return true;
  }
  if (!pad_) {
    err = fmt::format("pad {}: no pad (`pad connect` first)", what);
    return false;
  }
  if (what == "stick") {
    float x = 0, y = 0;
    if (l.args.size() != 3 || !parse_unit(l.args[1], x) || !parse_unit(l.args[2], y)) {
      err = "pad stick X Y: expected two numbers from -1 to 1";
      return false;
    }
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, axis(x));
    // SDL's stick axis grows downwards while the script's Y grows upwards, so a Y of 1 is sent as
    // -32767.
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, axis(-y));
    return true;
  }
  const PadButton* b = nullptr;
  for (const PadButton& p : kPadButtons)
    if (p.name == what) b = &p;
  if (!b || l.args.size() > 2 || (l.args.size() == 2 && l.args[1] != "down" && l.args[1] != "up")) {
    err = fmt::format(
        "pad {}: expected a button (a, b, x, y, back, start, lb, rb, up, down, left, right) and "
        "down or up, or connect, disconnect, stick X Y",
        what);
    return false;
  }
  const bool down = l.args.size() < 2 || l.args[1] == "down";
  SDL_JoystickSetVirtualButton(pad_, b->button, down ? SDL_PRESSED : SDL_RELEASED);
  // A plain tap is noted here for frame() to release; an explicit "down" is not, and stays held
  // until "up" or a disconnect.
  if (l.args.size() < 2) tap_ups_.push_back(b->button);
  return true;
}

const keys::Map& DeviceScript::bindings() {
  // The loaded flag covers the first call, when the stored revision of 0 could happen to equal the
  // current one. The returned reference is to the cached map, which a later reload overwrites.
  if (!keys_loaded_ || keys_revision_ != keys::revision()) {
    keys_ = keys::load();
    keys_revision_ = keys::revision();
    keys_loaded_ = true;
  }
  return keys_;
}

// Compares slot by slot and sends events for the differences alone, so a key held over many frames
// gets one press. held keeps key codes, not actions: if a binding changes in mid-hold, the old key
// is the one let go.
void DeviceScript::hold_keys(std::array<int, 5>& held, const std::array<int, 5>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == held[i]) continue;
    // The old key of a slot goes up before its new one goes down.
    if (held[i] != 0) push_key(held[i], false, false);
    if (want[i] != 0) push_key(want[i], true, false);
    held[i] = want[i];
  }
}

void DeviceScript::steer_keys(eng::World& w, eng::GameObject& zone) {
  glm::vec2 s{0, 0};
  toward(w, zone, s);
  // Eight ways, as a person holds keys: a key for each axis that is more than the
  // sine of 22.5 degrees.
  constexpr float kAxis = 0.383f;
  const keys::Map& m = bindings();
  // A direction of (0.5, 0.87) passes both limits and holds Forward and Right; (0.34, 0.94) holds
  // Forward alone. The fifth slot is the brake of the drive and stays 0 when walking.
  hold_keys(walk_keys_, {s.y > kAxis ? m[keys::Forward] : 0, s.y < -kAxis ? m[keys::Back] : 0,
                         s.x < -kAxis ? m[keys::Left] : 0, s.x > kAxis ? m[keys::Right] : 0, 0});
}

void DeviceScript::steer_pad(eng::World& w, eng::GameObject& zone) {
  glm::vec2 s{0, 0};
  toward(w, zone, s);
  // A `pad disconnect` line can run after walk_by, so the pad is checked again here.
  if (!pad_) return;
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, axis(s.x));
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, axis(-s.y));
}

void DeviceScript::stop() {
  hold_keys(walk_keys_, {});
  // Walking by keys leaves the stick alone, so a position set by a `pad stick` line survives the
  // stop.
  if (walk_pad_ && pad_) {
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, 0);
  }
}

bool DeviceScript::route_wish(eng::World& w, eng::GameObject& zone, eng::CarInput& wish) {
  eng::CarController* car = eng::vehicle::live_car(w);
  if (!car) return false;
  // The route is kept from frame to frame and planned again when the target or the car is another
  // object. A zone that merely moves does not by itself cause a new plan.
  if (!route_.planned() || route_zone_ != zone.id() || route_car_ != car->game_object().id()) {
    route_zone_ = zone.id();
    route_car_ = car->game_object().id();
    route_.plan(*car, zone.transform().position(), eng::vehicle::road_graph(w));
  }
  // The driver sets the car's input; the player's own input is put back, so that
  // only the keys or the pad drive.
  const eng::CarInput own = car->input();
  route_.steer(*car, w.clock().delta_time());
  wish = car->input();
  car->set_input(own);
  return true;
}

void DeviceScript::drive_keys(eng::World& w, eng::GameObject& zone) {
  eng::CarInput wish;
  if (!route_wish(w, zone, wish)) return;
  // Each key is held on as many frames as its share of the wish: the steering wish
  // of 0.25 holds Right on every fourth frame.
  auto share = [](float& due, float want) {
    // What is left over carries into the next frame. A wish of 0.4 from zero adds up to 0.4
    // (nothing), 0.8 (press, leaving -0.2), 0.2 (nothing), 0.6 (press, leaving -0.4): two frames
    // in five.
    due += want;
    if (due >= 0.5f) {
      due -= 1;
      return 1;
    }
    if (due <= -0.5f) {
      due += 1;
      return -1;
    }
    return 0;
  };
  const int steer = share(steer_due_, wish.steer), throttle = share(throttle_due_, wish.throttle);
  const int brake = share(brake_due_, wish.brake);
  const keys::Map& m = bindings();
  hold_keys(drive_keys_,
            {throttle > 0 ? m[keys::Forward] : 0, throttle < 0 ? m[keys::Back] : 0, steer < 0 ? m[keys::Left] : 0,
             steer > 0 ? m[keys::Right] : 0, brake > 0 ? m[keys::Brake] : 0});
}

void DeviceScript::drive_pad(eng::World& w, eng::GameObject& zone) {
  eng::CarInput wish;
  if (!pad_ || !route_wish(w, zone, wish)) return;
  // The stick as far over as the window's dead zone needs for that steering; the
  // triggers as far in as the throttle or the reverse; X for the brake.
  constexpr float kDead = 0.2f;
  // A wish of 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6. Without the test for tiny values a wish of zero
  // would still push the stick to 0.2.
  const float sx =
      std::abs(wish.steer) < 1e-3f ? 0 : std::copysign(kDead + (1 - kDead) * std::abs(wish.steer), wish.steer);
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, axis(sx));
  // The signed throttle is split over two triggers: -0.4 puts the left one at 0.4 and this one at
  // 0.
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, axis(std::max(0.0f, wish.throttle)));
  SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, axis(std::max(0.0f, -wish.throttle)));
  // A button has no halfway position, so the brake is cut at one half instead of being shared over
  // frames as drive_keys() does.
  SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_X, wish.brake >= 0.5f ? SDL_PRESSED : SDL_RELEASED);
}

void DeviceScript::stop_driving(eng::World&) {
  hold_keys(drive_keys_, {});
  // Leftover shares would otherwise press keys early in the next drive.
  steer_due_ = throttle_due_ = brake_due_ = 0;
  route_ = {};
  // With the route and its ids gone, the next drive plans afresh, even to the same zone.
  route_zone_ = route_car_ = {};
  if (walk_pad_ && pad_) {
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_X, SDL_RELEASED);
  }
}

bool DeviceScript::walk_by(const std::string& how) {
  // An unknown word returns before anything changes, so the movers already installed stay in
  // place.
  if (how != "keys" && how != "pad") return false;
  // Set before the callbacks are built and read again when they run, by stop(), stop_driving() and
  // the driving check. The callbacks capture this, so the object must outlive their use.
  walk_pad_ = how == "pad";
  RigMover m;
  if (walk_pad_)
    m.steer = [this](eng::World& w, eng::GameObject& z) { steer_pad(w, z); };
  else
    m.steer = [this](eng::World& w, eng::GameObject& z) { steer_keys(w, z); };
  m.stop = [this](eng::World&) { stop(); };
  if (walk_pad_)
    m.ready = [this](eng::World&, std::string& why) {
      if (pad_) return true;
      why = "walk by the pad: no pad (`pad connect` first)";
      return false;
    };
  // false installs the walking mover; true, further down, the driving one.
  set_rig_mover(false, m);
  RigMover d;
  if (walk_pad_)
    d.steer = [this](eng::World& w, eng::GameObject& z) { drive_pad(w, z); };
  else
    d.steer = [this](eng::World& w, eng::GameObject& z) { drive_keys(w, z); };
  d.stop = [this](eng::World& w) { stop_driving(w); };
  d.ready = [this](eng::World& w, std::string& why) {
    eng::CarController* car = eng::vehicle::live_car(w);
    eng::GameObject* rig = player_rig(w);
    // A live car is not enough: the player rig must be that same car, or the keys would move the
    // walking character instead.
    if (!car || rig != &car->game_object()) {
      why = car && rig ? fmt::format("the car is not the live rig: {} is walking", rig->path())
                       : std::string("the car is not the live rig: no active car has its controller enabled");
      return false;
    }
    if (walk_pad_ && !pad_) {
      why = "drive by the pad: no pad (`pad connect` first)";
      return false;
    }
    return true;
  };
  set_rig_mover(true, std::move(d));
  return true;
}

}  // namespace app::window
