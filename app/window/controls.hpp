#pragma once
// Keyboard and gamepad.
//
// Walking and driving: the Forward/Back/Left/Right keys (WASD unless rebound) or the
// arrows, the pad's left stick; relative to the camera on foot. In the car the same
// keys drive, brake and back, and steer; the Brake key (Space) brakes, the right and
// left triggers drive and brake. The scene's pedals and, in the buttons mode, its
// left/right buttons are read while held; the wheel or stick of the other modes comes
// in as `car_touch`.
//
// The focus (FocusNav over UiLayer::focusables): Tab and Shift+Tab, the pad's
// shoulder buttons and its d-pad move it always; the arrows move it while nobody
// walks or drives (in the menus, on panels, while a task holds the character still).
// Left/Right on a focused slider move its value by a twentieth of its range.
//
// Pressing: Enter holds the focused control down while it is held
// and lets go of it when it comes up, which is a tap for a button and a hold for a
// hold button (brushing, exercise, dancing). The Action key (E) and, on foot, the
// Brake key (Space) do the same, except that the HUD's action button comes first
// while it shows and that they leave alone a control set aside (the pause button,
// the horn, Home and Menu) unless the player has moved the focus there. The pad's A
// is the Action key. Every press goes through the UI layer at the control's centre, as a
// finger would: a control that something covers is not pressed.
//
// Esc: the pause panel's resume, else the panel's way back, else the HUD's pause;
// the Pause key (P) and the pad's Start pause and resume; the pad's B resumes or goes
// back. The Horn key (H) and the pad's Y sound a horn that shows. While the settings'
// key panel waits for a key, the next key goes to it.
#include <SDL.h>

#include <array>
#include <glm/vec2.hpp>
#include <vector>

#include "app/window/focus.hpp"
#include "app/window/ui_layer.hpp"
#include "engine/core/world.hpp"
#include "game/flow/KeyBindings.hpp"

namespace app::window {

// A walk given on the screen (x right, y away from the viewer) as a direction on the
// ground in world axes (x, z), relative to the active camera: up the screen is where
// the camera looks, flattened. Without a camera the screen's axes are the world's.
glm::vec2 ground_direction(eng::World& w, glm::vec2 screen);
// The other way: a direction on the ground as the screen's (x right, y up), so
// that a walk toward a place can be given as keys.
glm::vec2 screen_direction(eng::World& w, glm::vec2 ground);

class Controls {
 public:
  Controls() = default;
  ~Controls() { close(); }
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Once a frame before the events: the controls the keys can reach now (from the UI
  // layer's last refresh) go to the focus.
  void update_focus(eng::World& w, UiLayer& ui);
  // Key and controller events; others are ignored.
  void handle(const SDL_Event& e, eng::World& w, UiLayer& ui);
  // Once a frame before the world runs: hands the walk to the game, from the keys,
  // the pad and `touch` (the on-screen stick, as UiLayer::stick gives it) together.
  // `car_touch`: steering (x) and throttle (y) from the on-screen wheel or stick.
  void apply(eng::World& w, glm::vec2 touch = {0, 0}, glm::vec2 car_touch = {0, 0});
  // The steering the player gives the car now (keys, pad and screen), -1..1.
  float car_steer() const { return car_steer_; }
  // The control to draw the focus ring round: the focus, once keys or the pad have
  // been used since the pointer was; invalid otherwise.
  eng::ObjectId shown_focus() const { return engaged_ ? nav_.focused() : eng::ObjectId{}; }
  const FocusNav& focus() const { return nav_; }
  // The mouse or a finger went down: the ring goes until the next key.
  void pointer_used() { engaged_ = false; }
  // The window lost the keyboard: every key counts as up (the ups may never come).
  // The UI layer's pointers, the keys' among them, are the caller's to cancel.
  void forget_keys();
  // Taps the HUD's pause button when it is there to be tapped and the game is not
  // paused already: what losing the window's focus does in a level.
  bool pause_level(eng::World& w, UiLayer& ui);
  void close();

  // Pointers of their own for the keys that press controls, so that each key holds
  // what it pressed while the mouse and the fingers go on.
  static constexpr PointerId kEnterPointer = kMouse + 16;
  static constexpr PointerId kUsePointer = kMouse + 17;
  static constexpr PointerId kBrakePointer = kMouse + 18;
  static constexpr PointerId kPadAPointer = kMouse + 19;
  static constexpr PointerId kTapPointer = kMouse + 20;

 private:
  struct Press {
    PointerId id;
    bool down = false;
    float x = 0, y = 0;  // where it went down
  };
  bool key(int code) const { return code > 0 && code < SDL_NUM_SCANCODES && down_[static_cast<size_t>(code)]; }
  void reload_keys();
  // Presses (down) or lets go (up) of what `p` holds: `target` when given, else the
  // focused control; with `any` false, not one set aside.
  void press(Press& p, bool down, eng::World& w, UiLayer& ui, const FocusItem* target, bool any);
  // The action button when the keys can reach it.
  const FocusItem* action_item(eng::World& w) const;
  const FocusItem* find_item(eng::World& w, bool (*pred)(eng::World&, const eng::GameObject&)) const;
  bool tap(eng::World& w, UiLayer& ui, const FocusItem* item);
  void navigate(FocusMove m, eng::World& w);
  bool resume_or_back(eng::World& w, UiLayer& ui);
  bool drive(eng::World& w, glm::vec2 car_touch);

  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID pad_id_ = -1;
  std::array<bool, SDL_NUM_SCANCODES> down_{};
  keys::Map keys_{};
  uint32_t keys_revision_ = 0;
  bool keys_loaded_ = false;
  FocusNav nav_;
  std::vector<FocusItem> items_;
  bool engaged_ = false;
  eng::ObjectId chosen_;  // where the player's last move of the focus left it
  Press enter_{kEnterPointer}, use_{kUsePointer}, brake_{kBrakePointer}, pad_a_{kPadAPointer};
  bool walking_ = false;  // the last walk handed over was not zero
  bool driving_ = false;  // the last car input handed over was not zero
  eng::ObjectId car_;     // the car it went to
  float car_steer_ = 0;
};

}  // namespace app::window
