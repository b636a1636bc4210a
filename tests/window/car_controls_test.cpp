// The window's on-screen car controls (app/window/car_controls.cpp): the wheel turns
// with a drag round its centre and springs back, the joystick steers and drives, and
// neither takes a pointer in a mode it does not belong to or while hidden. Then the
// coupling to the game: the car is driven only while it is the rig, and the
// car buttons are found (through the canvas's CarTouchControls) only while it shows.
#include "app/window/car_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/window/game_input.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/components.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/level/CarTouchControls.hpp"
#include "game/mission/PlayerHandler.hpp"

using app::window::CarControls;
using namespace eng;

namespace {

// 1280 x 720: scale 1, the controls' centre at (180, 570), radius 115.
constexpr float kW = 1280, kH = 720, kCx = 180, kCy = 570;

}  // namespace

TEST(WindowCarControls, WheelTurnsWithTheDragAndSpringsBack) {
  CarControls c;
  c.refresh(true, vehicle::kSteeringWheel, kW, kH);
  EXPECT_FALSE(c.pointer_down(600, 300, 1));       // away from the wheel: for the UI layer
  ASSERT_TRUE(c.pointer_down(kCx, kCy - 100, 1));  // the top of the rim
  // A quarter turn clockwise on the screen (to the right of the centre): half lock right.
  EXPECT_TRUE(c.pointer_move(kCx + 100, kCy, 1));
  EXPECT_NEAR(c.input().x, (3.14159265f / 2) / CarControls::kMaxWheelTurn, 1e-3);
  EXPECT_FALSE(c.pointer_move(kCx, kCy + 100, 2));  // another finger moves nothing
  // On round past full lock: it stops there.
  c.pointer_move(kCx, kCy + 100, 1);
  c.pointer_move(kCx - 100, kCy, 1);
  EXPECT_FLOAT_EQ(c.input().x, 1);
  EXPECT_TRUE(c.pointer_up(kCx - 100, kCy, 1));
  for (int i = 0; i < 60; ++i) c.update(1.0f / 60);
  EXPECT_LT(std::abs(c.input().x), 0.01f);  // let go: back to straight within a second
}

TEST(WindowCarControls, JoystickSteersAndDrivesOnlyInItsModeAndWhileShown) {
  CarControls c;
  c.refresh(true, vehicle::kJoystick, kW, kH);
  ASSERT_TRUE(c.pointer_down(kCx + 80, kCy - 80, 7));
  c.pointer_move(kCx + 200, kCy - 200, 7);  // up and right, beyond the rim: full throw
  const glm::vec2 v = c.input();
  EXPECT_NEAR(v.x, std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(v.y, std::sqrt(0.5f), 1e-3);
  c.pointer_move(kCx, kCy + 5, 7);  // near the centre: nothing
  EXPECT_EQ(c.input(), glm::vec2(0));
  c.pointer_move(kCx, kCy + 115, 7);  // down: brake, then back
  EXPECT_NEAR(c.input().y, -1, 1e-3);
  // Hidden (the mission hides its car controls) while held: let go at once.
  c.refresh(false, vehicle::kJoystick, kW, kH);
  EXPECT_EQ(c.input(), glm::vec2(0));
  EXPECT_FALSE(c.pointer_up(kCx, kCy, 7));

  for (int mode : {vehicle::kTouchButtons, vehicle::kTilt}) {
    c.refresh(true, mode, kW, kH);
    EXPECT_FALSE(c.pointer_down(kCx, kCy, 1)) << mode;  // the scene's buttons take it
  }
}

TEST(WindowCarControls, TheCarIsDrivenOnlyAsTheRigAndItsButtonsOnlyWhileShown) {
  World w;
  GameObject& player = w.create_object("Player");
  auto s = ScriptRegistry::instance().find("PlayerHandler")->create();
  auto& ph = dynamic_cast<PlayerHandler&>(*s);
  player.attach(std::move(s));
  GameObject& mother = w.create_object("Mother", &player);
  mother.set_tag("Player");
  GameObject& car = w.create_object("PlayerCar", &player);
  car.add_component<RigidBody>();
  auto& controller = car.add_component<CarController>();
  GameObject& canvas = w.create_object("RccCanvas");
  ph.RccCanvas = &canvas;
  auto cs = ScriptRegistry::instance().find("CarTouchControls")->create();
  auto& pedals = dynamic_cast<CarTouchControls&>(*cs);
  canvas.attach(std::move(cs));
  pedals.SteerLeft = &w.create_object("SteerLeft", &canvas).add_component<Button>();
  pedals.SteerRight = &w.create_object("SteerRight", &canvas).add_component<Button>();
  pedals.Accelerate = &w.create_object("Accelerate", &canvas).add_component<Button>();
  pedals.Brake = &w.create_object("Brake", &canvas).add_component<Button>();

  EXPECT_EQ(app::window::driven_car(w), nullptr);  // she walks
  mother.set_active(false);
  EXPECT_EQ(app::window::driven_car(w), &controller);
  controller.set_enabled(false);
  EXPECT_EQ(app::window::driven_car(w), nullptr);

  app::window::CarButtons b = app::window::car_buttons(w);
  ASSERT_EQ(b.canvas, &canvas);
  EXPECT_EQ(&b.left->game_object(), w.find_path("/RccCanvas/SteerLeft"));
  EXPECT_EQ(&b.gas->game_object(), w.find_path("/RccCanvas/Accelerate"));
  EXPECT_EQ(&b.brake->game_object(), w.find_path("/RccCanvas/Brake"));
  canvas.set_active(false);
  EXPECT_EQ(app::window::car_buttons(w).canvas, nullptr);
}
