#pragma once
// Where the window's controls meet the game's scripts by name: the walking
// controller, the HUD's action, pause and resume buttons, the horn, the steering-mode
// buttons and the key bindings of the settings. The only file of the front end that
// knows the game; adapt it here when the game renames something.
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/vehicle/vehicle.hpp"

class KeyBindings;

namespace app::window {

// The wanted walk on the ground in world axes (x east, z north), length up to 1.
// False when the game has no walking controller live now.
bool send_walk(eng::World& w, float x, float z);
// The HUD's action button and pause button, when the scene has them and they are
// active; null otherwise.
eng::Button* action_button(eng::World& w);
eng::Button* pause_button(eng::World& w);
// A level's opening cut scene is playing (its timer is live and has not handed the
// screen to the player): there is no pause button to tap yet.
bool cut_scene_playing(eng::World& w);
// The pause panel's resume button (bound to Game_Play.OnClickFunction("Resume")).
bool is_resume_button(const eng::Button& b);
// A horn: the car's or free drive's button named HornButton.
bool is_horn_button(const eng::GameObject& o);
// A button that leaves the level for the menu (HomeButton, MenuButton).
bool leaves_level(const eng::GameObject& o);
// The steering mode that a button bound to ControlType(a) (of the settings or the HUD)
// chooses; -1 for any other button. Allocates nothing.
int steering_choice(const eng::Button& b);
// The settings' key bindings script while one is live; null otherwise.
KeyBindings* key_bindings(eng::World& w);
// Whether the player moves a character or a car now, so that the arrow keys walk or
// drive instead of moving the focus.
bool moving_live(eng::World& w);

// The HUD's walking pad and the knob on it, while the pad is shown; nulls otherwise
// (and a null knob when the pad has none). Asked every frame, so it allocates nothing.
struct WalkPad {
  eng::GameObject* pad = nullptr;
  eng::GameObject* knob = nullptr;
};
WalkPad walk_pad(eng::World& w);

// The car the player drives now: the live car while it is the player rig (the
// character hidden); null while walking.
eng::CarController* driven_car(eng::World& w);
// The on-screen car controls (the canvas carrying CarTouchControls: the mission's
// RccCanvas, free drive's) while they show, and their buttons (null where the scene
// has none): SteerLeft, SteerRight, Accelerate, Brake. The canvas's script hands
// the held buttons to the car; the window draws the wheel or stick of the other
// steering modes over the canvas and hides the buttons those modes do not use.
// Allocates nothing.
struct CarButtons {
  eng::GameObject* canvas = nullptr;
  eng::Button* left = nullptr;
  eng::Button* right = nullptr;
  eng::Button* gas = nullptr;
  eng::Button* brake = nullptr;
};
CarButtons car_buttons(eng::World& w);

}  // namespace app::window
