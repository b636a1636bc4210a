#pragma once
// The physics of the scene graph: rigid bodies and colliders as components, kept in
// step with their objects, and the trigger and collision events of each step
// delivered to scripts. Built on the standalone phys::PhysicsWorld.
namespace eng {

class World;

class PhysicsScene {
 public:
  explicit PhysicsScene(World& w);
  ~PhysicsScene();
  // One frame of game time: fixed steps of the simulation, then the events.
  void step(double game_dt);

 private:
  World& world_;
};

}  // namespace eng
