#include "engine/physics/physics_scene.hpp"

namespace eng {

PhysicsScene::PhysicsScene(World& w) : world_(w) {}
PhysicsScene::~PhysicsScene() = default;
void PhysicsScene::step(double) {}

}  // namespace eng
