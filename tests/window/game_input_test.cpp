// The window's one coupling to the game's names (app/window/game_input.cpp), against
// the real scripts: the walking controller takes the walk, and the HUD's action and
// pause buttons are found through Game_Play's fields only while they are shown.
#include "app/window/game_input.hpp"

#include <gtest/gtest.h>

#include "engine/content/registry.hpp"
#include "engine/core/world.hpp"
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

}  // namespace
