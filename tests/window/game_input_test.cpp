// The window's one coupling to the game's names (app/window/game_input.cpp), against
// the real scripts: the walking controller takes the walk (from the on-screen stick
// too, turned by the camera), and the HUD's action and pause buttons and walking pad
// are found through Game_Play's fields only while they are shown.
#include "app/window/game_input.hpp"

#include <gtest/gtest.h>

#include "app/window/controls.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render.hpp"
#include "game/level/Game_Play.hpp"
#include "game/mission/PlayerRig.hpp"

using namespace eng;

namespace {

template <class T>
T& attach_script(GameObject& o, const char* name) {
  const ScriptClass* c = ScriptRegistry::instance().find(name);
  EXPECT_NE(c, nullptr) << name << " is not registered";
  auto s = c->create();
  T& ref = dynamic_cast<T&>(*s);
  o.attach(std::move(s));
  return ref;
}

TEST(WindowGameInput, WalkGoesToTheWalkController) {
  World w;
  EXPECT_FALSE(app::window::send_walk(w, 1, 0));  // no rig in this scene
  auto& rig = w.create_object("PlayerControl");
  auto& walk = attach_script<WalkController>(rig, "WalkController");
  EXPECT_TRUE(app::window::send_walk(w, 0.3f, -0.4f));
  EXPECT_FLOAT_EQ(walk.input().x, 0.3f);
  EXPECT_FLOAT_EQ(walk.input().y, -0.4f);
}

TEST(WindowGameInput, HudButtonsOnlyWhileShown) {
  World w;
  EXPECT_EQ(app::window::action_button(w), nullptr);  // no HUD
  auto& hud = w.create_object("Canvas");
  auto& action = w.create_object("ActionPerformButton", &hud);
  auto& action_button = action.add_component<Button>();
  auto& pause = w.create_object("PauseButton", &hud);
  auto& gp = attach_script<Game_Play>(hud, "Game_Play");
  EXPECT_EQ(app::window::action_button(w), nullptr);  // the field is not set
  gp.ActionPerformButton = &action;
  gp.PauseButton = &pause;
  EXPECT_EQ(app::window::action_button(w), &action_button);
  EXPECT_EQ(app::window::pause_button(w), nullptr);  // an object without a button
  action.set_active(false);
  EXPECT_EQ(app::window::action_button(w), nullptr);
}

TEST(WindowGameInput, WalkPadIsTheHudsControlWhileShown) {
  World w;
  EXPECT_EQ(app::window::walk_pad(w).pad, nullptr);  // no HUD
  auto& hud = w.create_object("Canvas");
  auto& gp = attach_script<Game_Play>(hud, "Game_Play");
  EXPECT_EQ(app::window::walk_pad(w).pad, nullptr);  // the field is not set
  auto& pad = w.create_object("CF2Control", &hud);
  w.create_object("Ring", &pad);
  auto& knob = w.create_object("Knob", &pad);
  gp.CF2Control = &pad;
  EXPECT_EQ(app::window::walk_pad(w).pad, &pad);
  EXPECT_EQ(app::window::walk_pad(w).knob, &knob);
  pad.set_active(false);  // hidden until play begins
  EXPECT_EQ(app::window::walk_pad(w).pad, nullptr);
}

// The on-screen stick walks as the keys do: up the screen is where the camera looks.
TEST(WindowGameInput, StickWalksRelativeToTheCamera) {
  World w;
  auto& rig = w.create_object("PlayerControl");
  auto& walk = attach_script<WalkController>(rig, "WalkController");
  auto& cam = w.create_object("Camera");
  cam.add_component<Camera>();
  cam.transform().set_euler_angles({30, 90, 0});  // looking east and down
  app::window::Controls controls;
  struct Case {
    glm::vec2 stick, want;
  } cases[] = {
      {{0, 1}, {1, 0}},         // up the screen: east
      {{1, 0}, {0, -1}},        // right: south
      {{-0.5f, 0}, {0, 0.5f}},  // half a throw to the left: half speed north
  };
  for (const Case& c : cases) {
    controls.apply(w, c.stick);
    EXPECT_NEAR(walk.input().x, c.want.x, 1e-4f) << c.stick.x << ", " << c.stick.y;
    EXPECT_NEAR(walk.input().y, c.want.y, 1e-4f) << c.stick.x << ", " << c.stick.y;
  }
  controls.apply(w, {0, 0});  // let go: she stops
  EXPECT_EQ(walk.input(), glm::vec2(0, 0));
  walk.set_input(0.3f, 0);  // the script's walk is left alone while nothing is held
  controls.apply(w, {0, 0});
  EXPECT_FLOAT_EQ(walk.input().x, 0.3f);
}

}  // namespace
