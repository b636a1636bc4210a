// The walking controller of the player rig: it walks the capsule from its input,
// turns her to face the motion, and leaves a held character where she is.
#include <glm/geometric.hpp>

#include "tests/game/mission/mission_fixture.hpp"

using namespace mission_test;

namespace {

eng::RigidBody& attach_body(eng::GameObject& o) {
  auto rb = floating_body();
  eng::RigidBody& ref = *rb;
  o.attach(std::move(rb));
  return ref;
}

struct RigWorld {
  eng::World w;
  eng::GameObject& mother = w.create_object("Mother");
  eng::RigidBody& body = attach_body(mother);
  eng::CharacterBody& capsule = mother.add_component<eng::CharacterBody>();
  eng::GameObject& control = w.create_object("PlayerControl");
  WalkController& walk = add_script<WalkController>(control);
  bool started = false;

  RigWorld() {
    eng::set_log_to_stderr(false);
    walk.Character = &capsule;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (started) w.begin_frame(1.0 / 60);
      started = true;
      w.run_frame();
    }
  }
};

}  // namespace

TEST(MissionRig, WalksAtItsSpeedAndFacesTheMotion) {
  RigWorld r;
  r.frames(1);
  r.walk.set_input(3, 0);  // longer than 1: full speed, not triple
  r.frames(60);
  const glm::vec3 p = r.mother.transform().position();
  EXPECT_NEAR(p.x, 3.5f, 0.1f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(r.mother.transform().forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-3f);
}

TEST(MissionRig, HeldOrHiddenCharacterDoesNotMove) {
  RigWorld r;
  r.frames(1);
  r.body.set_kinematic(true);
  r.walk.set_input(0, 1);
  r.frames(30);
  EXPECT_NEAR(glm::length(r.mother.transform().position()), 0.0f, 1e-5f);
  r.body.set_kinematic(false);
  r.frames(30);
  EXPECT_GT(r.mother.transform().position().z, 1.0f);
  // Switching the controller off (a task's camera cut) drops the input.
  r.control.set_active(false);
  r.control.set_active(true);
  const glm::vec3 at = r.mother.transform().position();
  r.frames(30);
  EXPECT_NEAR(glm::length(r.mother.transform().position() - at), 0.0f, 1e-5f);
}

TEST(MissionRig, WalkingIntoAZoneReachesTheMission) {
  MissionWorld m(0);
  m.frame();
  auto& walk = add_script<WalkController>(m.obj("PlayerControl"));
  walk.Character = m.mother->get_component<eng::CharacterBody>();
  eng::GameObject& zone = m.w.create_object("WashZone");
  zone.set_tag("WashRoom");
  zone.transform().set_position({0, 0, 3});
  auto c = std::make_unique<eng::Collider>();  // set up before it joins the physics world
  c->trigger = true;
  c->shape = eng::phys::Shape::box({1.5f, 2, 1.5f});
  zone.attach(std::move(c));
  m.action_button->set_active(false);
  walk.set_input(0, 1);
  for (int i = 0; i < 120 && !PlayerHandler::WashRoomCheck; ++i) m.frame();
  EXPECT_TRUE(PlayerHandler::WashRoomCheck);
  EXPECT_TRUE(m.action_button->active_self());
}
